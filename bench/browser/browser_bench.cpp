// Headless browser figures: time from starting to the first picture of a local page (cold: with
// the browser's start; warm: a second page), the browser's memory with one and two pages, and the
// launcher's CPU while it repaints a static page every 50 ms.
// Run: build/bench/browser/browser_bench   (uses a private profile in a temporary folder)
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "platform/browser/page.h"
#include "tests/support/http_test_server.h"
#include "tests/support/process_tree.h"

using namespace platform::browser;
using Clock = std::chrono::steady_clock;

namespace {

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Waits for a picture whose top-left pixel is the page's colour (#3366cc).
bool waitForPagePicture(Page& page) {
  auto deadline = Clock::now() + std::chrono::seconds(60);
  while (Clock::now() < deadline) {
    auto picture = page.LatestPicture();
    if (picture && picture->pixels.size() >= 4 && picture->pixels[0] == 0xcc && picture->pixels[1] == 0x66 &&
        picture->pixels[2] == 0x33)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// Proportional set size (kB) of every live process in the browser's process group.
long groupPss(pid_t group) {
  long total = 0;
  for (pid_t pid : testing_support::ProcessesInGroup(group)) {
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string key;
    long value = 0;
    while (rollup >> key) {
      if (key == "Pss:" && rollup >> value) {
        total += value;
        break;
      }
    }
  }
  return total;
}

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::unique_ptr<Page> openPage(const std::shared_ptr<Browser>& browser, const std::string& url) {
  std::string error;
  PageOptions options;
  options.width = 540;
  options.height = 558;
  auto page = Page::Create(browser, options, nullptr, error);
  if (!page) {
    std::fprintf(stderr, "page: %s\n", error.c_str());
    std::exit(1);
  }
  page->Navigate(url);
  if (!waitForPagePicture(*page)) {
    std::fprintf(stderr, "no picture of %s\n", url.c_str());
    std::exit(1);
  }
  return page;
}

}  // namespace

int main() {
  testing_support::HttpTestServer server;
  server.Get("/page", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("<html><body style='background:#3366cc'><h1>Login</h1><input></body></html>", "text/html");
  });
  server.start();
  const std::string url = server.url("/page");

  char folder[] = "/tmp/browser-bench-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  std::printf("browser: %s\n", ChromiumPath().c_str());
  {
    auto start = Clock::now();
    std::string error;
    auto browser = Browser::Launch(ChromiumPath(), std::filesystem::path(folder) / "profile", error);
    if (!browser) {
      std::fprintf(stderr, "browser: %s\n", error.c_str());
      return 1;
    }
    auto first = openPage(browser, url);
    std::printf("first picture, cold (browser start + page): %8.1f ms\n", msSince(start));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    std::printf("browser PSS, one page:                      %8.1f MB\n", groupPss(browser->pid()) / 1024.0);

    start = Clock::now();
    auto second = openPage(browser, url);
    std::printf("first picture, warm (second page):          %8.1f ms\n", msSince(start));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    std::printf("browser PSS, two pages:                     %8.1f MB\n", groupPss(browser->pid()) / 1024.0);

    // The layered window's 50 ms refresh, reduced to what this engine does for it.
    second.reset();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const int seconds = 5;
    double cpuStart = cpuSeconds();
    auto wallStart = Clock::now();
    for (int i = 0; i < seconds * 20; ++i) {
      auto picture = first->LatestPicture();
      (void)picture;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    double wall = msSince(wallStart) / 1000.0;
    std::printf("launcher CPU, static page, 50 ms refresh:   %8.2f %% of a core\n",
                100.0 * (cpuSeconds() - cpuStart) / wall);
  }
  std::filesystem::remove_all(folder);
}
