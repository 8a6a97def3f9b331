/*
 * Turns each SPC member met by WalkArchive into a list row, building its texts from the member's
 * bytes as for a file and handing the row on at once.
 */
#include "archive/archive_rows.h"

#include <utility>

#include "platform/path_text.h"
#include "tags/row_texts.h"

namespace quenda {

std::u16string MemberPathText(const ArchiveMember& member) {
  // Always '/', whatever the platform's separator.
  return PathToText(member.archive) + u'/' + member.member;
}

ArchiveReport ListArchive(const std::filesystem::path& path, const CodePage& cp,
                          const std::function<void(ArchiveRow)>& take,
                          std::optional<FileStamp>* stamp, const ArchiveLimits& limits) {
  return WalkArchive(
      path, cp,
      [&](const FoundMember& found) {
        ArchiveRow row{{path, found.path, found.entry}, {}};
        const std::u16string full = MemberPathText(row.member);
        // found.bytes is valid only during this call, so the row is built before returning.
        MemorySource bytes(found.bytes);
        row.texts = BuildRow(TextToPath(full), bytes, cp);
        // As the text was made, whatever the system makes of the path.
        row.texts.Set(kColFullPath, full);
        take(std::move(row));
        // true keeps the walk going past each member.
        return true;
      },
      limits, stamp);
}

}  // namespace quenda
