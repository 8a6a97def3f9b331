/*
 * On Windows, paths are already UTF-16, so text and paths convert unit for unit, unpaired
 * surrogates included. FileNameText takes what follows the last backslash or slash.
 * PathFromWindowsText accepts any text as it stands.
 */
#include "platform/path_text.h"

#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

namespace quenda {

namespace fs = std::filesystem;

// wchar_t is a UTF-16 unit here, so names go both ways unchanged, unpaired
// surrogates included.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

std::u16string PathToText(const fs::path& path) {
  const std::wstring& native = path.native();
  return std::u16string(native.begin(), native.end());
}

fs::path TextToPath(std::u16string_view text) {
  return fs::path(std::wstring(text.begin(), text.end()));
}

std::u16string FileNameText(const fs::path& path) {
  const std::wstring& native = path.native();
  const std::size_t delimiter = native.find_last_of(L"\\/");
  const std::size_t start = delimiter == std::wstring::npos ? 0 : delimiter + 1;
  return std::u16string(native.begin() + static_cast<std::ptrdiff_t>(start), native.end());
}

bool SameNameHere(const fs::path& a, const fs::path& b) {
  const std::wstring& x = a.native();
  const std::wstring& y = b.native();
  // Compares ordinally with case ignored and no locale rules, so "A.MP3" matches "a.mp3", but
  // names that differ in more than letter case do not match.
  return CompareStringOrdinal(x.data(), static_cast<int>(x.size()), y.data(),
                              static_cast<int>(y.size()), TRUE) == CSTR_EQUAL;
}

std::optional<fs::path> PathFromWindowsText(std::u16string_view text) {
  return TextToPath(text);
}

}  // namespace quenda
