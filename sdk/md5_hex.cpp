#include "sdk/md5_hex.h"

#include <glib.h>

#include <memory>
#include <stdexcept>

namespace HobraSdk {

// GLib's checksums: GLib is in the process for the text drawing anyway, while a cryptography
// library linked for this one digest would be loaded and relocated before the first window.
std::string md5Hex(std::string_view bytes) {
  std::unique_ptr<gchar, decltype(&g_free)> hex(
      g_compute_checksum_for_data(G_CHECKSUM_MD5, reinterpret_cast<const guchar*>(bytes.data()), bytes.size()),
      &g_free);
  if (!hex) throw std::runtime_error("MD5 digest failed");
  return hex.get();  // lowercase hexadecimal digits
}

}  // namespace HobraSdk
