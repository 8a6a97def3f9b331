// The 8-bit code page of tag texts, tab-separated files and FRM files.
// Every conversion between those bytes and UTF-16 goes through one object
// of this class, handed to whoever needs it. A code page may be used from
// several threads at once.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace quenda {

class CodePage {
 public:
  virtual ~CodePage() = default;

  // The system's ANSI code page: on Windows the one the system uses; elsewhere
  // CP932, or the iconv name in the environment variable QUENDA_CODEPAGE.
  // Throws std::runtime_error when the code page is not available.
  static std::unique_ptr<CodePage> System();
  // A code page by its iconv name (Windows: "CP<number>"); nullptr when unknown.
  static std::unique_ptr<CodePage> Named(const std::string& name);

  // Bytes to UTF-16. An invalid or incomplete sequence gives one U+FFFD for
  // its lead byte and decoding goes on at the next byte.
  virtual std::u16string Decode(std::string_view bytes) const = 0;
  // UTF-16 to bytes. A character the code page cannot hold becomes "?";
  // an unpaired surrogate too.
  virtual std::string Encode(std::u16string_view text) const = 0;
  // Encode, keeping the longest prefix of whole characters that fits in
  // maxBytes (never half of a double-byte character).
  std::string EncodeCut(std::u16string_view text, std::size_t maxBytes) const;
  // Cuts 8-bit text to at most maxBytes on a character boundary.
  std::string Cut(std::string_view bytes, std::size_t maxBytes) const;
};

// Single bytes that Windows' code page 932 maps to characters of their own
// (0x80 and, in the private use area, 0xA0 and 0xFD to 0xFF). Neither glibc's
// table nor every Windows implementation carries them, so both builds add
// them: 932 reads and writes the same on every system.
// The character of such a byte, or 0.
char16_t Windows932ExtraUnit(unsigned char byte);
// The byte of such a character, or -1.
int Windows932ExtraByte(char16_t unit);

}  // namespace quenda
