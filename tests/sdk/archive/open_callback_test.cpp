/*
 * Checks what OpenCallback tells the archive library while it opens a file: the archive's name,
 * size and directory flag, streams for companion volumes beside it, the switch to a sub-archive's
 * name, the refusal of passwords, and the exception for a path naming nothing. The fixture loads
 * the library from a copy in its scratch folder and builds the handler on that library, and each
 * test creates its callback from that handler.
 */
#include "sdk/archive/open_callback.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "qeld_config.h"
#include "sdk/archive/arc_exception.h"
#include "sdk/archive/prop_variant.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace arc7z;
using testing_support::ScratchDir;

std::wstring Wide(const fs::path& path) { return platform::FromUtf8(path.string()); }

fs::path CopyLibrary(const ScratchDir& dir) {
  fs::copy_file(QELD_7Z_LIBRARY, dir / "ln7zxa.dll");
  return dir / "ln7zxa.dll";
}

class OpenCallbackTest : public testing::Test {
 protected:
  // Members are built in declaration order: the scratch folder must exist before the library is
  // copied into it, and the library before the handler that takes it.
  ScratchDir dir;
  Arc7zLibrary library{Wide(CopyLibrary(dir))};
  ArcArchiveHandler handler{library};
};

// What the library may ask about the archive file and its companion volumes.
TEST_F(OpenCallbackTest, AnswersForTheArchiveAndItsVolumes) {
  fs::path archive = dir.write("game/qeld.7z.001", "first volume");
  dir.write("game/qeld.7z.002", "second volume");
  dir.write("outside.7z.002", "not a companion");
  fs::create_directories(dir / "game/folder.002");
  auto callback = OpenCallback::Create(handler, Wide(archive));
  IArchiveOpenVolumeCallback* volumes = nullptr;
  ASSERT_EQ(callback->QueryInterface(IID_IArchiveOpenVolumeCallback, reinterpret_cast<void**>(&volumes)), S_OK);
  // The volume interface is the callback object itself, not a separate one.
  EXPECT_EQ(volumes, static_cast<IArchiveOpenVolumeCallback*>(callback.get()));

  PropVariant value(library);
  ASSERT_EQ(volumes->GetProperty(kpidName, value.out()), S_OK);
  ASSERT_EQ(value->vt, VT_BSTR);
  EXPECT_STREQ(value->bstrVal, L"qeld.7z.001");
  ASSERT_EQ(volumes->GetProperty(kpidSize, value.out()), S_OK);
  EXPECT_EQ(value->vt, VT_UI8);
  // 12 is the length of "first volume", the archive's own content.
  EXPECT_EQ(value->uhVal, 12u);
  ASSERT_EQ(volumes->GetProperty(kpidIsDir, value.out()), S_OK);
  EXPECT_EQ(value->boolVal, 0);

  IInStream* stream = nullptr;
  ASSERT_EQ(volumes->GetStream(L"qeld.7z.002", &stream), S_OK);
  ASSERT_NE(stream, nullptr);
  char bytes[32] = {};
  std::uint32_t got = 0;
  EXPECT_EQ(stream->Read(bytes, sizeof bytes, &got), S_OK);
  EXPECT_EQ(std::string(bytes, got), "second volume");
  stream->Release();
  // Three refusals, each with S_FALSE and a null stream: a volume that does not exist, a name that
  // is a folder, and a name reaching outside the archive's folder.
  for (const wchar_t* name : {L"qeld.7z.003", L"folder.002", L"../outside.7z.002"}) {
    EXPECT_EQ(volumes->GetStream(name, &stream), S_FALSE) << name;
    EXPECT_EQ(stream, nullptr);
  }

  // A sub-archive answers its own name and has no volumes.
  IArchiveOpenSetSubArchiveName* subArchive = nullptr;
  ASSERT_EQ(callback->QueryInterface(IID_IArchiveOpenSetSubArchiveName, reinterpret_cast<void**>(&subArchive)), S_OK);
  EXPECT_EQ(subArchive->SetSubArchiveName(L"inner"), S_OK);
  ASSERT_EQ(volumes->GetProperty(kpidName, value.out()), S_OK);
  EXPECT_STREQ(value->bstrVal, L"inner");
  // Once a sub-archive is named, even an existing volume is no longer served.
  EXPECT_EQ(volumes->GetStream(L"qeld.7z.002", &stream), S_FALSE);
  subArchive->Release();
  volumes->Release();
}

// No password is known: the request is refused with the abort result, never with S_FALSE
// (which the library would take for an empty password).
TEST_F(OpenCallbackTest, RefusesPasswordRequests) {
  auto callback = OpenCallback::Create(handler, Wide(dir.write("a.7z", "")));
  // A non-null start value shows that the refusal clears the out-parameter.
  BSTR password = reinterpret_cast<BSTR>(0x1);
  EXPECT_EQ(callback->CryptoGetTextPassword(&password), E_ABORT);
  EXPECT_EQ(password, nullptr);
  EXPECT_EQ(callback->lastError(), L"Password is not defined");

  void* none = nullptr;
  EXPECT_EQ(callback->QueryInterface(IID_IInArchive, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
}

TEST_F(OpenCallbackTest, ArchivePathNamingNothingIsRefused) {
  std::wstring missing = Wide(dir / "missing.7z");
  try {
    OpenCallback::Create(handler, missing);
    FAIL() << "no exception";
  } catch (const ArcException& error) {
    EXPECT_EQ(std::string(error.what()), "Invalid path '" + platform::ToUtf8(missing) + "'!");
  }
}

}  // namespace
