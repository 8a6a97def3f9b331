#include <locale.h>

#include <initializer_list>

#include "platform/archive_locale.h"

namespace quenda {

namespace {

// Made once and kept: a locale object costs a look through the system's
// locale files.
locale_t Utf8Locale() {
  static const locale_t made = [] {
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
      if (const locale_t l = ::newlocale(LC_ALL_MASK, name, static_cast<locale_t>(0))) return l;
    }
    return static_cast<locale_t>(0);
  }();
  return made;
}

}  // namespace

ArchiveNameLocale::ArchiveNameLocale() {
  if (const locale_t utf8 = Utf8Locale()) previous_ = ::uselocale(utf8);
}

ArchiveNameLocale::~ArchiveNameLocale() {
  if (previous_) ::uselocale(static_cast<locale_t>(previous_));
}

}  // namespace quenda
