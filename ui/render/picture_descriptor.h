// A picture descriptor: which picture a control draws, and how.
//
// Either a bare entry name (the whole value, "group.png") or key='value' pairs separated by
// single spaces: file, res, restype, color, dest, source, corner (or scale9), mask, fade, hole,
// xtiled, ytiled, hsl. Unknown keys are ignored. A value type; safe to copy between threads.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/types.h"

namespace SkinUI {

struct PictureDescriptor {
  std::wstring file;  // package entry (or file) name
  std::wstring res;   // executable resource name, with `resType`
  std::wstring resType;
  std::optional<DWORD> color;  // a plain ARGB colour instead of a picture
  std::optional<RECT> dest;    // relative to the control's top-left corner; absent: the whole control
  std::optional<RECT> source;  // part of the picture; absent: the whole picture
  RECT corner{};               // borders kept unscaled
  DWORD mask = 0;              // colour made transparent, when `hasMask`
  bool hasMask = false;
  BYTE fade = 255;
  bool hole = false;
  bool xTiled = false;
  bool yTiled = false;
  bool hsl = false;

  // Parses the attribute value.
  static PictureDescriptor Parse(std::wstring_view value);
  // The key identifying the decoded picture in a cache: where it comes from and its mask.
  std::wstring CacheKey() const;
  bool empty() const { return file.empty() && res.empty() && !color; }
};

}  // namespace SkinUI
