// Extracting the SPC members that rows were read from into files of their
// own, which can then be written like any other.
#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "archive/archive_walk.h"
#include "io/file_ops.h"
#include "tags/tag_list.h"
#include "text/codepage.h"

namespace quenda {

// Why a member was not extracted.
enum class ExtractFailure : std::uint8_t {
  None,
  NotInArchive,   // (ExtractListRows) the row was not read from an archive
  CannotRead,     // the archive cannot be opened or read up to the member
  MemberMissing,  // the archive holds no such SPC member (any more)
  UnsafeName,     // the member's or the archive's name cannot be a path below the folder
  FolderFailed,   // a folder could not be made, or is a link or no folder
  NameTaken,      // something has the file's name already; it is left alone
  CannotWrite,    // the file could not be written (a full disk ...)
};

struct Extracted {
  std::filesystem::path file;  // the new file; empty when not extracted
  ExtractFailure failure = ExtractFailure::None;
  std::u16string error;  // Japanese, naming the member; empty when extracted
};

// Why, as the window tells it (Japanese); empty for None.
std::u16string_view ExtractFailureText(ExtractFailure failure);

// The folder below destination that the members of archive go into: the
// archive's file name without its extension ("set.rsn" gives "set").
std::filesystem::path ExtractFolder(const std::filesystem::path& destination,
                                    const std::filesystem::path& archive);

// Extracts each member into ExtractFolder(destination, its archive), at its
// path inside the archive (folders made as needed). Each archive is read
// once, members found by their entry and path (as ListArchive gave them,
// the same code page for names). A member's file is written under a
// temporary name beside it, flushed, and only then given its name, by a
// rename that never replaces: a name taken is a failure and whatever has
// it stays as it was; a failure leaves no file behind. Every name is
// checked before anything is written, and no link on the way down from
// destination is followed. One result per member, in order; a failure does
// not stop the others. destination must exist.
std::vector<Extracted> ExtractMembers(std::span<const ArchiveMember> members,
                                      const std::filesystem::path& destination,
                                      const CodePage& namesCp, FileOps& ops = SystemFileOps(),
                                      const ArchiveLimits& limits = {});

// For the window and quenda-cli: extracts the members of the given rows
// (ExtractMembers) and gives each row extracted its new file
// (TagList::MoveOutOfArchive): it is writable then, and keeps its edits. A
// row not read from an archive fails with NotInArchive. One result per
// row, in order.
std::vector<Extracted> ExtractListRows(TagList& list, std::span<const std::size_t> rows,
                                       const std::filesystem::path& destination, const CodePage& cp,
                                       FileOps& ops = SystemFileOps());

}  // namespace quenda
