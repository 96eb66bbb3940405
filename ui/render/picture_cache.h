// A window's table of decoded pictures.
//
// A picture is decoded on first use and kept; one that cannot be read or decoded is remembered
// as missing and not tried again. Owned by one window, used on that window's thread.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "ui/render/picture.h"
#include "ui/render/picture_descriptor.h"
#include "ui/skin/skin_source.h"

namespace SkinUI {

class PictureCache {
 public:
  // The picture the descriptor names, read from `source`; null when it cannot be had.
  std::shared_ptr<const Picture> Get(const PictureDescriptor& descriptor, const SkinSource& source);

  // Whether a load of this descriptor's picture was tried (successfully or not).
  bool WasLoaded(const PictureDescriptor& descriptor) const { return table_.count(descriptor.CacheKey()) != 0; }
  std::size_t size() const { return table_.size(); }
  // Keeps only the size and alpha flag of the descriptor's picture: its pixels live on elsewhere
  // (a window's bitmap), and a second decoded copy of a window-sized picture would cost megabytes.
  void DropPixels(const PictureDescriptor& descriptor);
  void Clear() { table_.clear(); }

 private:
  std::map<std::wstring, std::shared_ptr<const Picture>> table_;  // null: failed, remembered
};

}  // namespace SkinUI
