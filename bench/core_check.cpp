// The tag check of a folder of 20,000 SPC files next to loading the same
// folder: the check reads every file whole (the load reads its first and
// last bytes) and compares the rows of each folder and the sound images of
// all files, and must take at most twice as long as the load. With a warm
// page cache and with a cold one; the ratios, taken in one run, are what
// matters.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

#include "check/check.h"
#include "intake/list_loader.h"
#include "measure.h"
#include "sample_folder.h"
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

// The load the check is measured against: the folder's rows, as the window
// and quenda-cli load them.
void BM_CheckLoad(benchmark::State& state) {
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
BENCHMARK(BM_CheckLoad)->Arg(kWarm)->Arg(kCold)->Unit(benchmark::kMillisecond)->UseRealTime();

// The check of the rows that load gave, every file read again.
void BM_CheckList(benchmark::State& state) {
  const Sample& s = Files();
  const auto cp = CodePage::System();
  TagList list;
  ListLoader(list, *cp).Load(s.folder);
  if (list.size() != static_cast<std::size_t>(kFiles)) {
    state.SkipWithError("not every file was loaded");
    return;
  }
  CacheControl cache(state, s.files);
  CpuMeter cpu(state);
  std::size_t findings = 0;
  for (auto _ : state) {
    cache.BeforeIteration();
    cpu.Start();
    std::vector<Finding> found = CheckList(list, *cp);
    cpu.Stop();
    findings = found.size();
    state.PauseTiming();
    {
      std::vector<Finding> gone = std::move(found);  // freed outside the timing
    }
    state.ResumeTiming();
  }
  state.counters["findings"] = static_cast<double>(findings);
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_CheckList)->Arg(kWarm)->Arg(kCold)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace quenda::bench
