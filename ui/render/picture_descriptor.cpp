/*
 * Turns a picture attribute value into a PictureDescriptor and derives the key under which caches
 * store its decoded picture. Parse runs ForEachPair over the text and assigns each recognised key.
 * When no key='value' pair is found, the whole text becomes the file name. CacheKey depends only
 * on the picture's origin and its mask, so descriptors that differ only in drawing options share
 * one cache entry.
 */
#include "ui/render/picture_descriptor.h"

#include <algorithm>

#include "ui/markup/attribute_values.h"

namespace SkinUI {
namespace {

// Splits "key='value' key2='value2'" into pairs. Answers false when the text has no such pair,
// which makes the whole text a bare name.
template <typename Visit>
bool ForEachPair(std::wstring_view text, Visit visit) {
  bool any = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && text[pos] == L' ') ++pos;
    // A pair needs =' after its key. Once no further =' is found the scan stops, so trailing text
    // that is not a pair is dropped, and text with none at all makes ForEachPair answer false.
    const std::size_t equals = text.find(L"='", pos);
    if (equals == std::wstring_view::npos) break;
    const std::size_t close = text.find(L'\'', equals + 2);
    // A missing closing quote takes the value to the end of the text; pos then passes size() and
    // the loop ends.
    const std::size_t end = close == std::wstring_view::npos ? text.size() : close;
    visit(text.substr(pos, equals - pos), text.substr(equals + 2, end - equals - 2));
    any = true;
    pos = end + 1;
  }
  return any;
}

}  // namespace

PictureDescriptor PictureDescriptor::Parse(std::wstring_view value) {
  PictureDescriptor d;
  const bool pairs = ForEachPair(value, [&d](std::wstring_view key, std::wstring_view v) {
    if (key == L"file")
      d.file = v;
    else if (key == L"res")
      d.res = v;
    else if (key == L"restype")
      d.resType = v;
    else if (key == L"color")
      d.color = ParseColor(v);
    else if (key == L"dest")
      d.dest = ParseRect(v);
    else if (key == L"source")
      d.source = ParseRect(v);
    else if (key == L"corner" || key == L"scale9")
      d.corner = ParseRect(v);
    else if (key == L"mask") {
      d.mask = ParseColor(v);
      d.hasMask = true;
    } else if (key == L"fade")
      d.fade = static_cast<BYTE>(std::clamp<LONG>(ParseInteger(v), 0, 255));
    else if (key == L"hole")
      d.hole = ParseBool(v);
    else if (key == L"xtiled")
      d.xTiled = ParseBool(v);
    else if (key == L"ytiled")
      d.yTiled = ParseBool(v);
    else if (key == L"hsl")
      d.hsl = ParseBool(v);
  });
  if (!pairs) d.file = value;
  return d;
}

std::wstring PictureDescriptor::CacheKey() const {
  std::wstring key;
  // A colour wins over a resource, and a resource over a file; e.g. res='5' restype='PNG' gives
  // "res:PNG:5".
  if (color)
    key = L"color:" + std::to_wstring(*color);
  else if (!res.empty())
    key = L"res:" + resType + L":" + res;
  else
    key = L"file:" + file;
  if (hasMask) key += L"|mask:" + std::to_wstring(mask);
  return key;
}

}  // namespace SkinUI
