/*
 * Reads fixed file version information the way the launcher does: size, then block, then root
 * value. The sources are an ELF fixture with a version note and, when the build defines it, a PE
 * fixture with a version resource. Each empty, truncated, corrupted or versionless file must yield
 * no version with ERROR_RESOURCE_TYPE_NOT_FOUND, and a missing file ERROR_FILE_NOT_FOUND.
 * VerQueryValueW answers only the root path, and only for a block carrying VS_FFI_SIGNATURE.
 */
#include "platform/version/file_version.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/codepage/codepage.h"
#include "platform/last_error.h"
#include "tests/support/scratch_dir.h"

namespace {

// Only these three fields take part in the defaulted equality the tests compare with.
struct Version {
  DWORD fileMS = 0, fileLS = 0, productMS = 0;
  bool operator==(const Version&) const = default;
};

// Reads the version the way the launcher does: size, block, root value.
std::optional<Version> readVersion(const std::string& path) {
  std::wstring wide = platform::FromUtf8(path);
  // Seeded non-zero so the check below shows the size call writes zero into the handle.
  DWORD handle = 7;
  DWORD size = GetFileVersionInfoSizeW(wide.c_str(), &handle);
  EXPECT_EQ(handle, 0u);
  if (size == 0) return std::nullopt;
  std::vector<BYTE> block(size);
  if (!GetFileVersionInfoW(wide.c_str(), 0, size, block.data())) return std::nullopt;
  VS_FIXEDFILEINFO* info = nullptr;
  UINT length = 0;
  // A lone backslash asks for the root value, the VS_FIXEDFILEINFO; its reported length must equal
  // that struct's size.
  if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<LPVOID*>(&info), &length)) return std::nullopt;
  EXPECT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  return Version{info->dwFileVersionMS, info->dwFileVersionLS, info->dwProductVersionMS};
}

TEST(FileVersion, ElfVersionNote) {
  EXPECT_EQ(readVersion(QELD_ELF_VERSION_FIXTURE), (Version{0x00010000, 0x0003000C, 0}));
}

TEST(FileVersion, PeVersionResource) {
#ifndef QELD_PE_VERSION_FIXTURE
  GTEST_SKIP() << "i686-w64-mingw32-windres/-ld not installed: no PE fixture";
#else
  EXPECT_EQ(readVersion(QELD_PE_VERSION_FIXTURE), (Version{0x000A0000, 0x4A610001, 0x00020005}));
#endif
}

TEST(FileVersion, FilesWithoutVersionInformation) {
  testing_support::ScratchDir scratch;
  std::string elf = testing_support::ReadFile(QELD_ELF_VERSION_FIXTURE);
  std::vector<std::string> contents = {"",
                                       "MZ",
                                       std::string(4096, '\0'),
                                       "\x7f"
                                       "ELF",
                                       elf.substr(0, 64),
                                       elf.substr(0, elf.size() / 2)};
#ifdef QELD_PE_VERSION_FIXTURE
  std::string pe = testing_support::ReadFile(QELD_PE_VERSION_FIXTURE);
  // Each cut ends the PE fixture at a different offset; every such prefix must be refused without
  // reading past its end.
  for (std::size_t cut : {2u, 0x40u, 0x80u, 0x200u, 0x800u, 0x900u}) contents.push_back(pe.substr(0, cut));
  std::string farHeader = pe;
  // Offset 0x3C of a DOS header holds the 32-bit offset of the PE header; filling it with 0x7f
  // bytes points it far beyond the end of the file.
  farHeader[0x3C] = farHeader[0x3D] = farHeader[0x3E] = farHeader[0x3F] = '\x7f';
  contents.push_back(farHeader);
#endif
  for (std::size_t i = 0; i < contents.size(); ++i) {
    auto path = scratch.write("damaged" + std::to_string(i), contents[i]).string();
    // Cleared first so the check below sees the error set by this read, not one left by an earlier
    // call.
    SetLastError(0);
    EXPECT_EQ(readVersion(path), std::nullopt) << "case " << i;
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND) << "case " << i;
  }
  // This test program itself has no version note.
  EXPECT_EQ(readVersion("/proc/self/exe"), std::nullopt);

  // A null handle pointer is accepted, and the missing file is reported through the last error.
  EXPECT_EQ(GetFileVersionInfoSizeW((scratch.path().wstring() + L"/absent.exe").c_str(), nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(FileVersion, OnlyTheRootBlockOfAVersionBlock) {
  VS_FIXEDFILEINFO info{};
  info.dwSignature = VS_FFI_SIGNATURE;
  LPVOID value = nullptr;
  UINT length = 0;
  EXPECT_TRUE(VerQueryValueW(&info, L"\\", &value, &length));
  // The root value is the block's own address, since here the VS_FIXEDFILEINFO is the whole block.
  EXPECT_EQ(value, &info);
  EXPECT_FALSE(VerQueryValueW(&info, L"\\StringFileInfo\\040904b0\\FileVersion", &value, &length));
  // Without the signature the same bytes are no longer recognised as a version block.
  info.dwSignature = 0;
  EXPECT_FALSE(VerQueryValueW(&info, L"\\", &value, &length));
}

}  // namespace
