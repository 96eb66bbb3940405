// MD5 digest (RFC 1321) of a byte string as 32 lowercase hexadecimal digits. Safe from any thread.
#pragma once

#include <string>
#include <string_view>

namespace HobraSdk {

std::string md5Hex(std::string_view bytes);

}  // namespace HobraSdk
