// Collation through the Windows locale functions.
#include "platform/collation.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <climits>
#include <string>

namespace quenda {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 is the native wide text");

struct Collator::Impl {
  // The locale's name as the functions take it; user true for the user's
  // locale (a null name).
  std::wstring name;
  bool user = false;

  LPCWSTR Name() const { return user ? LOCALE_NAME_USER_DEFAULT : name.c_str(); }
};

Collator::Collator(std::string_view locale) : impl_(std::make_unique<Impl>()) {
  if (locale.empty()) {
    impl_->user = true;
    return;
  }
  // Windows names locales "ja-JP"; "ja_JP" is the same locale.
  std::wstring name;
  for (const char c : locale) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) {
      name.clear();
      break;
    }
    name.push_back(c == '_' ? L'-' : static_cast<wchar_t>(byte));
  }
  // An unknown name: the invariant locale (an empty name), the default order.
  impl_->name = !name.empty() && IsValidLocaleName(name.c_str()) ? name : std::wstring();
}

Collator::~Collator() = default;
Collator::Collator(Collator&&) noexcept = default;
Collator& Collator::operator=(Collator&&) noexcept = default;

std::string Collator::SortKey(std::u16string_view text) const {
  std::string key;
  SortKey(text, key);
  return key;
}

void Collator::SortKey(std::u16string_view text, std::string& out) const {
  // The functions take no empty text; its key is the least of all.
  if (text.empty()) {
    out.clear();
    return;
  }
  if (!impl_ || text.size() > static_cast<std::size_t>(INT_MAX)) {
    CodeUnitKey(text, out);
    return;
  }
  const auto* units = reinterpret_cast<LPCWSTR>(text.data());
  const int length = static_cast<int>(text.size());
  // With LCMAP_SORTKEY the destination's size is in bytes.
  const int size =
      LCMapStringEx(impl_->Name(), LCMAP_SORTKEY, units, length, nullptr, 0, nullptr, nullptr, 0);
  if (size <= 0) {
    CodeUnitKey(text, out);
    return;
  }
  out.resize(static_cast<std::size_t>(size));
  const int written =
      LCMapStringEx(impl_->Name(), LCMAP_SORTKEY, units, length,
                    reinterpret_cast<LPWSTR>(out.data()), size, nullptr, nullptr, 0);
  if (written <= 0) {
    CodeUnitKey(text, out);
    return;
  }
  out.resize(static_cast<std::size_t>(written));
}

}  // namespace quenda
