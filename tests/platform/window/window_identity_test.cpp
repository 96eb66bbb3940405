// What a task bar reads from the program's windows, through a client of its own: one WM_CLASS for
// every top-level window, and the application icon in each of its sizes as _NET_WM_ICON, pixel for
// pixel the icon's PNG files (this test carries them as resources, as the launcher does).
#include <gtest/gtest.h>
// After gtest: Xlib defines None.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/shell/application.h"
#include "platform/window/window.h"
#include "tests/support/test_window.h"

namespace {

using testing_support::RecordingClass;

::Window xidOf(HWND hwnd) { return static_cast<::Window>(reinterpret_cast<std::uintptr_t>(hwnd) & 0xFFFFFFFFu); }

// The icon's pixels as ImageMagick decodes the PNG file, as 0xAARRGGBB.
std::vector<unsigned long> filePixels(int size) {
  const std::string file =
      std::string(QELD_SOURCE_DIR) + "/resources/icon/qeld-launcher-" + std::to_string(size) + ".png";
  FILE* pipe = popen(("convert '" + file + "' -depth 8 rgba:-").c_str(), "r");
  std::vector<unsigned long> pixels;
  unsigned char rgba[4];
  while (pipe && std::fread(rgba, 1, 4, pipe) == 4)
    pixels.push_back(static_cast<unsigned long>(rgba[3]) << 24 | rgba[0] << 16 | rgba[1] << 8 | rgba[2]);
  if (pipe) pclose(pipe);
  return pixels;
}

class WindowIdentity : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr) << "these tests need an X server (DISPLAY)";
  }
  void TearDown() override {
    for (HWND w : windows_)
      if (IsWindow(w)) DestroyWindow(w);
    if (display_) XCloseDisplay(display_);
  }
  HWND create(LPCWSTR cls, DWORD style, HWND parent = nullptr) {
    HWND hwnd = CreateWindowExW(0, cls, L"identity", style, 0, 0, 40, 30, parent, nullptr, nullptr, nullptr);
    windows_.push_back(hwnd);
    return hwnd;
  }
  std::pair<std::string, std::string> wmClass(HWND hwnd) {
    XClassHint hint{};
    if (!XGetClassHint(display_, xidOf(hwnd), &hint)) return {};
    std::pair<std::string, std::string> parts{hint.res_name, hint.res_class};
    XFree(hint.res_name);
    XFree(hint.res_class);
    return parts;
  }
  // Each image of the window's _NET_WM_ICON by its size; the pixels as the property holds them.
  std::map<int, std::vector<unsigned long>> icons(HWND hwnd) {
    Atom type;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::map<int, std::vector<unsigned long>> images;
    if (XGetWindowProperty(display_, xidOf(hwnd), XInternAtom(display_, "_NET_WM_ICON", False), 0, 1 << 24, False,
                           XA_CARDINAL, &type, &format, &count, &after, &data) != Success ||
        !data)
      return images;
    // Xlib hands format-32 values over as longs, sign-extended: the 32 bits are the value.
    std::vector<unsigned long> values(reinterpret_cast<const unsigned long*>(data),
                                      reinterpret_cast<const unsigned long*>(data) + (format == 32 ? count : 0));
    for (auto& value : values) value &= 0xFFFFFFFFul;
    for (std::size_t at = 0; at + 2 <= values.size();) {
      const unsigned long width = values[at], height = values[at + 1];
      if (width != height || at + 2 + width * height > values.size()) break;
      images[static_cast<int>(width)].assign(values.begin() + at + 2, values.begin() + at + 2 + width * height);
      at += 2 + width * height;
    }
    XFree(data);
    return images;
  }
  Display* display_ = nullptr;
  std::vector<HWND> windows_;
};

TEST_F(WindowIdentity, TopLevelWindowsShareTheClassAndShowTheIconInEverySize) {
  HWND main = create(RecordingClass(0), WS_OVERLAPPEDWINDOW);
  HWND popup = create(RecordingClass(CS_DBLCLKS), WS_POPUP, main);
  HWND child = create(RecordingClass(0), WS_CHILD, main);
  ASSERT_TRUE(main && popup && child);
  XSync(display_, False);

  const std::pair<std::string, std::string> expected{platform::kApplicationId, platform::kApplicationId};
  EXPECT_EQ(wmClass(main), expected);
  EXPECT_EQ(wmClass(popup), expected);
  // Windows are still found by the class they were made with.
  EXPECT_EQ(FindWindowExW(nullptr, nullptr, RecordingClass(CS_DBLCLKS), L"identity"), popup);

  const std::vector<int> sizes{32, 48, 64, 72, 96, 128, 192, 256};
  for (HWND window : {main, popup}) {
    auto images = icons(window);
    std::vector<int> found;
    for (const auto& [size, pixels] : images) found.push_back(size);
    EXPECT_EQ(found, sizes);
    for (const auto& [size, pixels] : images) EXPECT_TRUE(pixels == filePixels(size)) << size << " px";
  }
  EXPECT_TRUE(icons(child).empty());
  EXPECT_EQ(wmClass(child), (std::pair<std::string, std::string>{}));
}

TEST(ApplicationIcons, TheExecutableCarriesEightSquareSizesSmallestFirst) {
  std::vector<int> sizes;
  for (const auto& icon : platform::ApplicationIcons()) {
    EXPECT_EQ(icon.width, icon.height);
    sizes.push_back(icon.width);
  }
  EXPECT_EQ(sizes, (std::vector<int>{32, 48, 64, 72, 96, 128, 192, 256}));
}

}  // namespace
