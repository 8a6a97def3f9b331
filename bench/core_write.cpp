// Writing every row of a 5,000-row list back into its file, next to the floor
// of a safe rewrite: per file, read its 66,048 bytes, write them to a new file
// in the same folder, flush that to the disk and rename it over the original.
// The disk's flush time drifts a lot from minute to minute on a shared
// machine, so the ways of writing take turns on slices of 250 files and the
// ratios come from the same minutes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "intake/list_loader.h"
#include "platform/path_text.h"
#include "sample_folder.h"
#include "tags/id666.h"
#include "tags/row_texts.h"
#include "tags/tag_list.h"
#include "tags/write_back.h"
#include "text/codepage.h"

namespace quenda::bench {
namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 5000;
constexpr std::size_t kSlice = 250;

// The floor for one file, optionally with a flush of the folder after the
// rename (what makes the new name itself survive a crash).
bool FloorRewrite(const fs::path& p, std::vector<std::uint8_t>& bytes, bool syncFolder) {
  const int in = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  const ssize_t got = in < 0 ? -1 : ::pread(in, bytes.data(), bytes.size(), 0);
  if (in >= 0) ::close(in);
  const fs::path temp = p.parent_path() / ("." + p.filename().string() + ".floor.tmp");
  const int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  const bool ok = got == static_cast<ssize_t>(bytes.size()) && out >= 0 &&
                  ::write(out, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
                  ::fsync(out) == 0;
  if (out >= 0) ::close(out);
  if (!ok || ::rename(temp.c_str(), p.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  if (syncFolder) {
    const int dir = ::open(p.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

// Counters (ms for all 5,000 files, and ratios to the floor):
//   floor_ms         the floor
//   floor_sync_ms    the floor with a flush of the folder after every rename
//   write_all_ms     "write all" as the window and quenda-cli apply run it
//                    (WriteRows: the files replaced in groups)
//   row_by_row_ms    WriteRow for one row after another, each file and its
//                    folder flushed on its own (how "write all" was done)
void BM_RewriteSideBySide(benchmark::State& state) {
  const auto cp = CodePage::System();
  TagList list;
  ListLoader(list, *cp).Load(SampleFolder(kFiles));
  if (list.size() != static_cast<std::size_t>(kFiles)) {
    state.SkipWithError("not every file was loaded");
    return;
  }
  std::vector<fs::path> files;
  std::vector<RowToWrite> rows;
  for (std::size_t r = 0; r < list.size(); ++r) {
    rows.push_back({&list.row(r).texts});
    files.push_back(TextToPath(list.row(r).texts[kColFullPath]));
  }

  using Clock = std::chrono::steady_clock;
  double ms[4] = {};
  std::vector<std::uint8_t> bytes(kImageSize);
  for (auto _ : state) {
    for (std::size_t from = 0; from < files.size(); from += kSlice) {
      const std::size_t to = std::min(files.size(), from + kSlice);
      for (int turn = 0; turn < 4; ++turn) {
        // Each slice starts with another way, so none always follows the same.
        const int way = (turn + static_cast<int>(from / kSlice)) % 4;
        const Clock::time_point start = Clock::now();
        bool ok = true;
        if (way == 0 || way == 1) {
          for (std::size_t i = from; i < to && ok; ++i)
            ok = FloorRewrite(files[i], bytes, way == 1);
        } else if (way == 2) {
          for (const WriteResult& r : WriteRows(std::span(rows).subspan(from, to - from), *cp))
            ok = ok && r.written;
        } else {
          for (std::size_t i = from; i < to && ok; ++i) ok = WriteRow(*rows[i].texts, *cp);
        }
        ms[way] += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (!ok) {
          state.SkipWithError("a rewrite failed");
          return;
        }
      }
    }
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["floor_ms"] = ms[0] / n;
  state.counters["floor_sync_ms"] = ms[1] / n;
  state.counters["write_all_ms"] = ms[2] / n;
  state.counters["row_by_row_ms"] = ms[3] / n;
  state.counters["write_all_ratio"] = ms[2] / ms[0];
  state.counters["row_by_row_ratio"] = ms[3] / ms[0];
  state.counters["floor_sync_ratio"] = ms[1] / ms[0];
}
BENCHMARK(BM_RewriteSideBySide)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
}  // namespace quenda::bench
