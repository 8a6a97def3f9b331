/*
 * Builds file names that both Windows and POSIX can hold. It replaces forbidden units and unpaired
 * surrogates, trailing dots and spaces, and pads Windows device names. It also splits a name at
 * its last dot and counts its UTF-8 length. Surrogate pairs are recognised with IsPairAt and
 * IsSurrogate from the UTF helpers and are always kept whole.
 */
#include "naming/file_names.h"

#include <array>

#include "text/utf.h"

namespace quenda {

namespace {

constexpr std::u16string_view kForbidden = u"/\\:*?\"<>|";

bool Forbidden(char16_t c) {
  // Everything below 0x20 counts as a control character and is forbidden.
  return c < 0x20 || kForbidden.find(c) != std::u16string_view::npos;
}

constexpr char16_t FoldAscii(char16_t c) {
  // Only a to z are folded, which is enough to compare against the ASCII device names; every other
  // unit is unchanged.
  return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

bool SameFolded(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

// Windows opens a device for these names, whatever extension follows.
bool IsDeviceName(std::u16string_view base) {
  while (!base.empty() && base.back() == u' ') base.remove_suffix(1);
  // Trailing spaces are already gone here, so "CON  " matches just as "con" does.
  for (std::u16string_view device : {u"CON", u"PRN", u"AUX", u"NUL"}) {
    if (SameFolded(base, device)) return true;
  }
  // COM and LPT count only when followed by exactly one more unit, a digit or a superscript 1, 2
  // or 3.
  if (base.size() != 4) return false;
  const std::u16string_view prefix = base.substr(0, 3);
  if (!SameFolded(prefix, u"COM") && !SameFolded(prefix, u"LPT")) return false;
  const char16_t n = base[3];
  return (n >= u'0' && n <= u'9') || n == u'¹' || n == u'²' || n == u'³';
}

}  // namespace

FileNameParts SplitFileName(std::u16string_view name) {
  const std::size_t dot = name.rfind(u'.');
  // "a.b.c" splits into "a.b" and ".c"; ".spc" and "readme" are stems alone.
  if (dot == std::u16string_view::npos || dot == 0) return {name, {}};
  return {name.substr(0, dot), name.substr(dot)};
}

bool IsValidReplacement(char16_t c) {
  return !Forbidden(c) && !IsSurrogate(c) && c != u'.' && c != u' ';
}

std::u16string PortableFileName(std::u16string_view stem, std::u16string_view extension,
                                char16_t replacement) {
  std::u16string name;
  name.reserve(stem.size() + extension.size() + 1);
  for (std::size_t i = 0; i < stem.size(); ++i) {
    if (IsPairAt(stem, i)) {
      // A valid pair is copied whole, so the surrogate test below only ever meets unpaired halves.
      name += stem.substr(i, 2);
      ++i;
    } else {
      name += Forbidden(stem[i]) || IsSurrogate(stem[i]) ? replacement : stem[i];
    }
  }
  name += extension;
  // Runs from the end and replaces each dot or space until another character appears; this also
  // applies to the extension's end. For example, "a. ." with '_' becomes "a___".
  for (auto end = name.rbegin(); end != name.rend() && (*end == u'.' || *end == u' '); ++end)
    *end = replacement;
  // The first dot is used, not the last, because Windows reads the device name before any
  // extension: "con.tar.gz" becomes "con_.tar.gz".
  const std::size_t dot = name.find(u'.');
  const std::size_t baseEnd = dot == std::u16string::npos ? name.size() : dot;
  if (IsDeviceName(std::u16string_view(name).substr(0, baseEnd)))
    name.insert(name.begin() + static_cast<std::ptrdiff_t>(baseEnd), replacement);
  return name;
}

std::size_t Utf8Length(std::u16string_view name) {
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char16_t c = name[i];
    if (IsPairAt(name, i)) {
      // A valid surrogate pair encodes a code point above U+FFFF, which takes four UTF-8 bytes.
      bytes += 4;
      ++i;
    } else {
      // An unpaired surrogate is at least 0x800 and so falls into the three-byte case.
      bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
    }
  }
  return bytes;
}

}  // namespace quenda
