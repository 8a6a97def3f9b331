// Loading a large folder into the window's model next to the core's load of
// the same folder, how often the window takes input during that load, and
// what the list commands cost on a 50,000-row list.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "components/list_history.h"
#include "components/prompt.h"
#include "components/tag_list_model.h"
#include "intake/list_loader.h"
#include "sample_folder.h"
#include "tags/tag_list.h"
#include "text/codepage.h"

namespace quenda::bench {
namespace {

namespace fs = std::filesystem;

// Answers every question the same way; a benchmark must not block on a
// message box.
class SilentPrompt : public Prompt {
 public:
  bool Confirm(QWidget*, const QString&) override { return yes; }
  void Error(QWidget*, const QString&) override {}
  void Failure(QWidget*, const QString&) override {}
  void FailureList(QWidget*, const QString&, const QStringList&) override {}
  bool ConfirmChanges(QWidget*, const QString&, const QList<Change>&) override { return yes; }
  std::optional<QString> Input(QWidget*, const QString&, const QString&, const QString&) override {
    return std::nullopt;
  }
  bool yes = false;
};

struct Window {
  Window() {
    MainWindowOptions o;
    o.settingsPath = settingsDir.path() / "quenda.ini";
    o.prompt = &prompt;
    window = std::make_unique<TID6_MAIN>(o);
    window->show();
    // The files are in subfolders.
    window->findChild<QAction*>(QStringLiteral("S_DirRecursive"))->setChecked(true);
    QApplication::processEvents();
  }
  test::TempDir settingsDir;
  SilentPrompt prompt;
  std::unique_ptr<TID6_MAIN> window;

  QTableView* List() const { return window->findChild<QTableView*>(QStringLiteral("ListView")); }
};

// The longest time the event loop went without running while fn ran: a
// zero-interval timer fires on every pass of the loop.
template <typename Fn>
double LongestEventLoopGapMs(Fn fn) {
  QElapsedTimer clock;
  qint64 last = 0, longest = 0;
  QTimer tick;
  tick.setInterval(0);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    longest = std::max(longest, now - last);
    last = now;
  });
  tick.start();
  clock.start();
  fn();
  longest = std::max(longest, clock.nsecsElapsed() - last);
  return static_cast<double>(longest) / 1e6;
}

// The folder of count files, all of it in the page cache: a cold-cache run
// of another benchmark may have dropped it.
const fs::path& WarmFolder(int count) {
  const fs::path& folder = SampleFolder(count);
  WarmCache(SampleFiles(folder));
  return folder;
}

