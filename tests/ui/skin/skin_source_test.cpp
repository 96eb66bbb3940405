/*
 * Checks SkinSource::Read for a zip package held in memory and for a folder. A package finds names
 * whatever their case, and stored and deflated entries read alike. Each failure returns false with
 * its own error text, and content of exactly kMaxDescriptionSize bytes passes while one byte more
 * fails. Read fills the content and error through out-parameters and takes its size limit on each
 * call. The last test checks that OpenSkinPackage keeps the first package for the whole process
 * and that CurrentSkinSource reads from it.
 */
#include "ui/skin/skin_source.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/skin_fixtures.h"

namespace {

using skin_testing::Compression;
using skin_testing::MakePackage;
using SkinUI::SkinSource;
using SkinUI::ZipArchive;

SkinSource PackageSource(std::vector<std::uint8_t> bytes) {
  // The archive is shared and const, and the bytes are moved into it.
  return SkinSource::Package(std::make_shared<const ZipArchive>(std::move(bytes)));
}

struct ReadOutcome {
  bool ok;
  std::string content;
  std::wstring error;
};

// Gathers Read's result and its two out-parameters into one value; the limit defaults to the
// description limit.
ReadOutcome Read(const SkinSource& source, const std::wstring& name, std::size_t limit = SkinUI::kMaxDescriptionSize) {
  ReadOutcome outcome;
  outcome.ok = source.Read(name, limit, outcome.content, outcome.error);
  return outcome;
}

TEST(SkinSource, ReadsStoredAndDeflatedEntriesWhateverTheCaseOfTheName) {
  testing_support::ScratchDir scratch;
  // The padding keeps the entry from being tiny, so the deflated case has data to compress.
  const std::string xml = "<Window size=\"1,1\"><Container/></Window>\n" + std::string(3000, ' ');
  for (Compression compression : {Compression::Stored, Compression::Deflated}) {
    const SkinSource source =
        PackageSource(MakePackage(scratch, {{"login.xml", xml}, {"Pic.PNG", "png"}}, compression));
    for (const wchar_t* name : {L"login.xml", L"LOGIN.XML", L"Login.Xml"}) {
      const ReadOutcome read = Read(source, name);
      ASSERT_TRUE(read.ok) << read.error;
      EXPECT_EQ(read.content, xml);
    }
    // "Pic.PNG" is found through a lowercase name as well.
    EXPECT_EQ(Read(source, L"pic.png").content, "png");
  }
}

TEST(SkinSource, PackageFailuresHaveTheirTexts) {
  testing_support::ScratchDir scratch;
  const auto bytes = MakePackage(scratch, {{"skin.xml", "<Window/>"}, {"empty.xml", ""}});
  // The first 40 bytes of a real package, which cannot be opened as a zip.
  std::vector<std::uint8_t> notZip(bytes.begin(), bytes.begin() + 40);

  struct Case {
    SkinSource source;
    std::wstring name;
    std::wstring error;
  } cases[] = {
      {PackageSource(notZip), L"skin.xml", L"Error opening zip file"},
      {PackageSource({}), L"skin.xml", L"Error opening zip file"},
      {PackageSource(bytes), L"missing.xml", L"Could not find ziped file"},
      {PackageSource(bytes), L"skin.xml.bak", L"Could not find ziped file"},
      {PackageSource(bytes), L"empty.xml", L"File is empty"},
  };
  for (const Case& c : cases) {
    const ReadOutcome read = Read(c.source, c.name);
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.error, c.error) << c.name;
  }
}

TEST(SkinSource, DescriptionOfExactlyFourMebibytesIsAcceptedOneByteMoreIsNot) {
  testing_support::ScratchDir scratch;
  // Exactly as many bytes as the limit allows.
  const std::string limit(SkinUI::kMaxDescriptionSize, 'x');
  const SkinSource source = PackageSource(MakePackage(scratch, {{"at.xml", limit}, {"over.xml", limit + "x"}}));
  EXPECT_TRUE(Read(source, L"at.xml").ok);
  const ReadOutcome over = Read(source, L"over.xml");
  EXPECT_FALSE(over.ok);
  EXPECT_EQ(over.error, L"File too large");

  // A folder read keeps the same limit and gives the same error text.
  const SkinSource folder = SkinSource::Folder(scratch.path());
  scratch.write("at.xml", limit);
  scratch.write("over.xml", limit + "x");
  EXPECT_TRUE(Read(folder, L"at.xml").ok);
  EXPECT_EQ(Read(folder, L"over.xml").error, L"File too large");
}

TEST(SkinSource, CorruptDeflatedDataIsNotDeliveredAsContent) {
  testing_support::ScratchDir scratch;
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "<Label text=\"line " + std::to_string(i) + "\"/>\n";
  auto bytes = MakePackage(scratch, {{"skin.xml", text}});
  // The deflated data starts after the 30-byte local header and the 8-byte name.
  for (std::size_t i = 38 + 100; i < 38 + 140; ++i) bytes[i] ^= 0x5A;
  // Bytes 100 to 139 of the deflated stream are flipped, which makes the read fail rather than
  // return altered text.
  const ReadOutcome read = Read(PackageSource(bytes), L"skin.xml");
  EXPECT_FALSE(read.ok);
  EXPECT_EQ(read.error, L"Could not unzip file");
}

TEST(SkinSource, FolderFailuresHaveTheirTexts) {
  testing_support::ScratchDir scratch;
  scratch.write("empty.xml", "");
  scratch.write("sub/skin.xml", "<Window/>");
  const SkinSource folder = SkinSource::Folder(scratch.path());
  EXPECT_EQ(Read(folder, L"missing.xml").error, L"Error opening file");
  // A directory gives the same text as a missing file.
  EXPECT_EQ(Read(folder, L"sub").error, L"Error opening file");
  EXPECT_EQ(Read(folder, L"empty.xml").error, L"File is empty");
  // A relative path with a slash reaches a file in a subfolder.
  EXPECT_EQ(Read(folder, L"sub/skin.xml").content, "<Window/>");
}

TEST(SkinSource, TheFirstPackageOpenedStaysTheProcessPackage) {
  testing_support::ScratchDir scratch;
  const auto first = MakePackage(scratch, {{"skin.xml", "first"}});
  const auto second = MakePackage(scratch, {{"skin.xml", "second"}});
  const auto opened = SkinUI::OpenSkinPackage(first.data(), first.size());
  // A second call returns the first package, not one for the new bytes.
  EXPECT_EQ(SkinUI::OpenSkinPackage(second.data(), second.size()), opened);
  // Reads come from the first package's content.
  EXPECT_EQ(Read(SkinUI::CurrentSkinSource(), L"skin.xml").content, "first");
}

}  // namespace
