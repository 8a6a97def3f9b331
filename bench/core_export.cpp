// The exports and the import of a 50,000-row list, each written to or read
// from a real file (the target: under a second each).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "export/playlist_export.h"
#include "export/tab_export.h"
#include "intake/list_loader.h"
#include "intake/tab_import.h"
#include "platform/path_text.h"
#include "sample_folder.h"
#include "tags/row_texts.h"
#include "tags/tag_list.h"
#include "text/codepage.h"

namespace quenda::bench {
namespace {

namespace fs = std::filesystem;

constexpr int kRows = 50000;
// Shared by the three benchmarks: the system code page, the rows of the 50,000-file sample folder,
// and a temporary folder that the exports are written into.
struct Loaded {
  std::unique_ptr<CodePage> cp = CodePage::System();
  TagList list;
  test::TempDir out;
};

const Loaded& Rows() {
  // Built on the first call only, so the 50,000-file load happens once per process and outside any
  // timing.
  static const Loaded* loaded = [] {
    auto* l = new Loaded;
    ListLoader(l->list, *l->cp).Load(SampleFolder(kRows));
    return l;
  }();
  return *loaded;
}

// Each benchmark returns early on false, so no timing is taken over a list shorter or longer than
// kRows.
bool Complete(benchmark::State& state, const Loaded& l) {
  if (l.list.size() == static_cast<std::size_t>(kRows)) return true;
  state.SkipWithError("not every file was loaded");
  return false;
}

void BM_TabExport(benchmark::State& state) {
  const Loaded& l = Rows();
  if (!Complete(state, l)) return;
  const fs::path file = l.out.path() / "list.txt";
  for (auto _ : state) {
    // Every pass overwrites the same list.txt. A failed save marks the run as skipped, but the
    // loop still runs to its end.
    if (!SaveTabText(file, l.list, *l.cp)) state.SkipWithError("the export failed");
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_TabExport)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reading the export back over the 50,000 rows it came from.
void BM_TabImport(benchmark::State& state) {
  const Loaded& l = Rows();
  if (!Complete(state, l)) return;
  const fs::path file = l.out.path() / "import.txt";
  // Written once before the loop, so every pass reads a file holding exactly the 50,000 rows of
  // l.list.
  if (!SaveTabText(file, l.list, *l.cp)) state.SkipWithError("the export failed");
  for (auto _ : state) {
    state.PauseTiming();
    // The import reads into a fresh copy of the full list each pass, made while paused. The size
    // check below expects the import to keep the row count at 50,000.
    TagList rows = l.list;
    state.ResumeTiming();
    LoadTabTextFile(file, rows, *l.cp);
    state.PauseTiming();
    if (rows.size() != l.list.size()) state.SkipWithError("rows went missing");
    {
      TagList gone = std::move(rows);  // freed outside the timing
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_TabImport)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SplExport(benchmark::State& state) {
  const Loaded& l = Rows();
  if (!Complete(state, l)) return;
  const fs::path file = l.out.path() / "list.spl";
  for (auto _ : state) {
    // Unlike the tab export, the playlist save takes no code page.
    if (!SavePlaylist(file, l.list)) state.SkipWithError("the export failed");
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_SplExport)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace quenda::bench
