// Replacing files without ever leaving a half-written one: the new bytes go
// to a temporary file beside the target, which is flushed and renamed over
// the target only when complete.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "io/file_ops.h"

namespace quenda {

// Replaces the content of the file at target (already resolved) with bytes,
// keeping the file what it is: a temporary file beside it, flushed, given
// the original's permission bits, owner, group, access control lists and
// extended attributes, renamed over it. Where such a new file cannot be
// the same file (the target has other names, an owner the writer may not
// give, a folder that takes no new file, attributes that cannot be
// copied), the content is written into the target itself through a journal
// (WriteInPlace). On failure the target is untouched and no temporary file
// is left (an in-place write whose overwrite failed leaves its journal for
// recovery).
bool ReplaceFile(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                 FileOps& ops);

// One file of ReplaceFiles: the target (already resolved) and its new bytes;
// replaced tells afterwards whether it was.
struct Replacement {
  std::filesystem::path target;
  std::vector<std::uint8_t> bytes;
  bool replaced = false;
};

// Replaces each file as ReplaceFile does, with the same result for each, but
// as a group: every temporary file is written and flushed before the first
// rename, and each folder is made durable once at the end. Flushing file
// after file waits for the disk each time; a group shares the waits. Every
// file is entirely old or entirely new at every instant (once recovered,
// for one written in place). The targets must be distinct.
void ReplaceFiles(std::span<Replacement> group, FileOps& ops);

// Writes bytes as the whole content of the file at path, which may exist or
// not, through a temporary file as above. A symbolic link is written through
// to the file it names (also one whose file does not exist yet). A replaced
// file keeps its permission bits; a new one gets those of a newly created
// file. False when the file could not be written: an existing file is then
// untouched and no temporary file is left. An existing target that is not a
// regular file, or that may not be written, is refused.
bool SaveFile(const std::filesystem::path& path, std::string_view bytes,
              FileOps& ops = SystemFileOps());

}  // namespace quenda
