// File names that both Windows and POSIX systems can hold, so that a set
// renamed on one system copies to the other as it is.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quenda {

// The longest file name, in UTF-8 bytes (POSIX file systems count bytes;
// Windows counts UTF-16 units, never more than the UTF-8 bytes).
inline constexpr std::size_t kMaxFileNameBytes = 255;

// A file name's stem and extension: the extension runs from the last "."
// to the end, the dot included, unless the dot is the name's first
// character (".spc" is a stem alone).
struct FileNameParts {
  std::u16string_view stem;
  std::u16string_view extension;
};
FileNameParts SplitFileName(std::u16string_view name);

// Whether c can take the place of the characters a name cannot hold: a
// character every file name can hold anywhere in it (not "." or a space,
// which Windows drops at a name's end).
bool IsValidReplacement(char16_t c);

// stem + extension made a name that Windows and POSIX systems can hold:
//   - in stem, "/ \ : * ? \" < > |", the control characters (U+0000 to
//     U+001F) and any unpaired surrogate become replacement;
//   - dots and spaces at the name's end become replacement (Windows drops
//     them);
//   - a name whose part before its first "." is, trailing spaces aside, a
//     device name of Windows in any letter case (CON, PRN, AUX, NUL, COM0-9,
//     LPT0-9, and COM and LPT with a superscript 1, 2 or 3) takes
//     replacement after that part: "con.spc" becomes "con_.spc".
// The extension, taken from an existing name, is kept as it is.
// replacement must be IsValidReplacement.
std::u16string PortableFileName(std::u16string_view stem, std::u16string_view extension,
                                char16_t replacement);

// The bytes name takes in UTF-8, an unpaired surrogate counted as three.
std::size_t Utf8Length(std::u16string_view name);

}  // namespace quenda
