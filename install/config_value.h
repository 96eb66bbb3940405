// Reading and adding settings in data.cof inside a folder (normally GetAppDataFolder()).
//
// Every call reads the whole file afresh; nothing is kept between calls. Nothing is locked: the
// launcher's calls never overlap, and two overlapping SetConfigValue calls could lose one entry.
#pragma once

#include <string>

// Logs the file's path; a missing file is logged as path + " 不存在". Returns the key's value, or
// "" when the file, the key or the value is missing or the file cannot be read.
std::string GetConfigValue(const std::string& key, const std::string& folder);

// Adds the entry unless the key is present (with any value, even an empty one) and rewrites the
// whole file (sorted, comments dropped, repeated keys collapsed). The folder is never created: while
// it is missing, nothing is stored and nothing is said. A file that exists but cannot be read is
// left alone, so that its entries are not lost. A new data.cof gets mode 0600.
void SetConfigValue(const std::string& key, const std::string& value, const std::string& folder);

// As SetConfigValue, but a present key gets the new value: for repairing a stored value that is
// damaged.
void ReplaceConfigValue(const std::string& key, const std::string& value, const std::string& folder);
