// Collation through ICU.
#include <unicode/ucol.h>
#include <unicode/uloc.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/collation.h"

namespace quenda {

static_assert(sizeof(UChar) == sizeof(char16_t), "ICU's text is UTF-16");

namespace {

// ICU's name for the C and POSIX locales, whose collation is ASCII order.
constexpr char kPosixLocale[] = "en_US_POSIX";

}  // namespace

struct Collator::Impl {
  UCollator* collator = nullptr;

  ~Impl() {
    if (collator) ucol_close(collator);
  }
};

Collator::Collator(std::string_view locale) : impl_(std::make_unique<Impl>()) {
  std::string name(locale);
  if (name.empty()) {
    const char* user = uloc_getDefault();
    name = user && std::strncmp(user, kPosixLocale, sizeof kPosixLocale - 1) != 0 ? user : "";
  }
  // ucol_open takes "" as the root collation, the Unicode default order,
  // and falls back to it for a locale it has no data for.
  UErrorCode status = U_ZERO_ERROR;
  UCollator* collator = ucol_open(name.c_str(), &status);
  if (U_FAILURE(status)) {
    if (collator) ucol_close(collator);
    return;
  }
  impl_->collator = collator;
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
  if (!impl_ || !impl_->collator || text.size() > static_cast<std::size_t>(INT32_MAX)) {
    CodeUnitKey(text, out);
    return;
  }
  const auto* units = reinterpret_cast<const UChar*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  // Most keys fit in what the string holds already; the call says how much
  // a longer one needs.
  out.resize(std::max<std::size_t>(out.capacity(), 64));
  std::int32_t size =
      ucol_getSortKey(impl_->collator, units, length, reinterpret_cast<std::uint8_t*>(out.data()),
                      static_cast<std::int32_t>(out.size()));
  if (size > static_cast<std::int32_t>(out.size())) {
    out.resize(static_cast<std::size_t>(size));
    size = ucol_getSortKey(impl_->collator, units, length,
                           reinterpret_cast<std::uint8_t*>(out.data()), size);
  }
  if (size <= 0) {
    CodeUnitKey(text, out);
    return;
  }
  // Without the terminating zero byte: no key holds a zero before it.
  out.resize(static_cast<std::size_t>(size - 1));
}

}  // namespace quenda
