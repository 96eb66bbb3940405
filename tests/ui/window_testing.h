// Helpers for the toolkit's tests on real windows: serving the thread's messages until a
// condition holds, and a window from a test description that records what happens to it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include <string>
#include <utility>
#include <vector>

#include "ui/core/window_manager.h"
#include "ui/skin/skin_source.h"
#include "ui/window/window_impl_base.h"

namespace skin_testing {

// Serves the calling thread's messages (with the toolkit's pre-translation) until `done` holds or
// the time is up; answers whether it held. A WM_QUIT is put back and ends the wait.
inline bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    MSG msg;
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return done();
    }
    SkinUI::CWindowManagerUI::DispatchLoopMessage(msg);
  }
  return true;
}

// A message of the test window's own: windows built on the toolkit number theirs from
// WM_APP_FIRST_WINDOW_MESSAGE on, where the toolkit never posts.
inline constexpr UINT WM_TEST_PROBE = SkinUI::WM_APP_FIRST_WINDOW_MESSAGE;

// A window from a description of tests/fixtures/skin_window, recording what happens to it.
class TestWindow : public SkinUI::WindowImplBase {
 public:
  explicit TestWindow(std::wstring skinFile) : skinFile_(std::move(skinFile)) {}

  LPCWSTR GetWindowClassName() const override { return L"SkinTestWindow"; }
  std::wstring GetSkinFolder() override { return L""; }
  std::wstring GetSkinFile() override { return skinFile_; }

  void InitWindow() override {
    ++initCount;
    controlsAtInit = pm_.FindControl(L"closebtn") != nullptr;
  }
  void Notify(SkinUI::TNotifyUI& msg) override {
    notifications.emplace_back(msg.sType, msg.pSender ? msg.pSender->GetName() : L"");
    SkinUI::WindowImplBase::Notify(msg);
  }
  LRESULT OnClose(UINT, WPARAM wParam, LPARAM, bool& bHandled) override {
    closes.push_back(wParam);
    bHandled = keepOnClose;  // unless kept, the default processing destroys the window
    return 0;
  }
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override {
    if (uMsg != WM_TEST_PROBE) return SkinUI::WindowImplBase::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
    onProbe();
    return 0;
  }

  int Count(std::wstring_view type, std::wstring_view name = L"") const {
    int n = 0;
    for (const auto& [t, sender] : notifications) n += t == type && (name.empty() || sender == name);
    return n;
  }

  // Presses and releases the left button at two client points, as the pointer would.
  void Click(POINT down, POINT up) {
    SendMessageW(hWnd_, WM_MOUSEMOVE, 0, MAKELPARAM(down.x, down.y));
    SendMessageW(hWnd_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(down.x, down.y));
    SendMessageW(hWnd_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(up.x, up.y));
    SendMessageW(hWnd_, WM_LBUTTONUP, 0, MAKELPARAM(up.x, up.y));
  }
  void Click(POINT at) { Click(at, at); }

  int initCount = 0;
  bool controlsAtInit = false;
  bool keepOnClose = false;
  std::vector<std::pair<std::wstring, std::wstring>> notifications;
  std::vector<WPARAM> closes;
  std::function<void()> onProbe = [] {};

 private:
  std::wstring skinFile_;
};

// Serves messages for a while (to see that something does not happen).
inline void PumpFor(std::chrono::milliseconds time) {
  PumpUntil([] { return false; }, time);
}

// A shown window from `skin` (a description of tests/fixtures/skin_window) after its first paint.
inline std::unique_ptr<TestWindow> OpenTestWindow(const std::wstring& skin, HWND owner = nullptr) {
  SkinUI::SetSkinResourcePath(std::filesystem::path(QELD_SOURCE_DIR) / "tests/fixtures/skin_window");
  auto window = std::make_unique<TestWindow>(skin);
  EXPECT_NE(window->Create(owner, L"skin test", WS_POPUP, 0, 100, 100, 0, 0), nullptr);
  window->ShowWindow(true, false);
  EXPECT_TRUE(PumpUntil([&] { return window->Count(L"windowinit") == 1; }));
  return window;
}

inline void DestroyTestWindow(TestWindow& window) {
  if (IsWindow(window.GetHWND())) DestroyWindow(window.GetHWND());
}

}  // namespace skin_testing
