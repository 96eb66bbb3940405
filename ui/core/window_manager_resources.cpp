// The description's resources in CWindowManagerUI: fonts, pictures (named ones, their bitmaps and
// the "hsl" colour adjustment), default attributes of control classes and texts by id.
#include <algorithm>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/window/window.h"
#include "ui/core/window_manager.h"
#include "ui/markup/attribute_values.h"

namespace SkinUI {
namespace {

// What windows share: fonts and default attribute lists marked "shared".
struct SharedTables {
  // Guards both tables below.
  std::mutex mutex;
  std::map<int, TFontInfo> fonts;
  std::map<std::wstring, std::wstring, std::less<>> defaultAttributes;
};

// A function-local static is constructed once, on first use, with thread-safe initialisation.
SharedTables& SharedResources() {
  static SharedTables shared;
  return shared;
}

}  // namespace

// Adding an id that exists replaces its font. A window's own font shadows a shared font with the
// same id.
void CWindowManagerUI::AddFont(int id, const TFontInfo& font, bool shared) {
  if (shared) {
    std::lock_guard lock(SharedResources().mutex);
    SharedResources().fonts.insert_or_assign(id, font);
  } else {
    fonts_.insert_or_assign(id, font);
  }
}

const TFontInfo* CWindowManagerUI::GetFont(int id) const {
  // The window's own table is searched first, without locking.
  if (const auto found = fonts_.find(id); found != fonts_.end()) return &found->second;
  std::lock_guard lock(SharedResources().mutex);
  const auto found = SharedResources().fonts.find(id);
  return found == SharedResources().fonts.end() ? nullptr : &found->second;  // entries are never erased
}

const TFontInfo& CWindowManagerUI::GetFontInfo(int id) const {
  const TFontInfo* font = GetFont(id);
  // An unknown id falls back to the window's default font.
  return font ? *font : defaultFont_;
}

HFONT CWindowManagerUI::GetFontHandle(int id) {
  const TFontInfo& info = GetFontInfo(id);
  // Handles are cached per face, size and style. Arial at 12, bold, gives the key "Arial|12b", and
  // every later request with that key reuses the handle.
  const std::wstring key = info.sFontName + L"|" + std::to_wstring(info.iSize) + (info.bBold ? L"b" : L"") +
                           (info.bUnderline ? L"u" : L"") + (info.bItalic ? L"i" : L"");
  if (const auto found = fontHandles_.find(key); found != fontHandles_.end()) return found->second;
  LOGFONTW log;
  info.sFontName.copy(log.lfFaceName, kMaxFontFaceLength);
  // A negative height asks for the character height, not the cell height.
  log.lfHeight = -info.iSize;
  // Bold raises the weight by FW_BOLD; the drawing layer knows weights up to 1000.
  log.lfWeight = info.bBold ? std::min<LONG>(FW_NORMAL + FW_BOLD, 1000) : FW_NORMAL;
  log.lfUnderline = info.bUnderline ? 1 : 0;
  log.lfItalic = info.bItalic ? 1 : 0;
  log.lfCharSet = DEFAULT_CHARSET;
  const HFONT font = CreateFontIndirectW(&log);
  fontHandles_.emplace(key, font);
  return font;
}

// The plain bitmap is built once from the picture's pixels and cached under the descriptor's key.
// A size mismatch, such as a 16 by 16 picture without exactly 256 pixels, or a canvas that cannot
// be made, answers null.
const DibCanvas* CWindowManagerUI::GetPictureBitmap(const PictureDescriptor& descriptor, const Picture& picture) {
  std::wstring key = pictures_.KeyOf(descriptor);
  auto found = pictureBitmaps_.find(key);
  if (found == pictureBitmaps_.end()) {
    if (picture.pixels.size() != static_cast<std::size_t>(picture.width) * picture.height) return nullptr;
    DibCanvas canvas(picture.width, picture.height);
    if (!canvas.valid()) return nullptr;
    std::copy(picture.pixels.begin(), picture.pixels.end(), canvas.bits());
    found = pictureBitmaps_.emplace(key, std::move(canvas)).first;
    pictures_.DropPixels(descriptor);  // the bitmap holds them now
  }
  // The plain bitmap serves pictures without hsl, a window with the adjustment off, and a neutral
  // adjustment.
  if (!descriptor.hsl || !bUseHSL_ || hsl_.IsNeutral()) return &found->second;
  // A second bitmap with the window's colour adjustment, made again when the adjustment changes.
  key += L"|hsl";
  auto adjusted = pictureBitmaps_.find(key);
  if (adjusted == pictureBitmaps_.end()) {
    const DibCanvas& plain = found->second;
    DibCanvas canvas(plain.width(), plain.height());
    if (!canvas.valid()) return nullptr;
    const std::size_t count = static_cast<std::size_t>(plain.width()) * plain.height();
    std::transform(plain.bits(), plain.bits() + count, canvas.bits(),
                   [this](std::uint32_t pixel) { return AdjustHsl(pixel, hsl_); });
    adjusted = pictureBitmaps_.emplace(std::move(key), std::move(canvas)).first;
  }
  return &adjusted->second;
}

bool CWindowManagerUI::AddImage(const std::wstring& name, const std::wstring& resType, std::optional<DWORD> mask,
                                bool shared) {
  PictureDescriptor from;
  (resType.empty() ? from.file : from.res) = name;
  from.resType = resType;
  from.hasMask = mask.has_value();
  from.mask = mask.value_or(0);
  return pictures_.AddNamed(name, from, skinSource_, GetInstance(), shared);
}

// Values are clamped before comparing: hue 400 becomes 360 and saturation -5 becomes 0. An
// unchanged setting does nothing. Any change drops only the adjusted bitmaps, which are rebuilt on
// demand, and repaints the tree.
void CWindowManagerUI::SetHSL(bool useHSL, short hue, short saturation, short lightness) {
  const HslAdjustment adjustment{static_cast<short>(std::clamp<short>(hue, 0, 360)),
                                 static_cast<short>(std::clamp<short>(saturation, 0, 200)),
                                 static_cast<short>(std::clamp<short>(lightness, 0, 200))};
  if (useHSL == bUseHSL_ && adjustment == hsl_) return;
  bUseHSL_ = useHSL;
  hsl_ = adjustment;
  std::erase_if(pictureBitmaps_, [](const auto& entry) { return entry.first.ends_with(L"|hsl"); });
  if (pRoot_) pRoot_->Invalidate();
}

void CWindowManagerUI::AddDefaultAttributeList(std::wstring_view controlClass, std::wstring_view attributes,
                                               bool shared) {
  if (shared) {
    std::lock_guard lock(SharedResources().mutex);
    // Class names are lowered so lookups ignore ASCII case.
    SharedResources().defaultAttributes.insert_or_assign(AsciiLowerCase(controlClass), std::wstring(attributes));
  } else {
    defaultAttributes_.insert_or_assign(AsciiLowerCase(controlClass), std::wstring(attributes));
  }
}

// A window's own list shadows a shared one. The answer is a copy taken under the lock, and empty
// when neither table has the class.
std::wstring CWindowManagerUI::GetDefaultAttributeList(std::wstring_view controlClass) const {
  const std::wstring key = AsciiLowerCase(controlClass);
  if (const auto own = defaultAttributes_.find(key); own != defaultAttributes_.end()) return own->second;
  std::lock_guard lock(SharedResources().mutex);
  const auto shared = SharedResources().defaultAttributes.find(key);
  return shared == SharedResources().defaultAttributes.end() ? std::wstring() : shared->second;
}

void CWindowManagerUI::AddMultiLanguageString(int id, std::wstring_view text) { texts_.insert_or_assign(id, text); }

const std::wstring* CWindowManagerUI::GetMultiLanguageString(int id) const {
  const auto found = texts_.find(id);
  return found == texts_.end() ? nullptr : &found->second;
}

// Replaces each "%{digits}" with the text of that id. At most nine digits are accepted, so the
// number fits an int. Non-numeric or unknown markers stay as written: with id 12 holding
// "Bonjour", "Hi %{12} %{x}" becomes "Hi Bonjour %{x}". An unclosed "%{" stops the scan.
std::wstring CWindowManagerUI::ResolveText(std::wstring_view text) const {
  std::wstring resolved;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t open = text.find(L"%{", pos);
    const std::size_t close = open == std::wstring_view::npos ? open : text.find(L'}', open + 2);
    if (close == std::wstring_view::npos) break;
    const std::wstring_view digits = text.substr(open + 2, close - open - 2);
    const bool number = !digits.empty() && digits.size() <= 9 &&
                        std::all_of(digits.begin(), digits.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
    const std::wstring* found = number ? GetMultiLanguageString(ParseInteger(digits)) : nullptr;
    resolved.append(text.substr(pos, open - pos));
    if (found)
      resolved += *found;
    else
      resolved.append(text.substr(open, close + 1 - open));  // unknown: left as written
    pos = close + 1;
  }
  // Appends whatever follows the last marker, including an unclosed "%{".
  resolved.append(text.substr(std::min(pos, text.size())));
  return resolved;
}

}  // namespace SkinUI
