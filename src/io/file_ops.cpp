#include "io/file_ops.h"

#include "io/byte_source.h"

namespace quenda {

bool FileOps::ReadPrefix(const std::filesystem::path& path, std::size_t limit,
                         std::vector<std::uint8_t>& out) {
  auto source = OpenFileSource(path);
  if (!source) return false;
  out.assign(limit, 0);
  out.resize(source->ReadAt(0, out));
  return true;
}

}  // namespace quenda
