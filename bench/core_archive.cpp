// Listing the tags of a set of 30 SPC files packed in a 7z archive (and in a
// ZIP, for comparison) next to loading the same 30 files from a folder: the
// archive is to take at most three times as long. The archives are written
// here by libarchive's writer: the 7z solid and LZMA-packed, as sets are
// shared. With a warm page cache and a cold one: the folder load reads 512
// bytes of each file, the archive must be unpacked whole (a member's xid6
// chunk is at its end), but it is one file read from its start. The floor
// is libarchive unpacking the same archive and throwing the bytes away:
// what no reader through it can go below.
#include <archive.h>
#include <archive_entry.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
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

// The sample file of number i with a sound image that packs as those of a
// real set do (the sample's own image is a pattern any packer shrinks to
// nothing, which would flatter the unpacking): the game's driver code and
// most of its instruments shared by every song, each song's own
// instruments, sequence and echo residue as good as random, the rest silent.
// A set of 30 packs to about a quarter of its size (520 of 1980 KiB).
test::Bytes SetFile(int i) {
  test::Bytes bytes = SampleFile(i);
  std::uint32_t state = 0;
  const auto random = [&state] {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<std::uint8_t>(state >> 24);
  };
  const auto fill = [&](std::size_t from, std::size_t count, std::uint32_t seed) {
    state = seed | 1u;
    for (std::size_t k = 0; k < count; ++k) bytes[from + k] = random();
  };
  constexpr std::size_t kRam = 0x100;
  std::fill(bytes.begin() + kRam, bytes.begin() + kRam + 0x10000, 0);
  fill(kRam + 0x0200, 0x1800, 0xC0DE);  // driver code
  // 12 of the game's 20 instruments of 2 KiB, chosen by the song.
  for (std::size_t k = 0; k < 12; ++k) {
    const std::uint32_t instrument = (static_cast<std::uint32_t>(i) * 7 + k * 3) % 20;
    fill(kRam + 0x1A00 + k * 0x800, 0x800, 0x5A000 + instrument);
  }
  const auto own = static_cast<std::uint32_t>(i + 1) << 8;
  fill(kRam + 0x7A00, 0x2000, own + 1);  // the song's own instruments
  fill(kRam + 0x9A00, 0x1000, own + 2);  // its sequence
  fill(kRam + 0xAA00, 0x2000, own + 3);  // echo residue
  fill(kRam + 0x10000, 0x80, own + 4);   // DSP registers
  return bytes;
}

// A set as it is shared: its files in a folder of their own, and the same
// files in a 7z and a ZIP archive.
const ArchiveSample& Sample() {
  static const ArchiveSample* sample = [] {
    auto* s = new ArchiveSample;
    std::vector<test::ArchiveItem> items;
    for (int i = 0; i < kMembers; ++i) {
      const std::string name = "set/" + std::to_string(100 + i) + ".spc";
      const test::Bytes bytes = SetFile(i);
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
  if (fs::is_regular_file(path))
    state.counters["packed_kib"] = static_cast<double>(fs::file_size(path)) / 1024;
}

void BM_ArchiveFolder(benchmark::State& state) {
  Load(state, Sample().folder, Sample().files);
}
BENCHMARK(BM_ArchiveFolder)->Arg(kWarm)->Arg(kCold)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Archive7z(benchmark::State& state) {
  Load(state, Sample().sevenZip, {Sample().sevenZip});
}
BENCHMARK(BM_Archive7z)->Arg(kWarm)->Arg(kCold)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: libarchive unpacks every member of the same archive and the
// bytes are thrown away (its CRC check included, as in any read of the
// data), read as the walk reads it: the one format, 64 KiB at a time.
void Unpack(benchmark::State& state, const fs::path& path, int (*support)(archive*)) {
  const std::vector<fs::path> files = {path};
  CacheControl cache(state, files);
  for (auto _ : state) {
    cache.BeforeIteration();
    archive* a = archive_read_new();
    support(a);
    int members = 0;
    archive_entry* entry = nullptr;
    bool ok = archive_read_open_filename(a, path.c_str(), std::size_t{64} << 10) == ARCHIVE_OK;
    while (ok && archive_read_next_header(a, &entry) == ARCHIVE_OK) {
      const void* block = nullptr;
      size_t size = 0;
      la_int64_t offset = 0;
      int status;
      while ((status = archive_read_data_block(a, &block, &size, &offset)) == ARCHIVE_OK)
        benchmark::DoNotOptimize(block);
      ok = status == ARCHIVE_EOF;
      ++members;
    }
    archive_read_free(a);
    if (!ok || members != kMembers) {
      state.SkipWithError("the archive was not unpacked whole");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * kMembers);
}

void BM_Archive7zFloor(benchmark::State& state) {
  Unpack(state, Sample().sevenZip, archive_read_support_format_7zip);
}
BENCHMARK(BM_Archive7zFloor)->Arg(kWarm)->Arg(kCold)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ArchiveZip(benchmark::State& state) {
  Load(state, Sample().zip, {Sample().zip});
}
BENCHMARK(BM_ArchiveZip)->Arg(kWarm)->Arg(kCold)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ArchiveZipFloor(benchmark::State& state) {
  Unpack(state, Sample().zip, archive_read_support_format_zip_streamable);
}
BENCHMARK(BM_ArchiveZipFloor)->Arg(kWarm)->Arg(kCold)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace quenda::bench
