#include "io/byte_source.h"

#include <algorithm>
#include <vector>

namespace quenda {

std::size_t MemorySource::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) {
  if (offset >= bytes_.size()) return 0;
  const std::size_t n = std::min<std::size_t>(out.size(), bytes_.size() - offset);
  std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), n, out.begin());
  return n;
}

WholeFile ReadWholeFile(const std::filesystem::path& path, std::string& out,
                        std::uint64_t maxBytes) {
  out.clear();
  const std::unique_ptr<ByteSource> source = OpenFileSource(path);
  if (!source) return WholeFile::CannotOpen;
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (!ec && size > maxBytes) return WholeFile::TooLarge;
  // Room for the whole file at once: a string that grows by doubling would
  // hold up to twice the file for a moment.
  if (!ec) out.reserve(static_cast<std::size_t>(size));

  constexpr std::size_t kChunk = 1 << 16;
  std::vector<std::uint8_t> chunk(kChunk);
  for (;;) {
    const std::size_t got = source->ReadAt(out.size(), chunk);
    if (out.size() + got > maxBytes) {
      std::string().swap(out);
      return WholeFile::TooLarge;
    }
    out.append(reinterpret_cast<const char*>(chunk.data()), got);
    if (got < kChunk) return WholeFile::Read;
  }
}

}  // namespace quenda
