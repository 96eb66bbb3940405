// A window's table of decoded pictures, and the process-wide table of shared named pictures.
//
// A picture is decoded on first use and kept; one that cannot be read or decoded is remembered
// as missing and not tried again. Pictures come from the skin source ("file"), the executable's
// resources ("res" of the type "restype", "BITMAP" when none is given), or are made of a colour.
// Named pictures (the description's "Image" elements) are loaded ahead under a name; a descriptor
// whose file or resource name is such a name gets that picture, the window's own before the
// shared ones. A PictureCache is owned by one window and used on its thread; the shared table is
// safe from any thread.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/types.h"
#include "ui/render/picture.h"
#include "ui/render/picture_descriptor.h"
#include "ui/skin/skin_source.h"

namespace SkinUI {

class PictureCache {
 public:
  // The picture the descriptor names, read from `source` or the resources of `instance` (null:
  // the executable); null when it cannot be had.
  std::shared_ptr<const Picture> Get(const PictureDescriptor& descriptor, const SkinSource& source,
                                     HINSTANCE instance = nullptr);
  // Loads the picture `from` names and keeps it under `name` (process-wide when `shared`). Answers
  // false, keeping nothing, when it cannot be had.
  bool AddNamed(const std::wstring& name, const PictureDescriptor& from, const SkinSource& source, HINSTANCE instance,
                bool shared);

  // The key of the table entry that serves the descriptor (a named picture's, else its own).
  std::wstring KeyOf(const PictureDescriptor& descriptor) const;
  // Whether a load of this descriptor's picture was tried (successfully or not).
  bool WasLoaded(const PictureDescriptor& descriptor) const { return table_.count(descriptor.CacheKey()) != 0; }
  std::size_t size() const { return table_.size(); }
  // Keeps only the size and alpha flag of the descriptor's picture: its pixels live on elsewhere
  // (a window's bitmap), and a second decoded copy of a window-sized picture would cost megabytes.
  // Shared pictures keep their pixels: other windows make bitmaps of them too.
  void DropPixels(const PictureDescriptor& descriptor);
  // Forgets the decoded pictures; named ones are loaded ahead and stay.
  void Clear() { table_.clear(); }

 private:
  // The named picture the descriptor refers to, with its key; null when none.
  std::shared_ptr<const Picture> FindNamed(const PictureDescriptor& descriptor, std::wstring* key) const;

  std::map<std::wstring, std::shared_ptr<const Picture>> table_;  // null: failed, remembered
  std::map<std::wstring, std::shared_ptr<const Picture>> named_;
};

}  // namespace SkinUI
