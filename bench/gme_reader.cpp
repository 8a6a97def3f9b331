// The peer as a whole process: quenda_bench_libgme DIR lists the SPC files
// below DIR as quenda_bench_floor does and reads the tags of each through
// libgme, one file after another, as BM_LoadLibgme does in process (open for
// information only, the first track's information, freed); then prints how
// many files it read.
#include <gme/gme.h>

#include <cstdio>

#include "spc_walk.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("Usage: quenda_bench_libgme DIR\n", stderr);
    return 2;
  }
  long files = 0;
  long titled = 0;  // kept, so the information is not optimised away
  const bool ok = quenda::bench::ForEachSpcFile(argv[1], [&](const std::string& path) {
    Music_Emu* emu = nullptr;
    if (const char* error = gme_open_file(path.c_str(), &emu, gme_info_only)) {
      std::fprintf(stderr, "quenda_bench_libgme: %s: %s\n", path.c_str(), error);
      return false;
    }
    gme_info_t* info = nullptr;
    if (gme_track_info(emu, &info, 0) == nullptr) {
      if (info->song[0] != '\0') ++titled;
      gme_free_info(info);
    }
    gme_delete(emu);
    ++files;
    return true;
  });
  if (!ok) {
    std::fprintf(stderr, "quenda_bench_libgme: cannot read every file below %s\n", argv[1]);
    return 1;
  }
  std::printf("%ld\n", files);
  return titled < 0 ? 1 : 0;
}
