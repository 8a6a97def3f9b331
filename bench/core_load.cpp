// Loading a folder of 20,000 SPC files through the open driver, next to the
// floor of the file operations a tag read cannot avoid and next to a peer
// library reading the same tags; with a warm page cache and with a cold one.
// The ratios between these, taken in one run, are what matters.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <gme/gme.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "intake/dir_scan.h"
#include "intake/list_loader.h"
#include "measure.h"
#include "platform/path_text.h"
#include "sample_folder.h"
#include "tags/id666.h"
#include "tags/row_texts.h"
#include "tags/tag_list.h"
#include "text/codepage.h"

namespace quenda::bench {
namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 20000;

struct Sample {
  fs::path folder;
  std::vector<fs::path> files;
};

const Sample& Files() {
  static const Sample sample = [] {
    Sample s;
    s.folder = SampleFolder(kFiles);
    s.files = SampleFiles(s.folder);
    return s;
  }();
  return sample;
}

// The floor: open each file, read its first 256 bytes and the 256 bytes
// after the image, close it; one file after another.
void BM_LoadFloor(benchmark::State& state) {
  const Sample& s = Files();
  CacheControl cache(state, s.files);
  std::uint8_t head[256], tail[256];
  CpuMeter cpu(state);
  for (auto _ : state) {
    cache.BeforeIteration();
    cpu.Start();
    for (const fs::path& p : s.files) {
      const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) {
        state.SkipWithError("cannot open a sample file");
        return;
      }
      benchmark::DoNotOptimize(::pread(fd, head, sizeof head, 0));
      benchmark::DoNotOptimize(::pread(fd, tail, sizeof tail, kImageSize));
      ::close(fd);
    }
    cpu.Stop();
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_LoadFloor)->Arg(kWarm)->Arg(kCold)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole load as the window and quenda-cli run it: the folder scan, the
// file-kind test, the tag read and the row texts of every file.
void BM_LoadDriver(benchmark::State& state) {
  const Sample& s = Files();
  CacheControl cache(state, s.files);
  const auto cp = CodePage::System();
  CpuMeter cpu(state);
  for (auto _ : state) {
    cache.BeforeIteration();
    cpu.Start();
    TagList list;
    ListLoader(list, *cp).Load(s.folder);
    cpu.Stop();
    if (list.size() != static_cast<std::size_t>(kFiles)) {
      state.SkipWithError("not every file was loaded");
      return;
    }
    state.PauseTiming();
    {
      TagList gone = std::move(list);  // freed outside the timing
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_LoadDriver)->Arg(kWarm)->Arg(kCold)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: the same tags through libgme, file by file, as a tag reader
// would use it (information only, no emulator).
void BM_LoadLibgme(benchmark::State& state) {
  const Sample& s = Files();
  CacheControl cache(state, s.files);
  CpuMeter cpu(state);
  for (auto _ : state) {
    cache.BeforeIteration();
    cpu.Start();
    for (const fs::path& p : s.files) {
      Music_Emu* emu = nullptr;
      if (gme_open_file(p.c_str(), &emu, gme_info_only) != nullptr) {
        state.SkipWithError("libgme cannot open a sample file");
        return;
      }
      gme_info_t* info = nullptr;
      if (gme_track_info(emu, &info, 0) == nullptr) {
        benchmark::DoNotOptimize(info->song);
        gme_free_info(info);
      }
      gme_delete(emu);
    }
    cpu.Stop();
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_LoadLibgme)->Arg(kWarm)->Arg(kCold)->Unit(benchmark::kMillisecond)->UseRealTime();

// Parts of the load, for finding where the time goes.
void BM_PartScan(benchmark::State& state) {
  const Sample& s = Files();
  for (auto _ : state) {
    std::vector<fs::path> list;
    cRecursiveDirScan().Scan(s.folder, "*.*", list);
    benchmark::DoNotOptimize(list.data());
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_PartScan)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PartRowTexts(benchmark::State& state) {
  const Sample& s = Files();
  const auto cp = CodePage::System();
  std::vector<cID666> records(s.files.size());
  for (std::size_t i = 0; i < s.files.size(); ++i) records[i].ReadTag(s.files[i]);
  for (auto _ : state) {
    for (std::size_t i = 0; i < records.size(); ++i)
      benchmark::DoNotOptimize(RecordToRow(records[i], *cp, s.files[i]));
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_PartRowTexts)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace quenda::bench
