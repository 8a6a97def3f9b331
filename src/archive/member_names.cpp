/*
 * Decides whether an archive member's name may become a relative path below a folder, and whether
 * a name has an archive extension. SafeMemberPath splits the name at '/' or '\', drops empty
 * parts, refuses the whole name when SafePart refuses any part, and joins the rest with '/'. Case
 * is compared through EqualsIgnoringCase, which folds only ASCII A to Z.
 */
#include "archive/member_names.h"

#include <initializer_list>

namespace quenda {

namespace {

// Only ASCII capitals are folded; any other character compares as it is.
char16_t Lower(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

bool EqualsIgnoringCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

// CON, PRN, AUX, NUL, COM0-9 and LPT0-9 name devices on Windows, also with
// an extension ("nul.spc").
bool IsWindowsDevice(std::u16string_view part) {
  // The stem runs up to the first dot, so "nul.tar.spc" gives "nul"; with no dot, find gives npos
  // and the whole part is kept.
  const std::u16string_view stem = part.substr(0, part.find(u'.'));
  for (std::u16string_view device : {u"con", u"prn", u"aux", u"nul"}) {
    if (EqualsIgnoringCase(stem, device)) return true;
  }
  if (stem.size() == 4 && (EqualsIgnoringCase(stem.substr(0, 3), u"com") ||
                           EqualsIgnoringCase(stem.substr(0, 3), u"lpt"))) {
    const char16_t d = stem[3];
    // Windows takes the superscript digits ¹ ² ³ as digits here too.
    return (d >= u'0' && d <= u'9') || d == u'\u00B9' || d == u'\u00B2' || d == u'\u00B3';
  }
  return false;
}

bool SafePart(std::u16string_view part) {
  if (part == u"." || part == u"..") return false;
  for (char16_t c : part) {
    if (c < 0x20 || c == 0x7F) return false;
    switch (c) {
      case u':':
      case u'<':
      case u'>':
      case u'"':
      case u'|':
      case u'?':
      case u'*':
        return false;
      default:
        break;
    }
  }
  // part is never empty here, since SafeMemberPath skips empty parts before calling this.
  if (part.back() == u'.' || part.back() == u' ') return false;
  return !IsWindowsDevice(part);
}

}  // namespace

std::optional<std::u16string> SafeMemberPath(std::u16string_view name) {
  if (name.empty() || name.front() == u'/' || name.front() == u'\\') return std::nullopt;
  std::u16string path;
  std::size_t start = 0;
  // The <= lets the part after the last separator be read; for "a//b\" the parts are "a", "", "b",
  // "", giving "a/b".
  while (start <= name.size()) {
    std::size_t end = name.find_first_of(u"/\\", start);
    if (end == std::u16string_view::npos) end = name.size();
    const std::u16string_view part = name.substr(start, end - start);
    start = end + 1;
    if (part.empty()) continue;
    if (!SafePart(part)) return std::nullopt;
    if (!path.empty()) path += u'/';
    path += part;
  }
  if (path.empty()) return std::nullopt;
  return path;
}

bool HasArchiveExtension(std::u16string_view name) {
  // The last dot counts, so "x.spc.zip" has an archive extension and "x.zip.spc" has none; ext
  // keeps its dot.
  const std::size_t dot = name.rfind(u'.');
  if (dot == std::u16string_view::npos) return false;
  const std::u16string_view ext = name.substr(dot);
  for (std::u16string_view known : {u".rsn", u".rar", u".7z", u".zip"}) {
    if (EqualsIgnoringCase(ext, known)) return true;
  }
  return false;
}

}  // namespace quenda