// The core's load of the same folder, as quenda-cli list and the window's
// folder command run it, without the window: what the window load is set
// against. In this process, so that the two take turns in one run.
void BM_CoreLoad(benchmark::State& state) {
  const fs::path& folder = WarmFolder(static_cast<int>(state.range(0)));
  const auto cp = CodePage::System();
  for (auto _ : state) {
    TagList list;
    ListLoader(list, *cp).Load(folder);
    state.PauseTiming();
    const bool complete = list.size() == static_cast<std::size_t>(state.range(0));
    {
      TagList gone = std::move(list);  // freed outside the timing, as the window's Clear is
    }
    state.ResumeTiming();
    if (!complete) {
      state.SkipWithError("not every file was loaded");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CoreLoad)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The folder command's load into the window, with the repaints and input
// handling it lets happen; max_gap_ms is the longest the window went without
// taking input.
void BM_WindowLoad(benchmark::State& state) {
  const fs::path& folder = WarmFolder(static_cast<int>(state.range(0)));
  Window w;
  double longestGap = 0;
  for (auto _ : state) {
    longestGap =
        std::max(longestGap, LongestEventLoopGapMs([&] { w.window->OpenPaths({folder}); }));
    state.PauseTiming();
    const bool complete = w.window->Model().size() == static_cast<std::size_t>(state.range(0));
    w.window->Model().Clear();
    w.window->History().Clear();
    QApplication::processEvents();
    state.ResumeTiming();
    if (!complete) {
      state.SkipWithError("not every file was loaded");
      break;
    }
  }
  state.counters["max_gap_ms"] = longestGap;
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WindowLoad)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The process's peak memory so far, in MiB.
double PeakMiB() {
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The 50,000-row list, loaded once per process, and the peak memory of the
// process once it was loaded: before the benchmarks below copy rows of
// their own.
double bigListPeakMiB = 0;

Window& BigWindow() {
  static Window* w = [] {
    auto* made = new Window;
    made->window->OpenPaths({SampleFolder(50000)});
    QApplication::processEvents();
    bigListPeakMiB = PeakMiB();
    return made;
  }();
  return *w;
}

void ReportPeak(benchmark::State& state) {
  state.counters["peak_MiB"] = bigListPeakMiB;
  state.counters["rows"] = static_cast<double>(BigWindow().window->Model().size());
}

// The peak memory of a process that loads 100,000 files into the window,
// once; run in a process of its own.
void BM_HugeListPeak(benchmark::State& state) {
  const fs::path& folder = SampleFolder(100000);
  Window w;
  for (auto _ : state) {
    w.window->OpenPaths({folder});
    QApplication::processEvents();
  }
  if (w.window->Model().size() != 100000) {
    state.SkipWithError("not every file was loaded");
    return;
  }
  state.counters["peak_MiB"] = PeakMiB();
  state.counters["rows"] = static_cast<double>(w.window->Model().size());
}
BENCHMARK(BM_HugeListPeak)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each command as the menu runs it, with the repaint it causes.
template <typename Command>
void RunOnBigList(benchmark::State& state, Command command) {
  Window& w = BigWindow();
  if (w.window->Model().size() != 50000) {
    state.SkipWithError("not every file was loaded");
    return;
  }
  for (auto _ : state) {
    command(w);
    w.List()->repaint();
    QApplication::processEvents();
  }
  ReportPeak(state);
}

void BM_BigCheckAll(benchmark::State& state) {
  RunOnBigList(state, [](Window& w) { w.window->S_CheckAllClick(); });
}
BENCHMARK(BM_BigCheckAll)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BigInvert(benchmark::State& state) {
  RunOnBigList(state, [](Window& w) { w.window->S_ReverseCheckAllClick(); });
}
BENCHMARK(BM_BigInvert)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BigScrollAndSelectAll(benchmark::State& state) {
  RunOnBigList(state, [](Window& w) {
    QTableView* view = w.List();
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    view->repaint();
    view->verticalScrollBar()->setValue(0);
    view->repaint();
    view->selectAll();
    view->repaint();
    view->clearSelection();
  });
}
BENCHMARK(BM_BigScrollAndSelectAll)->Unit(benchmark::kMillisecond)->UseRealTime();

// Deleting 1,000 scattered selected rows; the delete is undone outside the
// timing, so that every pass deletes from 50,000.
void BM_BigDeleteScattered(benchmark::State& state) {
  Window& w = BigWindow();
  TagListModel& model = w.window->Model();
  QTableView* view = w.List();
  for (auto _ : state) {
    state.PauseTiming();
    QItemSelection selection;
    for (int r = 25; r < 50000; r += 50)
      selection.select(model.index(r, 0), model.index(r, kColumnCount - 1));
    view->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    QApplication::processEvents();
    state.ResumeTiming();

    w.window->S_DeleteClick();
    view->repaint();
    QApplication::processEvents();

    state.PauseTiming();
    const bool deleted = model.size() == 49000;
    w.window->History().Undo();
    QApplication::processEvents();
    state.ResumeTiming();
    if (!deleted) {
      state.SkipWithError("the selected rows were not deleted");
      break;
    }
  }
  ReportPeak(state);
}
BENCHMARK(BM_BigDeleteScattered)->Unit(benchmark::kMillisecond)->UseRealTime();

// The clear command on 50,000 rows (answered Yes); it is undone outside the
// timing.
void BM_BigClear(benchmark::State& state) {
  Window& w = BigWindow();
  TagListModel& model = w.window->Model();
  ReportPeak(state);
  for (auto _ : state) {
    state.PauseTiming();
    w.prompt.yes = true;
    state.ResumeTiming();

    w.window->S_DeleteAllClick();
    w.List()->repaint();
    QApplication::processEvents();

    state.PauseTiming();
    w.prompt.yes = false;
    const bool cleared = model.size() == 0;
    w.window->History().Undo();
    QApplication::processEvents();
    state.ResumeTiming();
    if (!cleared) {
      state.SkipWithError("the list was not cleared");
      break;
    }
  }
}
BENCHMARK(BM_BigClear)->Unit(benchmark::kMillisecond)->UseRealTime();

// A click on the song title's header: the 50,000 rows sorted by collation,
// put in order as a step and shown; undone outside the timing.
void BM_BigSortByClick(benchmark::State& state) {
  Window& w = BigWindow();
  TagListModel& model = w.window->Model();
  QHeaderView* header = w.List()->horizontalHeader();
  if (model.size() != 50000) {
    state.SkipWithError("not every file was loaded");
    return;
  }
  for (auto _ : state) {
    emit header->sectionClicked(kColId6SongTitle);
    w.List()->repaint();
    QApplication::processEvents();
    state.PauseTiming();
    w.window->History().Undo();
    QApplication::processEvents();
    state.ResumeTiming();
  }
  ReportPeak(state);
}
BENCHMARK(BM_BigSortByClick)->Unit(benchmark::kMillisecond)->UseRealTime();

// Undo, or redo, of a fill of the song title over all 50,000 rows, with the
// repaint; the other of the two runs outside the timing. The peak counter
// is the process's with the fill in the history.
void UndoOrRedoFill(benchmark::State& state, bool undo) {
  Window& w = BigWindow();
  TagListModel& model = w.window->Model();
  ListHistory& history = w.window->History();
  if (model.size() != 50000) {
    state.SkipWithError("not every file was loaded");
    return;
  }
  history.Do(QStringLiteral("fill"),
             [&] { model.list().FillColumn(0, kColId6SongTitle, u"filled"); });
  const double withFill = PeakMiB();
  if (!undo) history.Undo();
  for (auto _ : state) {
    undo ? history.Undo() : history.Redo();
    w.List()->repaint();
    QApplication::processEvents();

    state.PauseTiming();
    const bool done = (model.list().row(7).texts[kColId6SongTitle] == u"filled") != undo;
    undo ? history.Redo() : history.Undo();
    QApplication::processEvents();
    state.ResumeTiming();
    if (!done) {
      state.SkipWithError("the fill was not undone or redone");
      break;
    }
  }
  if (undo) history.Undo();
  ReportPeak(state);
  state.counters["peak_with_fill_MiB"] = withFill;
  state.counters["history_MiB"] = static_cast<double>(history.Bytes()) / (1 << 20);
}

void BM_BigUndoFill(benchmark::State& state) {
  UndoOrRedoFill(state, true);
}
BENCHMARK(BM_BigUndoFill)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BigRedoFill(benchmark::State& state) {
  UndoOrRedoFill(state, false);
}
BENCHMARK(BM_BigRedoFill)->Unit(benchmark::kMillisecond)->UseRealTime();

// Time from starting a program (offscreen) to its window's first paint, in
// milliseconds; negative when it failed.
double StartToFirstPaintMs(const char* program) {
  int out[2];
  if (::pipe(out) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  char* const argv[] = {const_cast<char*>(program), nullptr};
  timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  pid_t pid;
  const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string text;
  char buffer[64];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  ::close(out[0]);
  if (spawned != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || text.empty()) return -1;
  const long long painted = std::stoll(text);
  const long long started = static_cast<long long>(start.tv_sec) * 1000000000LL + start.tv_nsec;
  return static_cast<double>(painted - started) / 1e6;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// The program's start next to the smallest Qt Widgets window with a menu,
// taking turns; the counters are the medians of the starts in one iteration.
void BM_StartSideBySide(benchmark::State& state) {
  constexpr int kStarts = 15;
  std::vector<double> minimal, quenda;
  for (auto _ : state) {
    // One of each first, so that both find the libraries in the cache.
    StartToFirstPaintMs(QUENDA_START_MINIMAL_PATH);
    StartToFirstPaintMs(QUENDA_START_PROBE_PATH);
    for (int k = 0; k < kStarts; ++k) {
      const double a = StartToFirstPaintMs(QUENDA_START_MINIMAL_PATH);
      const double b = StartToFirstPaintMs(QUENDA_START_PROBE_PATH);
      if (a < 0 || b < 0) {
        state.SkipWithError("a start probe failed");
        return;
      }
      minimal.push_back(a);
      quenda.push_back(b);
    }
  }
  state.counters["minimal_ms"] = Median(minimal);
  state.counters["quenda_ms"] = Median(quenda);
  state.counters["start_ratio"] = Median(quenda) / Median(minimal);
}
BENCHMARK(BM_StartSideBySide)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
}  // namespace quenda::bench

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
