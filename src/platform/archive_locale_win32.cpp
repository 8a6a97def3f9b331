#include "platform/archive_locale.h"

namespace quenda {

// libarchive converts names through the system's wide-character functions.
ArchiveNameLocale::ArchiveNameLocale() = default;
ArchiveNameLocale::~ArchiveNameLocale() = default;

}  // namespace quenda
