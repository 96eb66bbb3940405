// A font of a window's font table, as a description says it ("Font" element).
//
// The native font object is made from this description by the drawing layer: the platform's
// default GUI font with the face name replaced, height minus `size`, weight raised by 700 when
// bold. A value type.
#pragma once

#include <string>

namespace SkinUI {

inline constexpr std::size_t kMaxFontFaceLength = 31;
inline constexpr int kDefaultFontSize = 12;

struct TFontInfo {
  std::wstring sFontName;        // at most 31 characters; "" is the platform's default face
  int iSize = kDefaultFontSize;  // character height in pixels
  bool bBold = false;
  bool bUnderline = false;
  bool bItalic = false;

  bool operator==(const TFontInfo&) const = default;
};

}  // namespace SkinUI
