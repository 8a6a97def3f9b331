// Sorting and finding over a list of 50,000 rows with tags as they come in
// practice (the sample folders' files, read from memory): each sort must
// leave the window responsive, well under 200 ms.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core_support.h"
#include "io/byte_source.h"
#include "sample_folder.h"
#include "tags/find.h"
#include "tags/row_texts.h"
#include "tags/sort.h"
#include "tags/tag_list.h"

namespace quenda {
namespace {

constexpr int kRows = 50000;

// The rows of the 50,000-file sample folder, made once per run.
TagList& Rows() {
  static TagList list = [] {
    TagList made;
    made.Reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
      const test::Bytes bytes = bench::SampleFile(i);
      MemorySource source(bytes);
      const std::string path =
          "/music/set" + std::to_string(i / 500) + "/track" + std::to_string(i % 500) + ".spc";
      made.AppendRead(BuildRow(path, source, test::Cp932()), std::nullopt);
    }
    return made;
  }();
  return list;
}

// What the sort command does: the order, then the rows put in it as a step.
// The step is undone outside the timing, so every pass sorts the same rows.
void BM_SortRows(benchmark::State& state) {
  TagList& list = Rows();
  const SortColumn keys[] = {{static_cast<int>(state.range(0)), state.range(1) != 0}};
  const Collator collator("ja_JP");
  for (auto _ : state) {
    ListStep step;
    {
      TagList::Recording recording(list, step);
      list.Reorder(SortOrder(list, keys, collator));
    }
    state.PauseTiming();
    step.Undo(list);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_SortRows)
    ->ArgNames({"column", "descending"})
    ->Args({kColId6SongTitle, 0})
    ->Args({kColXid6GameTitle, 1})
    ->Args({kColFullPath, 0})
    ->Args({kColId6SongTime, 0})
    ->Args({kColXid6OstTrack, 1})
    ->Args({kColXid6DumpDate, 0})
    ->Unit(benchmark::kMillisecond);

// The order alone, by two keys.
void BM_SortOrderTwoKeys(benchmark::State& state) {
  const TagList& list = Rows();
  const SortColumn keys[] = {{kColXid6GameTitle, false}, {kColXid6OstTrack, false}};
  const Collator collator("ja_JP");
  for (auto _ : state) benchmark::DoNotOptimize(SortOrder(list, keys, collator));
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_SortOrderTwoKeys)->Unit(benchmark::kMillisecond);

// A text sought in every cell of every row, and the pairs compared.
void BM_FindRows(benchmark::State& state) {
  const TagList& list = Rows();
  const FindQuery query = state.range(0) == 0
                              ? FindQuery{u"battle", kAllColumns, FindMode::Contains}
                              : FindQuery{u"", kAllColumns, FindMode::Differs};
  for (auto _ : state) benchmark::DoNotOptimize(FindRows(list, query));
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_FindRows)->ArgName("differs")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quenda
