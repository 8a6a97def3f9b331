#include "platform/path_text.h"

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

}  // namespace quenda
