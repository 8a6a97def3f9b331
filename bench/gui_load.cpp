// Loading a large folder into the window's model next to quenda-cli list on
// the same folder, and what a 50,000-row list costs to work with.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QTableView>
#include <cstdlib>
#include <string>

#include "app/main_window.h"
#include "app/prompt.h"
#include "app/tag_list_model.h"
#include "spc_image.h"
#include "text/codepage.h"

namespace quenda {
namespace {

namespace fs = std::filesystem;

// Realistic files: a text-layout tag, most of them with a chunk.
test::Bytes SampleFile(int i) {
  test::SpcImage img;
  img.Text(0x2E, "Song " + std::to_string(i), 32)
      .Text(0x4E, "\x83\x51\x81\x5B\x83\x80 " + std::to_string(i / 40), 32)
      .Text(0x6E, "Dumper", 16)
      .Text(0x9E, "05/11/2019", 11)
      .Text(0xA9, "180", 3)
      .Text(0xAC, "10000", 5)
      .Text(0xB1, "Composer", 32)
      .Byte(0xD2, '1');
  if (i % 4 != 0)
    img.Xid6(test::Concat({test::Xid6Text(0x01, "Song title " + std::to_string(i)),
                           test::Xid6Text(0x10, "Soundtrack"), test::Xid6Data(0x11, 1),
                           test::Xid6Data(0x12, 0x0100 + (i % 90)),
                           test::Xid6Int(0x30, 64000 * 75), test::Xid6Int(0x33, 64000 * 10)}));
  return img.bytes;
}

const fs::path& Folder(int count) {
  static test::TempDir dir;
  static std::map<int, fs::path> made;
  auto it = made.find(count);
  if (it != made.end()) return it->second;
  const fs::path folder = dir.path() / std::to_string(count);
  for (int i = 0; i < count; ++i) {
    // Folders of 500 files, as sets are usually kept.
    dir.Write(fs::path(std::to_string(count)) / ("set" + std::to_string(i / 500)) /
                  ("track" + std::to_string(i) + ".spc"),
              SampleFile(i));
  }
  return made.emplace(count, folder).first->second;
}

// Says No to every question; a benchmark must not block on a message box.
class SilentPrompt : public Prompt {
 public:
  bool Confirm(QWidget*, const QString&) override { return false; }
  void Error(QWidget*, const QString&) override {}
  void Failure(QWidget*, const QString&) override {}
  std::optional<QString> Input(QWidget*, const QString&, const QString&, const QString&) override {
    return std::nullopt;
  }
};

struct Window {
  Window() {
    MainWindowOptions o;
    o.settingsPath = settingsDir.path() / "quenda.ini";
    o.prompt = &prompt;
    window = std::make_unique<TID6_MAIN>(o);
    window->show();
    window->S_DirRecursive->setChecked(true);  // the files are in subfolders
    QApplication::processEvents();
  }
  test::TempDir settingsDir;
  SilentPrompt prompt;
  std::unique_ptr<TID6_MAIN> window;
};

void BM_CliList(benchmark::State& state) {
  const fs::path& folder = Folder(static_cast<int>(state.range(0)));
  const std::string command =
      std::string(QUENDA_CLI_PATH) + " list '" + folder.string() + "' > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("quenda-cli list failed");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CliList)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WindowLoad(benchmark::State& state) {
  const fs::path& folder = Folder(static_cast<int>(state.range(0)));
  Window w;
  for (auto _ : state) {
    w.window->OpenPaths({folder});
    state.PauseTiming();
    const bool complete = w.window->Model().size() == static_cast<std::size_t>(state.range(0));
    w.window->Model().Clear();
    QApplication::processEvents();
    state.ResumeTiming();
    if (!complete) {
      state.SkipWithError("not every file was loaded");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WindowLoad)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

// With 50,000 rows: what scrolling to the end, selecting every row and
// inverting the ticks cost, each with the repaint it causes. Peak memory is
// reported as a counter (MiB).
void BM_BigList(benchmark::State& state) {
  const fs::path& folder = Folder(50000);
  Window w;
  w.window->OpenPaths({folder});
  if (w.window->Model().size() != 50000) state.SkipWithError("not every file was loaded");
  QTableView* view = w.window->ListView;
  for (auto _ : state) {
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    view->repaint();
    view->verticalScrollBar()->setValue(0);
    view->repaint();
    view->selectAll();
    view->repaint();
    view->clearSelection();
    w.window->S_ReverseCheckAllClick();
    view->repaint();
  }
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  state.counters["rows"] = static_cast<double>(w.window->Model().size());
}
BENCHMARK(BM_BigList)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace quenda

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
