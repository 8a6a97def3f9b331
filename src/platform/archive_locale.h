// The locale archive names are converted in while an archive is read or
// written.
#pragma once

namespace quenda {

// While it lives, the calling thread converts multibyte texts as UTF-8, so
// that libarchive gives the names of 7z and RAR members (stored as Unicode)
// as UTF-8 whatever the program's locale: in the "C" locale it refuses every
// name that is not ASCII. The rest of the program keeps its locale. On
// Windows libarchive converts through the system's own functions and nothing
// changes.
class ArchiveNameLocale {
 public:
  ArchiveNameLocale();
  ~ArchiveNameLocale();
  ArchiveNameLocale(const ArchiveNameLocale&) = delete;
  ArchiveNameLocale& operator=(const ArchiveNameLocale&) = delete;

 private:
  void* previous_ = nullptr;
};

}  // namespace quenda
