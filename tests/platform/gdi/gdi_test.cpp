#include "platform/gdi/gdi.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>

static bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
std::ostream& operator<<(std::ostream& os, const RECT& r) {
  return os << '{' << r.left << ',' << r.top << ',' << r.right << ',' << r.bottom << '}';
}

namespace {

// A 32-bit top-down DIB section selected into a memory DC.
struct Canvas {
  Canvas(int w, int h) : width(w), height(h) {
    dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    previous = SelectObject(dc, bitmap);
  }
  ~Canvas() {
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  std::uint32_t& at(int x, int y) { return static_cast<std::uint32_t*>(bits)[y * width + x]; }
  void fill(std::uint32_t argb) {
    for (int i = 0; i < width * height; ++i) static_cast<std::uint32_t*>(bits)[i] = argb;
  }
  // Columns and rows holding pixels that differ from `background`; {-1,-1} when none.
  RECT ink(std::uint32_t background) {
    RECT r{width, height, -1, -1};
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (at(x, y) != background) {
          r.left = std::min<LONG>(r.left, x);
          r.top = std::min<LONG>(r.top, y);
          r.right = std::max<LONG>(r.right, x + 1);
          r.bottom = std::max<LONG>(r.bottom, y + 1);
        }
    return r;
  }
  int width, height;
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ previous;
  void* bits = nullptr;
};

int channel(std::uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xFF); }

void expectNear(std::uint32_t actual, std::uint32_t expected) {
  for (int shift : {0, 8, 16, 24})
    EXPECT_NEAR(channel(actual, shift), channel(expected, shift), 1)
        << std::hex << "actual 0x" << actual << " expected 0x" << expected;
}

TEST(Gdi, DibSectionsShareTheirPixelsWithFillAndBlit) {
  Canvas a(8, 4), b(8, 4);
  ASSERT_NE(a.bits, nullptr);
  EXPECT_EQ(a.at(0, 0), 0u);  // zeroed
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT r{1, 1, 3, 3};
  FillRect(a.dc, &r, red);
  EXPECT_EQ(a.at(1, 1), 0xFFFF0000u);  // B,G,R,A bytes: opaque red
  EXPECT_EQ(a.at(2, 2), 0xFFFF0000u);
  EXPECT_EQ(a.at(3, 3), 0u);  // right and bottom edges are outside
  a.at(5, 0) = 0x80402010;    // written by hand: premultiplied, half transparent
  ASSERT_TRUE(BitBlt(b.dc, 0, 0, 8, 4, a.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(b.at(5, 0), 0x80402010u);  // copied byte for byte, alpha included
  EXPECT_EQ(b.at(1, 1), 0xFFFF0000u);
  ASSERT_TRUE(BitBlt(b.dc, 4, 2, 2, 2, a.dc, 1, 1, SRCCOPY));
  EXPECT_EQ(b.at(4, 2), 0xFFFF0000u);
  EXPECT_EQ(b.at(6, 2), 0u);
  EXPECT_FALSE(DeleteObject(a.bitmap));  // still selected
  DeleteObject(red);
}

TEST(Gdi, OnlyTopDown32BitSectionsAreMade) {
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO info{};
  info.bmiHeader.biWidth = 4;
  info.bmiHeader.biHeight = 4;  // bottom-up
  void* bits = reinterpret_cast<void*>(1);
  EXPECT_EQ(CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  EXPECT_EQ(bits, nullptr);
  info.bmiHeader.biHeight = -4;
  info.bmiHeader.biBitCount = 24;
  EXPECT_EQ(CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  DeleteDC(dc);
}

TEST(Gdi, StretchBltColorOnColorRepeatsPixels) {
  Canvas src(2, 2), dst(4, 4);
  src.at(0, 0) = 0xFF112233;
  src.at(1, 0) = 0xFF445566;
  src.at(0, 1) = 0xFF778899;
  src.at(1, 1) = 0xFFAABBCC;
  SetStretchBltMode(dst.dc, COLORONCOLOR);
  ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 4, 4, src.dc, 0, 0, 2, 2, SRCCOPY));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(dst.at(x, y), src.at(x / 2, y / 2)) << x << "," << y;
}

TEST(Gdi, AlphaBlendIsPremultipliedSourceOverWithConstantOpacity) {
  struct Case {
    std::uint32_t dst, src;
    BYTE constant;
    BYTE format;
    std::uint32_t expected;
  };
  const Case cases[] = {
      {0xFF0000FF, 0x80800000, 255, AC_SRC_ALPHA, 0xFF80007F},  // half red over blue
      {0xFF0000FF, 0x80800000, 128, AC_SRC_ALPHA, 0xFF4000BF},  // and at half opacity
      {0xFF0000FF, 0x00000000, 255, AC_SRC_ALPHA, 0xFF0000FF},  // transparent leaves it
      {0x00000000, 0x80800000, 255, AC_SRC_ALPHA, 0x80800000},  // over nothing: the source
      {0xFF0000FF, 0x20800000, 255, 0, 0xFF800000},             // without AC_SRC_ALPHA: opaque
  };
  for (const Case& c : cases) {
    Canvas dst(2, 2), src(2, 2);
    dst.fill(c.dst);
    src.fill(c.src);
    BLENDFUNCTION blend{AC_SRC_OVER, 0, c.constant, c.format};
    ASSERT_TRUE(AlphaBlend(dst.dc, 0, 0, 2, 2, src.dc, 0, 0, 2, 2, blend));
    expectNear(dst.at(1, 1), c.expected);
  }
}

TEST(Gdi, StretchingAPartOfABitmapNeverReachesThePixelsBesideIt) {
  // Two parts side by side (as in a nine-part picture): each stretched alone keeps its colour up
  // to its edges, whatever the filter.
  Canvas src(4, 2), dst(16, 4);
  for (int y = 0; y < 2; ++y) {
    src.at(0, y) = src.at(1, y) = 0xFFFF0000;
    src.at(2, y) = src.at(3, y) = 0x800000FF;  // half-transparent blue: blended
  }
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  ASSERT_TRUE(AlphaBlend(dst.dc, 0, 0, 8, 4, src.dc, 0, 0, 2, 2, blend));
  SetStretchBltMode(dst.dc, HALFTONE);
  ASSERT_TRUE(StretchBlt(dst.dc, 8, 0, 8, 4, src.dc, 2, 0, 2, 2, SRCCOPY));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 16; ++x) EXPECT_EQ(dst.at(x, y), x < 8 ? 0xFFFF0000u : 0x800000FFu) << x << "," << y;
}

TEST(Gdi, ClippingSavedStatesAndRegions) {
  Canvas c(10, 10);
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  RECT all{0, 0, 10, 10};
  int saved = SaveDC(c.dc);
  IntersectClipRect(c.dc, 2, 2, 5, 5);
  FillRect(c.dc, &all, white);
  EXPECT_EQ(c.ink(0), (RECT{2, 2, 5, 5}));
  RestoreDC(c.dc, saved);
  RECT box;
  GetClipBox(c.dc, &box);
  EXPECT_EQ(box.right, 10);

  c.fill(0);
  HRGN round = CreateRoundRectRgn(0, 0, 10, 10, 6, 6);
  EXPECT_FALSE(PtInRegion(round, 0, 0));  // the corner is cut
  EXPECT_TRUE(PtInRegion(round, 5, 0));
  EXPECT_TRUE(PtInRegion(round, 5, 5));
  SelectClipRgn(c.dc, round);
  FillRect(c.dc, &all, white);
  EXPECT_EQ(c.at(0, 0), 0u);
  EXPECT_EQ(c.at(5, 5), 0xFFFFFFFFu);
  HRGN hole = CreateRectRgn(4, 4, 6, 6);
  EXPECT_EQ(CombineRgn(round, round, hole, RGN_DIFF), COMPLEXREGION);
  EXPECT_FALSE(PtInRegion(round, 5, 5));
  DeleteObject(hole);
  DeleteObject(round);
  DeleteObject(white);
}

TEST(Gdi, RectangleHelpers) {
  RECT a{0, 0, 10, 10}, b{5, 5, 20, 20}, r;
  EXPECT_TRUE(IntersectRect(&r, &a, &b));
  EXPECT_EQ(r, (RECT{5, 5, 10, 10}));
  RECT far{30, 30, 40, 40};
  EXPECT_FALSE(IntersectRect(&r, &a, &far));
  EXPECT_TRUE(IsRectEmpty(&r));
  UnionRect(&r, &a, &b);
  EXPECT_EQ(r, (RECT{0, 0, 20, 20}));
  EXPECT_TRUE(PtInRect(&a, POINT{0, 0}));
  EXPECT_FALSE(PtInRect(&a, POINT{10, 5}));
}

// Text: the skins' labels are single-line, 11 px, right-aligned or centred, in "微软雅黑".
class GdiText : public ::testing::Test {
 protected:
  void SetUp() override {
    LOGFONTW log{};
    log.lfHeight = -11;
    std::wcscpy(log.lfFaceName, L"\u5FAE\u8F6F\u96C5\u9ED1");  // 微软雅黑
    font = CreateFontIndirectW(&log);
    ASSERT_NE(font, nullptr);
  }
  void TearDown() override { DeleteObject(font); }
  void prepare(Canvas& c) {
    c.fill(0xFFFFFFFF);
    SelectObject(c.dc, font);
    SetBkMode(c.dc, TRANSPARENT);
    SetTextColor(c.dc, RGB(0, 0, 0));
  }
  HFONT font = nullptr;
};

TEST_F(GdiText, RightAlignedSingleLineEndsAtTheRightEdge) {
  const wchar_t* labels[] = {L"42%", L"\uB2E4\uC6B4\uB85C\uB4DC \uC911",  // 다운로드 중
                             L"\u4E0B\u8F7D\u4E2D"};                      // 下载中
  for (const wchar_t* text : labels) {
    Canvas c(200, 30);
    prepare(c);
    RECT box{10, 5, 190, 25};
    DrawTextW(c.dc, text, -1, &box, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
    RECT ink = c.ink(0xFFFFFFFF);
    ASSERT_GT(ink.right, 0) << "nothing drawn";
    EXPECT_GE(ink.right, 185);  // the ink ends at the right edge (side bearing aside)
    EXPECT_LE(ink.right, 190);
    EXPECT_GT(ink.left, 100);  // and is narrow: the text did not spread over the box
    EXPECT_GE(ink.top, 5);
    EXPECT_LE(ink.bottom, 25);
  }
}

TEST_F(GdiText, LongTextStaysOnOneLineAndCalcRectMeasures) {
  const wchar_t* text = L"\uB2E4\uC6B4\uB85C\uB4DC \uC911, \uC7A0\uC2DC\uB9CC \uAE30\uB2E4\uB824\uC8FC\uC138\uC694. ";
  Canvas c(300, 60);
  prepare(c);
  RECT measure{0, 0, 60, 13};
  int height = DrawTextW(c.dc, text, -1, &measure, DT_SINGLELINE | DT_CALCRECT);
  EXPECT_EQ(c.ink(0xFFFFFFFF).right, -1);  // measuring draws nothing
  EXPECT_GT(measure.right, 100);           // the whole line, wider than the box
  EXPECT_EQ(measure.bottom, height);
  EXPECT_GE(height, 11);
  EXPECT_LE(height, 18);

  RECT box{0, 0, 60, 13};
  DrawTextW(c.dc, text, -1, &box, DT_SINGLELINE | DT_LEFT | DT_END_ELLIPSIS | DT_NOCLIP);
  RECT ink = c.ink(0xFFFFFFFF);
  EXPECT_LE(ink.right, 61);   // ended with an ellipsis inside the box
  EXPECT_LE(ink.bottom, 18);  // one line only

  c.fill(0xFFFFFFFF);
  RECT wide{0, 0, 60, 60};
  DrawTextW(c.dc, L"first\nsecond", -1, &wide, DT_SINGLELINE | DT_NOCLIP);
  EXPECT_LE(c.ink(0xFFFFFFFF).bottom, 18);  // the line end does not break a single line
}

TEST_F(GdiText, CentredTextAndOpaqueBackground) {
  Canvas c(100, 20);
  prepare(c);
  SetBkMode(c.dc, OPAQUE);
  SetBkColor(c.dc, RGB(0, 0, 255));
  RECT box{0, 0, 100, 20};
  DrawTextW(c.dc, L"&OK", -1, &box, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  RECT ink = c.ink(0xFFFFFFFF);
  EXPECT_NEAR((ink.left + ink.right) / 2.0, 50, 3);
  EXPECT_EQ(c.at(ink.left, ink.top), 0xFF0000FFu);  // the text box is filled in the background colour
  SIZE extent;
  GetTextExtentPoint32W(c.dc, L"OK", 2, &extent);
  SIZE withAmpersand;
  GetTextExtentPoint32W(c.dc, L"&OK", 3, &withAmpersand);
  // "&" marks a mnemonic and is not drawn (antialiasing may add a pixel).
  EXPECT_NEAR(ink.right - ink.left, extent.cx, 1);
  EXPECT_GT(withAmpersand.cx, extent.cx + 3);
}

// A window description may place a label anywhere and make it as wide as it likes: the text is
// still laid out and drawn, wrapped or ellipsized, with no arithmetic past an int (the sanitizer
// build checks that).
TEST_F(GdiText, BoxesAsWideAsAnIntAllowsAreDrawn) {
  for (const UINT format : {UINT{DT_WORDBREAK}, UINT{DT_SINGLELINE | DT_END_ELLIPSIS}}) {
    Canvas c(200, 30);
    prepare(c);
    RECT box{-1'000'000'000, 5, 1'000'000'000, 25};  // wider than Pango's units can hold
    DrawTextW(c.dc, L"42%", -1, &box, format | DT_CENTER | DT_NOCLIP);
    const RECT ink = c.ink(0xFFFFFFFF);
    EXPECT_GE(ink.left, 0) << format;  // centred on x 0: its right half shows
    EXPECT_GT(ink.right, 0) << format;
    EXPECT_LT(ink.right, 30) << format;
  }
}

}  // namespace
