// ConfigFile: the table of the settings file data.cof, lines of key "=" value.
//
// Keys are unique and kept in byte order; inserting never replaces a present key. Reading:
// a line is the text up to a line end (LF, or CR LF as written by the desktop platform's text
// mode); a line starting with "#" is a comment; the key is everything before the first "=", the
// value everything after it, nothing trimmed; a line without "=" is both key and value; the first
// occurrence of a key wins. Empty lines carry nothing and are skipped (files written here never
// hold one). Lives for one GetConfigValue or SetConfigValue call; not shared between threads.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

class ConfigFile {
 public:
  // Reads and parses the whole file. False, with nothing read, when the file cannot be read
  // (missing, a folder, no rights); any content at all is accepted.
  bool load(const std::string& path);
  void parse(std::string_view content);

  void insert(const std::string& key, const std::string& value);
  // Sets the key's value whether or not the key is present.
  void assign(const std::string& key, const std::string& value);
  std::optional<std::string> find(const std::string& key) const;

  // Rewrites the file with one line per entry, in key order (platform/kernel/atomic_file.h). False on failure.
  bool save(const std::string& path) const;
  std::string text() const;

 private:
  std::map<std::string, std::string> entries_;
};
