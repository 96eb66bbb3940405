// A stand-in for the headless browser, for the browser-protocol fuzz target: it speaks the
// DevTools pipe on descriptors 3 (commands in) and 4 (messages out), answers every command, and on
// "Fuzz.replay" copies the bytes of the file it names onto the pipe, as if the browser had sent
// them, before answering. Its name must hold "headless-shell" so that the launcher treats it as
// the headless shell build.
#include <json/json.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

bool WriteAll(const std::string& bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = write(4, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The answer to one command; false when the launcher's side is gone.
bool Answer(const Json::Value& command) {
  const std::string method = command["method"].asString();
  Json::Value result(Json::objectValue);
  if (method == "Target.createTarget") result["targetId"] = "T";
  if (method == "Target.attachToTarget") result["sessionId"] = "S";
  if (method == "Fuzz.replay") {
    std::ifstream in(command["params"]["file"].asString(), std::ios::binary);
    // A final NUL ends a message the replay left open, so that it cannot swallow the answer.
    if (!WriteAll(std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()} + '\0'))
      return false;
  }
  Json::Value answer(Json::objectValue);
  answer["id"] = command["id"];
  answer["result"] = result;
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  return WriteAll(Json::writeString(builder, answer) + '\0');
}

}  // namespace

int main() {
  std::unique_ptr<Json::CharReader> parser(Json::CharReaderBuilder().newCharReader());
  std::string pending;
  char chunk[65536];
  for (;;) {
    const ssize_t n = read(3, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 0;
    pending.append(chunk, static_cast<std::size_t>(n));
    for (std::size_t end; (end = pending.find('\0')) != std::string::npos; pending.erase(0, end + 1)) {
      Json::Value command;
      std::string errors;
      if (parser->parse(pending.data(), pending.data() + end, &command, &errors) && !Answer(command)) return 0;
    }
  }
}
