/*
 * Turns shell "open" requests into detached processes. Both entry points accept only an empty or
 * "open" verb. Both hand http and https addresses to xdg-open, or to the program named by
 * QELD_URL_OPENER. The narrow form also hands a path ending in ".sh" to /bin/sh. Refusals return
 * SE_ERR_ACCESSDENIED and failed spawns return SE_ERR_NOASSOC.
 */
#include "platform/shell/shell_execute.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/codepage/codepage.h"
#include "platform/kernel/spawn.h"

namespace platform {

bool IsWebAddress(const std::string& address) {
  std::string head = address.substr(0, 8);
  std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::tolower(c); });
  std::size_t schemeEnd = head.rfind("http://", 0) == 0 ? 7 : head.rfind("https://", 0) == 0 ? 8 : 0;
  return schemeEnd > 0 && address.size() > schemeEnd;
}

}  // namespace platform

namespace {

HINSTANCE result(INT code) { return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(code)); }

bool isOpenVerb(const std::string& verb) { return verb.empty() || verb == "open"; }

HINSTANCE openAddress(const std::string& address) {
  const char* opener = std::getenv("QELD_URL_OPENER");
  // An unset or empty QELD_URL_OPENER falls back to xdg-open, and the address is passed as its own
  // argument.
  bool started = platform::SpawnDetached({opener && *opener ? opener : "xdg-open", address});
  // 42 is simply a value above 32, which callers read as success.
  return result(started ? 42 : SE_ERR_NOASSOC);
}

bool endsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

HINSTANCE ShellExecuteW(HWND, LPCWSTR verb, LPCWSTR file, LPCWSTR, LPCWSTR, INT) {
  std::string address = file ? platform::ToUtf8(file) : std::string();
  // The wide form never runs a file: only web addresses get past this check.
  if (!isOpenVerb(verb ? platform::ToUtf8(verb) : std::string()) || !platform::IsWebAddress(address))
    return result(SE_ERR_ACCESSDENIED);
  return openAddress(address);
}

HINSTANCE ShellExecuteA(HWND, LPCSTR verb, LPCSTR file, LPCSTR, LPCSTR, INT) {
  std::string target = file ? file : "";
  if (!isOpenVerb(verb ? verb : "")) return result(SE_ERR_ACCESSDENIED);
  if (platform::IsWebAddress(target)) return openAddress(target);
  if (!endsWith(target, ".sh")) return result(SE_ERR_ACCESSDENIED);
  return result(platform::SpawnDetached({"/bin/sh", target}) ? 42 : SE_ERR_NOASSOC);
}
