// The floor of a whole tag-listing process: quenda_bench_floor DIR lists the
// SPC files below DIR and, one after another, opens each, reads 256 bytes at
// 0 and 256 after the sound image, and closes it; then prints how many
// files it read. quenda-cli list is timed against it as a process.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "spc_walk.h"

namespace {
// The end of the sound image, where an xid6 chunk begins.
constexpr off_t kImageEnd = 0x10200;
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("Usage: quenda_bench_floor DIR\n", stderr);
    return 2;
  }
  unsigned char head[256], tail[256];
  long files = 0;
  long bytes = 0;  // kept, so the reads are not optimised away
  const bool ok = quenda::bench::ForEachSpcFile(argv[1], [&](const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      std::fprintf(stderr, "quenda_bench_floor: cannot open %s\n", path.c_str());
      return false;
    }
    bytes += ::pread(fd, head, sizeof head, 0);
    bytes += ::pread(fd, tail, sizeof tail, kImageEnd);
    ::close(fd);
    ++files;
    return true;
  });
  if (!ok) {
    std::fprintf(stderr, "quenda_bench_floor: cannot read every file below %s\n", argv[1]);
    return 1;
  }
  std::printf("%ld\n", files);
  return bytes < 0 ? 1 : 0;
}
