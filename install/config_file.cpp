/*
 * Keeps data.cof as a sorted map of key/value entries. load reads the file with raw POSIX reads
 * and hands it to parse, which splits lines and entries. save writes text(), one line per entry,
 * through an atomic rewrite. Because insert keeps the first value, a key repeated in a file keeps
 * its earliest occurrence.
 */
#include "install/config_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/kernel/atomic_file.h"

namespace {

// The whole file, or nothing when any read fails.
std::optional<std::string> readWholeFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string content;
  char buffer[65536];
  ssize_t n;
  // read returns 0 only at end of file; EINTR retries, and any other error discards everything
  // read so far.
  while ((n = ::read(fd, buffer, sizeof buffer)) != 0) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    content.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return content;
}

}  // namespace

bool ConfigFile::load(const std::string& path) {
  auto content = readWholeFile(path);
  if (!content) return false;
  parse(*content);
  return true;
}

void ConfigFile::parse(std::string_view content) {
  std::size_t position = 0;
  while (position < content.size()) {
    std::size_t end = content.find('\n', position);
    std::string_view line =
        content.substr(position, end == std::string_view::npos ? std::string_view::npos : end - position);
    position = end == std::string_view::npos ? content.size() : end + 1;
    // One CR is stripped to accept CR LF endings, so a value that itself ends in CR loses it on
    // the next read.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Checked after the CR strip, so a line holding only CR LF counts as empty.
    if (line.empty() || line.front() == '#') continue;
    std::size_t equals = line.find('=');
    if (equals == std::string_view::npos)
      insert(std::string(line), std::string(line));
    else
      insert(std::string(line.substr(0, equals)), std::string(line.substr(equals + 1)));
  }
}

// emplace leaves a present key untouched.
void ConfigFile::insert(const std::string& key, const std::string& value) { entries_.emplace(key, value); }

void ConfigFile::assign(const std::string& key, const std::string& value) { entries_[key] = value; }

std::optional<std::string> ConfigFile::find(const std::string& key) const {
  auto it = entries_.find(key);
  if (it == entries_.end()) return std::nullopt;
  return it->second;
}

std::string ConfigFile::text() const {
  std::string text;
  // std::map iterates in key byte order, so the output is sorted with one line per unique key.
  for (const auto& [key, value] : entries_) text += key + "=" + value + "\n";
  return text;
}

bool ConfigFile::save(const std::string& path) const {
  return platform::WriteFileAtomically(path, text()) == platform::AtomicWriteResult::Written;
}
