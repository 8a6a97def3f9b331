#include "io/byte_source.h"

#include <algorithm>

namespace quenda {

std::size_t MemorySource::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) {
  if (offset >= bytes_.size()) return 0;
  const std::size_t n = std::min<std::size_t>(out.size(), bytes_.size() - offset);
  std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), n, out.begin());
  return n;
}

bool ReadWholeFile(const std::filesystem::path& path, std::string& out) {
  const std::unique_ptr<ByteSource> source = OpenFileSource(path);
  if (!source) return false;
  constexpr std::size_t kChunk = 1 << 16;
  out.clear();
  for (;;) {
    const std::size_t had = out.size();
    out.resize(had + kChunk);
    const std::size_t got =
        source->ReadAt(had, std::span(reinterpret_cast<std::uint8_t*>(out.data() + had), kChunk));
    out.resize(had + got);
    if (got < kChunk) return true;
  }
}

}  // namespace quenda
