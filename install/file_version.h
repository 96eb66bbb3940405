// A program file's version as text. Thread-safe.
#pragma once

#include <string>

// The fixed file version (not the product version) as "%d.%d.%d.%d", e.g. "1.0.3.12"; "" when the
// file is missing or carries no readable version information.
std::string GetFileVersion(const std::string& path);
