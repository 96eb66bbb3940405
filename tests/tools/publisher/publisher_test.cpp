/*
 * Tests the local publisher and its form-signing helpers. signedBody signs a body the way a client
 * would, and SignatureProblem returns nullopt, "missing sign" or "sign error" for a body. A
 * LocalPublisher started on a scratch work directory is then queried over HTTP with httplib: a
 * signed package query, a refused one, the whole archive, a ranged part of it, and the server's
 * event log. A second publisher on the first one's port must throw from Start while the first
 * keeps answering.
 */
#include "tools/publisher/publisher.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <json/json.h>

#include <filesystem>

#include "tests/support/scratch_dir.h"
#include "tools/publisher/form.h"

namespace {

// Appends a sign field holding the MD5 hex of the fields, then "&", then the signing key. The
// field text itself stays unchanged ahead of it.
std::string signedBody(const std::string& fields) {
  return fields + "&sign=" + publisher::Md5Hex(fields + "&" + std::string(publisher::kSigningKey));
}

TEST(Form, Md5MatchesKnownDigests) {
  EXPECT_EQ(publisher::Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(publisher::Md5Hex("message digest"), "f96b697d7cb7938d525a2f31aaf161d0");
}

TEST(Form, SignatureIsCheckedOverTheWholeBodyBeforeSign) {
  EXPECT_EQ(publisher::SignatureProblem(signedBody("game_id=15&time=17000000007")), std::nullopt);
  // A sign that does not match gives "sign error", and a body with no sign field gives "missing
  // sign".
  EXPECT_EQ(publisher::SignatureProblem("game_id=15&time=1&sign=0123"), "sign error");
  EXPECT_EQ(publisher::SignatureProblem("game_id=15&time=1"), "missing sign");
  std::string tampered = signedBody("game_id=15&time=17000000007");
  // Turning game_id 15 into 16 after signing leaves the old sign in place, so the check must fail.
  // This shows the digest covers the fields before sign.
  tampered.replace(tampered.find("15"), 2, "16");
  EXPECT_EQ(publisher::SignatureProblem(tampered), "sign error");
}

TEST(LocalPublisher, AnswersSignedQueriesAndServesRanges) {
  testing_support::ScratchDir scratch;
  // versionName is echoed back as data.version_name in the package answer.
  publisher::LocalPublisher server({.gameExecutable = QELD_BINARY_DIR "/tools/game/qeld-game",
                                    .workDir = scratch / "work",
                                    .versionName = "1.0.0.1"});
  server.Start();
  httplib::Client client("127.0.0.1", server.port());

  // A correctly signed form post gets code 0, and its package_link points at full.7z on this same
  // server's baseUrl.
  auto answer = client.Post("/api/Package/getVantuPackage", signedBody("game_id=15&time=17000000007"),
                            "application/x-www-form-urlencoded");
  ASSERT_TRUE(answer);
  Json::Value json;
  ASSERT_TRUE(Json::Reader().parse(answer->body, json));
  EXPECT_EQ(json["code"].asInt(), 0);
  EXPECT_EQ(json["data"]["version_name"].asString(), "1.0.0.1");
  EXPECT_EQ(json["data"]["is_allow_update"].asString(), "1");
  EXPECT_EQ(json["data"]["package_link"].asString(), server.baseUrl() + "/packages/full.7z");

  // This body has a wrong sign and a text/plain type. The answer is still JSON, with a nonzero
  // code and the reason in msg.
  auto refused = client.Post("/api/Package/getVantuPackage", "game_id=15&time=1&sign=x", "text/plain");
  ASSERT_TRUE(refused);
  ASSERT_TRUE(Json::Reader().parse(refused->body, json));
  EXPECT_NE(json["code"].asInt(), 0);
  EXPECT_EQ(json["msg"].asString(), "sign error");

  auto whole = client.Get("/packages/full.7z");
  ASSERT_TRUE(whole);
  // The archive served is the file the publisher wrote into its work directory.
  EXPECT_EQ(whole->body, testing_support::ReadFile(scratch / "work" / "full.7z"));
  EXPECT_EQ(whole->body.substr(0, 6), std::string("7z\xBC\xAF\x27\x1C", 6));
  // "bytes=100-" asks for everything from offset 100 to the end. The answer must be 206 with
  // exactly that tail.
  auto tail = client.Get("/packages/full.7z", {{"Range", "bytes=100-"}});
  ASSERT_TRUE(tail);
  EXPECT_EQ(tail->status, 206);
  EXPECT_EQ(tail->body, whole->body.substr(100));

  // The event log's last line names the method, the path and the Range of the ranged request.
  EXPECT_EQ(server.events().back(), "GET /packages/full.7z bytes=100-");
}

// Two publishers on one port would share its requests between them: the second must not start.
TEST(LocalPublisher, RefusesAPortAnotherPublisherListensOn) {
  testing_support::ScratchDir scratch;
  publisher::LocalPublisher first(
      {.gameExecutable = QELD_BINARY_DIR "/tools/game/qeld-game", .workDir = scratch / "first"});
  first.Start();
  // port is copied from the first publisher, so the second one tries to bind the same port.
  publisher::LocalPublisher second(
      {.port = first.port(), .gameExecutable = QELD_BINARY_DIR "/tools/game/qeld-game", .workDir = scratch / "second"});
  EXPECT_THROW(second.Start(), std::runtime_error);
  // The failed Start leaves the first publisher serving: its /status still answers "ok".
  EXPECT_EQ(httplib::Client("127.0.0.1", first.port()).Get("/status")->body, "ok");
}

}  // namespace
