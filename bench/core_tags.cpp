// Reading and writing tags against the floor of the bare file operations
// they cannot avoid: the ratios are what matters, not the absolute times.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "io/byte_source.h"
#include "io/file_ops.h"
#include "spc_image.h"
#include "tags/id666.h"
#include "tags/row_texts.h"
#include "text/codepage.h"

namespace quenda {
namespace {

namespace fs = std::filesystem;

// Files tells its two folders apart by these counts. Any count other than kReadFiles shares the
// write slot.
constexpr int kReadFiles = 5000;
constexpr int kWriteFiles = 200;

// A realistic file: a text-layout tag and a chunk of a few items.
test::Bytes SampleFile(int i) {
  // Files differ only in the song title text and the value of the 0x12 item (i % 90), so reads see
  // near-identical tags.
  test::SpcImage img;
  img.Text(0x2E, "Song " + std::to_string(i), 32)
      .Text(0x4E, "Game title", 32)
      .Text(0x6E, "Dumper", 16)
      .Text(0x7E, "Comment", 32)
      .Text(0x9E, "05/11/2019", 11)
      .Text(0xA9, "180", 3)
      .Text(0xAC, "10000", 5)
      .Text(0xB1, "\x83\x65\x83\x58\x83\x67", 32)
      .Byte(0xD2, '1')
      .Xid6(test::Concat({test::Xid6Text(0x01, "Song title, longer in the chunk"),
                          test::Xid6Text(0x10, "Original soundtrack"), test::Xid6Data(0x11, 1),
                          test::Xid6Data(0x12, 0x0300 + (i % 90)), test::Xid6Int(0x30, 64000 * 75),
                          test::Xid6Int(0x33, 64000 * 10)}));
  return img.bytes;
}

// Sample folders, made once per run.
const std::vector<fs::path>& Files(int count) {
  // A single temporary folder holds both sets, in subfolders "read" and "write", for the rest of
  // the run.
  static test::TempDir dir;
  static std::vector<std::vector<fs::path>> made(2);
  auto& files = made[count == kReadFiles ? 0 : 1];
  // The files are written on the first call for a count only. Later calls return the same paths.
  if (files.empty()) {
    const std::string sub = count == kReadFiles ? "read" : "write";
    for (int i = 0; i < count; ++i)
      files.push_back(
          dir.Write(fs::path(sub) / ("song" + std::to_string(i) + ".spc"), SampleFile(i)));
  }
  return files;
}

void BM_ReadFloor(benchmark::State& state) {
  const auto& files = Files(kReadFiles);
  std::uint8_t head[256], tail[256];
  for (auto _ : state) {
    for (const fs::path& p : files) {
      // Each file is opened through the same file source the tag reader can use, and the two
      // 256-byte reads at 0 and at kImageSize are kept from being optimised away.
      auto src = OpenFileSource(p);
      src->ReadAt(0, head);
      src->ReadAt(kImageSize, tail);
      benchmark::DoNotOptimize(head);
      benchmark::DoNotOptimize(tail);
    }
  }
  state.SetItemsProcessed(state.iterations() * kReadFiles);
}
BENCHMARK(BM_ReadFloor)->Unit(benchmark::kMillisecond);

void BM_ReadTags(benchmark::State& state) {
  const auto& files = Files(kReadFiles);
  // One record is reused for every file, so each ReadTag overwrites what the last file left.
  cID666 rec;
  for (auto _ : state) {
    for (const fs::path& p : files) {
      rec.ReadTag(p);
      benchmark::DoNotOptimize(rec);
    }
  }
  state.SetItemsProcessed(state.iterations() * kReadFiles);
}
BENCHMARK(BM_ReadTags)->Unit(benchmark::kMillisecond);

// What a folder load does per file: read the tags and make the row texts.
void BM_BuildRows(benchmark::State& state) {
  const auto& files = Files(kReadFiles);
  const auto cp = CodePage::System();
  for (auto _ : state) {
    // BuildRow both reads the tags from the path and makes the row texts.
    for (const fs::path& p : files) benchmark::DoNotOptimize(BuildRow(p, *cp));
  }
  state.SetItemsProcessed(state.iterations() * kReadFiles);
}
BENCHMARK(BM_BuildRows)->Unit(benchmark::kMillisecond);

void BM_WriteFloor(benchmark::State& state) {
  const auto& files = Files(kWriteFiles);
  FileOps& ops = SystemFileOps();
  std::vector<std::uint8_t> bytes;
  for (auto _ : state) {
    for (const fs::path& p : files) {
      // The floor of a tag write: the first kImageSize bytes are copied to a temporary file beside
      // the original, flushed and closed, then renamed over it.
      ops.ReadPrefix(p, kImageSize, bytes, nullptr);
      auto temp = ops.CreateTempBeside(p);
      temp->Write(bytes);
      temp->FlushAndClose();
      // The path is copied before reset destroys the temporary, and the rename runs only once it
      // is released.
      const fs::path tempPath = temp->path();
      temp.reset();
      ops.Rename(tempPath, p);
    }
  }
  state.SetItemsProcessed(state.iterations() * kWriteFiles);
}
BENCHMARK(BM_WriteFloor)->Unit(benchmark::kMillisecond);

void BM_WriteTags(benchmark::State& state) {
  const auto& files = Files(kWriteFiles);
  cID666 rec;
  // The same record is written into every file on every pass, so the 200 files are rewritten again
  // and again.
  rec.id666_exists = true;
  rec.id666_tagformat = 0;
  std::strcpy(rec.id666_songtitle, "Song");
  rec.id666_songtime = 180;
  rec.xid6_exists = true;
  std::strcpy(rec.xid6_songtitle, "Song title, longer in the chunk");
  // Matches the title above: "Song title, longer in the chunk" is 31 characters.
  rec.xid6_songtitle_len = 31;
  rec.xid6_fade_len = 64000 * 10;
  for (auto _ : state) {
    for (const fs::path& p : files) benchmark::DoNotOptimize(rec.WriteTag(p));
  }
  state.SetItemsProcessed(state.iterations() * kWriteFiles);
}
BENCHMARK(BM_WriteTags)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quenda
