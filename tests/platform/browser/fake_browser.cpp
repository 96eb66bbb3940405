// A stand-in for the browser binary, for what real Chromium cannot be made to do on cue.
//
// It speaks the DevTools pipe (commands on descriptor 3, answers and events on 4): every command
// gets an empty result. With FAKE_BROWSER_EVENTS_AT_END set, it leaves a helper process behind
// when its command channel closes, which sends browser events (a page's new window, each of which
// the host answers with a command) as fast as it can until it is killed: a browser whose helpers
// still report while it shuts down.
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

bool WriteAll(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(4, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void Answer(const std::string& message) {
  const auto at = message.find("\"id\":");
  if (at == std::string::npos) return;
  const long id = std::strtol(message.c_str() + at + 5, nullptr, 10);
  WriteAll("{\"id\":" + std::to_string(id) + ",\"result\":{}}" + std::string(1, '\0'));
}

}  // namespace

int main() {
  std::string pending;
  char buffer[4096];
  for (ssize_t n; (n = read(3, buffer, sizeof buffer)) > 0;) {
    pending.append(buffer, static_cast<std::size_t>(n));
    for (std::size_t end; (end = pending.find('\0')) != std::string::npos; pending.erase(0, end + 1))
      Answer(pending.substr(0, end));
  }
  if (!std::getenv("FAKE_BROWSER_EVENTS_AT_END")) return 0;
  std::string events;
  while (events.size() < 64 * 1024)
    events +=
        "{\"method\":\"Target.targetCreated\",\"params\":{\"targetInfo\":{\"targetId\":\"T\","
        "\"type\":\"page\",\"openerId\":\"O\"}}}" +
        std::string(1, '\0');
  // The main process ends only when the channel is full, so that the host still has plenty to read.
  const bool helper = fork() == 0;
  for (int batch = 0; helper || batch < 16; ++batch)
    if (!WriteAll(events)) break;
  return 0;
}
