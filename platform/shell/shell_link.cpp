#include "platform/shell/shell_link.h"

#include <cwchar>
#include <filesystem>
#include <string>

#include "platform/codepage/codepage.h"
#include "platform/com/com_object.h"
#include "platform/shell/application.h"
#include "platform/shell/desktop_entry.h"

namespace {

class ShellLink final : public platform::ComObject<IShellLinkW, IPersistFile> {
 public:
  HRESULT SetPath(LPCWSTR path) override {
    if (!path) return E_INVALIDARG;
    target_ = path;
    return S_OK;
  }

  HRESULT GetPath(LPWSTR path, int size) override {
    if (!path || size <= 0) return E_INVALIDARG;
    std::wcsncpy(path, target_.c_str(), static_cast<std::size_t>(size) - 1);
    path[size - 1] = L'\0';
    return target_.empty() ? S_FALSE : S_OK;
  }

  HRESULT Save(LPCWSTR fileName, BOOL) override {
    if (!fileName || target_.empty()) return E_INVALIDARG;
    std::filesystem::path file(platform::ToUtf8(fileName));
    platform::DesktopEntry entry;
    entry.name = file.stem().string();
    entry.target = platform::ToUtf8(target_);
    // The launcher links only to its own installed copy: the shortcut shows the application icon
    // and stands for the windows the copy opens.
    entry.icon = entry.startupWmClass = platform::kApplicationId;
    return platform::WriteDesktopEntry(file, entry) ? S_OK : E_FAIL;
  }

 private:
  std::wstring target_;
};

}  // namespace

namespace platform {

HRESULT CreateShellLink(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  auto* link = new ShellLink;  // owned by its references from here on
  HRESULT result = link->QueryInterface(iid, object);
  link->Release();
  return result;
}

}  // namespace platform
