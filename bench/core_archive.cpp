// Listing the tags of a set of 30 SPC files packed in a 7z archive (and in a
// ZIP, for comparison) next to loading the same 30 files from a folder: the
// archive is to take at most three times as long. The archives are written
// here from the sample files, by libarchive's writer. With a warm page cache
// and a cold one: the folder load reads 512 bytes of each file, the archive
// must be unpacked whole (a member's xid6 chunk is at its end), but it is one
// file read from its start.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "archive_maker.h"
#include "intake/list_loader.h"
#include "measure.h"
#include "sample_folder.h"
#include "spc_image.h"
#include "tags/tag_list.h"
#include "text/codepage.h"

namespace quenda::bench {
namespace {

namespace fs = std::filesystem;

constexpr int kMembers = 30;

struct ArchiveSample {
  test::TempDir dir;
  fs::path folder, sevenZip, zip;
  std::vector<fs::path> files;
};

// A set as it is shared: its files in a folder of their own, and the same
// files in a 7z and a ZIP archive.
const ArchiveSample& Sample() {
  static const ArchiveSample* sample = [] {
    auto* s = new ArchiveSample;
    std::vector<test::ArchiveItem> items;
    for (int i = 0; i < kMembers; ++i) {
      const std::string name = "set/" + std::to_string(100 + i) + ".spc";
      const test::Bytes bytes = SampleFile(i);
      s->files.push_back(s->dir.Write(name, bytes));
      items.push_back(test::File(name, bytes));
    }
    s->folder = s->dir.path() / "set";
    s->sevenZip = s->dir.Write("set.7z", test::MakeArchive(test::ArchiveFormat::SevenZip, items));
    s->zip = s->dir.Write("set.zip", test::MakeArchive(test::ArchiveFormat::Zip, items));
    return s;
  }();
  return *sample;
}

void Load(benchmark::State& state, const fs::path& path, const std::vector<fs::path>& files) {
  CacheControl cache(state, files);
  const auto cp = CodePage::System();
  for (auto _ : state) {
    cache.BeforeIteration();
    TagList list;
    ListLoader(list, *cp).Load(path);
    if (list.size() != static_cast<std::size_t>(kMembers)) {
      state.SkipWithError("not every member was listed");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * kMembers);
}

void BM_ArchiveFolder(benchmark::State& state) {
  Load(state, Sample().folder, Sample().files);
}
BENCHMARK(BM_ArchiveFolder)->Arg(kWarm)->Arg(kCold)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Archive7z(benchmark::State& state) {
  Load(state, Sample().sevenZip, {Sample().sevenZip});
}
BENCHMARK(BM_Archive7z)->Arg(kWarm)->Arg(kCold)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ArchiveZip(benchmark::State& state) {
  Load(state, Sample().zip, {Sample().zip});
}
BENCHMARK(BM_ArchiveZip)->Arg(kWarm)->Arg(kCold)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace quenda::bench
