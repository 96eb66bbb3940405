// Creating the folders along a path. Thread-safe.
#pragma once

#include <string>

// Creates every missing folder that is followed by a "/" in path: "a/b/" creates a and a/b,
// "a/b/file" only a and a/b. Returns 0 when they all exist afterwards; -1 when the path is longer
// than MAX_PATH (260) bytes, with nothing created, or at the first folder that cannot be made
// (those made before it stay). New folders get mode 0700: they hold the user's own data (the
// settings folder keeps the device identity). A "\\" is an ordinary character here.
int MakeDirs(const std::string& path);
