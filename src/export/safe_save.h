// Saving an export file without ever leaving a half-written one.
#pragma once

#include <filesystem>
#include <string_view>

#include "tags/byte_io.h"

namespace quenda {

// Writes bytes as the whole content of the file at path, which may exist or
// not. The bytes go to a temporary file beside the target, which is flushed
// and renamed over the target only when complete. A symbolic link is written
// through to the file it names (also one whose file does not exist yet). A
// replaced file keeps its permission bits; a new one gets those of a newly
// created file. False when the file could not be written: an existing file
// is then untouched and no temporary file is left. An existing target that
// is not a regular file, or that may not be written, is refused.
bool SaveFile(const std::filesystem::path& path, std::string_view bytes,
              FileOps& ops = SystemFileOps());

}  // namespace quenda
