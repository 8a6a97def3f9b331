// Conversions between UTF-8 and UTF-16 that never fail.
#pragma once

#include <string>
#include <string_view>

namespace quenda {

// Invalid UTF-8 becomes U+FFFD, one per bad byte.
std::u16string Utf8ToUtf16(std::string_view text);
// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace quenda
