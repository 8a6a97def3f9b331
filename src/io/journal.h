// Writing a file's new content into the file itself, crash-safe. A file that
// a replacement by a new file would turn into another file (one with other
// names, an owner the writer may not give a new file, in a folder that
// takes no new file) is overwritten in place: first a journal holding the
// file's identity and its complete new content is flushed to the disk, then
// the file is overwritten and flushed, then the journal is removed. A
// journal left by a crash is completed by the next recovery, so that once
// recovered the file is wholly old or wholly new.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "io/byte_source.h"
#include "io/file_ops.h"

namespace quenda {

struct Journal {
  std::filesystem::path target;
  FileStamp identity;  // device and inode of the file the content is for
  std::vector<std::uint8_t> content;
};

// The bytes of a journal, ending with a checksum of all before it.
std::vector<std::uint8_t> JournalBytes(const Journal& journal);
// The journal these bytes hold; nullopt when they are cut short or damaged:
// a journal that never became whole was written before its file was
// touched.
std::optional<Journal> ParseJournal(std::span<const std::uint8_t> bytes);

// Writes content over the file at target, which must still be the file
// identity names, through a journal. False when it could not: the file is
// then untouched, or, when the overwrite itself failed, its journal stays
// for the next recovery.
bool WriteInPlace(const std::filesystem::path& target, const FileStamp& identity,
                  std::span<const std::uint8_t> content, FileOps& ops);

enum class Recovery : std::uint8_t {
  Completed,  // the file got the content its journal held
  Discarded,  // the journal was cut short, or its file is no longer there
  Failed,     // the file could not be written; the journal stays
};

struct RecoveredJournal {
  std::filesystem::path journal;
  std::filesystem::path target;  // empty for a journal cut short
  Recovery outcome;
};

// Completes or discards the journals in folder (ops.ListJournals), except
// those a writer still holds, and tells what became of each.
std::vector<RecoveredJournal> RecoverJournals(const std::filesystem::path& folder, FileOps& ops);

}  // namespace quenda
