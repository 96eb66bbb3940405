// Checking desktop entries with desktop-file-validate, the freedesktop.org reference checker.
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

namespace testing_support {

struct DesktopFileCheck {
  bool valid = false;  // the checker found no error (hints and warnings may remain)
  std::string report;  // what it said
};

inline DesktopFileCheck ValidateDesktopFile(const std::filesystem::path& file) {
  std::string quoted = "'";
  for (char c : file.string()) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  quoted += "'";
  DesktopFileCheck check;
  FILE* pipe = popen(("desktop-file-validate " + quoted + " 2>&1").c_str(), "r");
  if (!pipe) return check;
  std::array<char, 512> buffer;
  for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
    check.report.append(buffer.data(), n);
  const int status = pclose(pipe);
  check.valid = WIFEXITED(status) && WEXITSTATUS(status) == 0 && check.report.find("error:") == std::string::npos;
  return check;
}

}  // namespace testing_support
