// A load opens each SPC file once: the file classed by its first bytes is
// read for its row from the same open source, possibly opened ahead by the
// read-ahead threads. The rows must be those a separate read by path gives.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core_support.h"
#include "intake/dir_scan.h"
#include "intake/file_kind.h"
#include "intake/open_driver.h"
#include "intake/playlist_import.h"
#include "intake/read_ahead.h"
#include "platform/path_text.h"
#include "spc_image.h"
#include "tags/id666.h"
#include "tags/row_texts.h"
#include "text/codepage.h"
#include "text/utf.h"

namespace quenda {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::RecordingTarget;
using test::SpcImage;
using test::TempDir;
using test::Xid6Data;
using test::Xid6Int;
using test::Xid6Text;

// Files that take every road through the reader.
std::vector<std::pair<std::string, Bytes>> ReaderCases() {
  std::string longComment(600, 'c');
  Bytes chunkNearWindowEnd = SpcImage().Resize(kImageSize + 240).bytes;
  const Bytes late = test::Concat({{'x', 'i', 'd', '6', 8, 0, 0, 0},
                                   Xid6Data(0x11, 3),
                                   Xid6Text(0x01, "a title past the window")});
  chunkNearWindowEnd.insert(chunkNearWindowEnd.end(), late.begin(), late.end());
  Bytes binary = SpcImage().Text(0x2E, "Binary", 32).bytes;
  for (std::size_t k = 0x9E; k < 0xD3; ++k) binary[k] = 0;
  binary[0x9E] = 11;
  binary[0x9F] = 5;
  binary[0xA0] = 0xE3;
  binary[0xA1] = 0x07;
  return {
      {"text layout with a chunk",
       SpcImage()
           .Text(0x2E, "Song", 32)
           .Text(0x9E, "05/11/2019", 11)
           .Text(0xA9, "180", 3)
           .Byte(0xD2, '1')
           .Xid6(test::Concat({Xid6Text(0x01, "Title"), Xid6Int(0x30, 64000 * 75)}))
           .bytes},
      {"binary layout", binary},
      {"no ID666 tag", SpcImage().Byte(0x23, 27).Xid6(Xid6Data(0x11, 2)).bytes},
      {"image only", SpcImage().bytes},
      {"chunk longer than the search window",
       SpcImage().Xid6(test::Concat({Xid6Text(0x07, longComment), Xid6Data(0x11, 4)})).bytes},
      {"chunk 4 bytes after the image", SpcImage().Xid6(Xid6Data(0x11, 5), 4).bytes},
      {"chunk found at the window's end, read past it", chunkNearWindowEnd},
      {"chunk cut by the end of the file",
       SpcImage().Xid6(Xid6Text(0x01, "cut off")).Resize(kImageSize + 12).bytes},
      {"header only", SpcImage().Text(0x2E, "Short", 32).Resize(200).bytes},
      {"signature only", SpcImage().Resize(11).bytes},
      {"trailing bytes after the chunk",
       SpcImage().Xid6(Xid6Data(0x11, 6)).Append(Bytes(5000, 0x5A)).bytes},
  };
}

class SingleOpenLoadTest : public ::testing::Test {
 protected:
  SingleOpenLoadTest() : cp_(CodePage::Named("CP932")) {}

  std::unique_ptr<CodePage> cp_;
  TempDir dir_;
};

TEST_F(SingleOpenLoadTest, FolderLoadGivesTheRowsOfAReadByPath) {
  const auto cases = ReaderCases();
  std::vector<fs::path> paths;
  for (std::size_t i = 0; i < cases.size(); ++i)
    paths.push_back(
        dir_.Write(fs::path("in") / ("f" + std::to_string(i) + ".spc"), cases[i].second));

  RecordingTarget target;
  ASSERT_TRUE(OpenPath(dir_.path() / "in", target));
  EXPECT_EQ(target.order.size(), paths.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].first);
    const auto byPath = BuildRow(paths[i], *cp_);
    ASSERT_TRUE(byPath.has_value());
    EXPECT_EQ(target.rows[paths[i]], *byPath);
  }
}

TEST_F(SingleOpenLoadTest, SinglePathAndPlaylistReadTheOpenedFile) {
  const auto cases = ReaderCases();
  std::u16string list = u"\uFEFF";
  std::vector<fs::path> paths;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string name = "g" + std::to_string(i) + ".sp" + std::to_string(i % 10);
    paths.push_back(dir_.Write(name, cases[i].second));
    list += Utf8ToUtf16(name) + u"\r\n";
  }
  const fs::path playlist = dir_.Write("all.m3u", Utf16LeBytes(list));

  RecordingTarget single;
  for (const fs::path& p : paths) ASSERT_TRUE(OpenPath(p, single));
  RecordingTarget listed;
  listed.followPlaylists = true;
  ASSERT_TRUE(OpenPath(playlist, listed));
  for (RecordingTarget* target : {&single, &listed}) {
    EXPECT_EQ(target->order, paths);
    for (std::size_t i = 0; i < cases.size(); ++i) {
      SCOPED_TRACE(cases[i].first);
      EXPECT_EQ(target->rows[paths[i]], *BuildRow(paths[i], *cp_));
    }
  }
}

TEST_F(SingleOpenLoadTest, ManyFilesKeepTheirOrderAndOtherKindsTheirRoads) {
  // More files than the read-ahead keeps open, with files that are not
  // opened ahead (by name) and files that are not SPC files in between.
  std::vector<fs::path> spc;
  for (int i = 0; i < 300; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "%03d", i);
    const fs::path stem = fs::path("many") / name;
    if (i % 50 == 7) {
      dir_.Write(stem.string() + ".txt", "text");
    } else if (i % 50 == 8) {
      dir_.Write(stem.string() + ".zip", "PK zipped");
    } else {
      spc.push_back(
          dir_.Write(stem.string() + ".spc", SpcImage()
                                                 .Text(0x2E, "many/" + std::string(name), 32)
                                                 .Xid6(Xid6Data(0x11, i % 200 + 1))
                                                 .bytes));
    }
  }
  RecordingTarget target;
  ASSERT_TRUE(OpenPath(dir_.path() / "many", target));
  EXPECT_EQ(target.order, spc);
  for (const fs::path& p : spc) EXPECT_EQ(target.rows[p], *BuildRow(p, *cp_)) << p;
  // Rows already listed are not added again, whichever thread read them.
  RecordingTarget again;
  for (std::size_t i = 0; i < spc.size(); i += 2) again.rows[spc[i]] = RowTexts{};
  ASSERT_TRUE(OpenPath(dir_.path() / "many", again));
  std::vector<fs::path> rest;
  for (std::size_t i = 1; i < spc.size(); i += 2) rest.push_back(spc[i]);
  EXPECT_EQ(again.order, rest);
}

TEST_F(SingleOpenLoadTest, ClassingHandsOnOnlyAnSpcFile) {
  const struct {
    const char* label;
    const char* name;
    std::string content;
    FileKind kind;
  } cases[] = {
      {"spc", "a.bin", "SNES-SPC700 and more", FileKind::Spc},
      {"zip", "b.bin", "PK", FileKind::SevenZipOrZip},
      {"by name", "c.txt", "SNES-SPC700", FileKind::TabText},
      {"empty", "d.bin", "", FileKind::Unknown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const fs::path p = dir_.Write(c.name, c.content);
    std::unique_ptr<ByteSource> opened;
    EXPECT_EQ(ClassifyPath(p, opened), c.kind);
    EXPECT_EQ(ClassifyPath(p), c.kind);
    EXPECT_EQ(opened != nullptr, c.kind == FileKind::Spc);
    if (opened) {
      // The header read while classing answers reads within it, and a read
      // past the short file's end gives nothing.
      std::uint8_t bytes[40] = {};
      EXPECT_EQ(opened->ReadAt(0, bytes), c.content.size());
      EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), c.content.size()), c.content);
      EXPECT_EQ(opened->ReadAt(kImageSize, bytes), 0u);
    }
  }
  std::unique_ptr<ByteSource> opened;
  EXPECT_EQ(ClassifyPath(dir_.path(), opened), FileKind::Folder);
  EXPECT_EQ(ClassifyPath(dir_.path() / "none.spc", opened), FileKind::Unreadable);
  EXPECT_EQ(opened, nullptr);
}

TEST_F(SingleOpenLoadTest, ScanReportsEachFolderAndCanStopTheLoad) {
  for (const char* name : {"tree/a.spc", "tree/x/b.spc", "tree/y/c.spc"})
    dir_.Write(name, SpcImage().bytes);

  RecordingTarget target;
  ASSERT_TRUE(OpenPath(dir_.path() / "tree", target));
  EXPECT_EQ(target.scanned, (std::vector<std::size_t>{1, 2, 3}));
  EXPECT_EQ(target.expected, std::vector<std::size_t>{3});

  RecordingTarget stopping;
  stopping.stopScan = true;
  EXPECT_FALSE(OpenPath(dir_.path() / "tree", stopping));
  EXPECT_EQ(stopping.scanned, std::vector<std::size_t>{1});
  EXPECT_TRUE(stopping.expected.empty());
  EXPECT_TRUE(stopping.rows.empty());

  // The scan alone ends where it is told to, with what it found.
  std::vector<fs::path> list;
  cRecursiveDirScan().Scan(dir_.path() / "tree", "*.*", list,
                           [](std::size_t found) { return found < 2; });
  EXPECT_EQ(list.size(), 2u);
}

class ReadAheadTest : public ::testing::Test {
 protected:
  std::vector<fs::path> MakeFiles(int count) {
    std::vector<fs::path> paths;
    for (int i = 0; i < count; ++i) {
      SpcImage img;
      img.Text(0x2E, "file " + std::to_string(i), 32);
      if (i % 3 == 0) img.Xid6(Xid6Text(0x01, std::string(400, 'a')));
      if (i % 3 == 1) img.Xid6(Xid6Text(0x01, std::string(80, 'b')));  // ends in the window
      paths.push_back(dir_.Write("f" + std::to_string(i) + ".spc", img.bytes));
    }
    return paths;
  }
  static Bytes ReadRange(ByteSource& source, std::uint64_t offset, std::size_t size) {
    Bytes out(size);
    out.resize(source.ReadAt(offset, out));
    return out;
  }
  static Bytes FileRange(const fs::path& path, std::uint64_t offset, std::size_t size) {
    return ReadRange(*OpenFileSource(path), offset, size);
  }

  // What the reader would get opening the file itself.
  static OpenedFile AsOpened(const fs::path&, std::unique_ptr<ByteSource> source,
                             OpenStatus status) {
    return {std::move(source), status};
  }
  static bool All(const fs::path&) { return true; }

  TempDir dir_;
  const std::vector<ReadAhead<OpenedFile>::Region> regions_ = {{0, kHeaderSize},
                                                               {kImageSize, kChunkSearchSize}};
};

TEST_F(ReadAheadTest, GivesWhatOpeningTheFileGives) {
  std::vector<fs::path> paths = MakeFiles(300);
  paths.insert(paths.begin() + 5, dir_.path() / "missing.spc");
  paths.insert(paths.begin() + 9, dir_.path());
  ReadAhead<OpenedFile> ahead(paths, All, regions_, AsOpened, 16);
  for (std::size_t i = 0; i < paths.size(); ++i) {
    SCOPED_TRACE(paths[i].string());
    OpenStatus expected;
    const auto direct = OpenFileSource(paths[i], &expected);
    const OpenedFile got = ahead.Take(i);
    const auto& source = got.source;
    EXPECT_EQ(got.status, expected);
    ASSERT_EQ(source != nullptr, direct != nullptr);
    if (!source) continue;
    // Inside the regions, across their ends and outside them.
    for (const auto& [offset, size] :
         std::vector<std::pair<std::uint64_t, std::size_t>>{{0, 11},
                                                            {0, 256},
                                                            {200, 100},
                                                            {kImageSize, 256},
                                                            {kImageSize + 100, 200},
                                                            {kImageSize + 150, 10},
                                                            {kImageSize + 256, 300},
                                                            {1000, 50}}) {
      EXPECT_EQ(ReadRange(*source, offset, size), FileRange(paths[i], offset, size))
          << offset << "+" << size;
    }
  }
}

TEST_F(ReadAheadTest, SlowThreadsNeverChangeWhatTheReaderGets) {
  // Threads that stall now and then (a busy machine, a slow disk): the
  // reader opens such files itself, or waits for them, and the stalled
  // threads close what they opened late.
  const std::vector<fs::path> paths = MakeFiles(120);
  for (int pass = 0; pass < 3; ++pass) {
    ReadAhead<OpenedFile> ahead(
        paths,
        [](const fs::path& p) {
          const std::string name = p.filename().string();
          using std::chrono::microseconds;
          if (name.find('7') != std::string::npos) std::this_thread::sleep_for(microseconds(400));
          if (name.find('5') != std::string::npos) std::this_thread::sleep_for(microseconds(50));
          return true;
        },
        regions_, AsOpened, 8);
    for (std::size_t i = pass; i < paths.size(); i += 1 + pass) {
      const auto source = ahead.Take(i).source;
      ASSERT_NE(source, nullptr) << i;
      EXPECT_EQ(ReadRange(*source, 0, 256), FileRange(paths[i], 0, 256)) << i;
      EXPECT_EQ(ReadRange(*source, kImageSize, 256), FileRange(paths[i], kImageSize, 256)) << i;
      if (i % 10 == 0) std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
  }
}

TEST_F(ReadAheadTest, PreparedFilesComeBackInOrder) {
  // Files found in memory are handled on the threads, the others when taken;
  // the reader gets each file's result in order either way.
  struct Made {
    fs::path path;
    Bytes bytes;
    OpenStatus status;
    bool onThread;
  };
  const std::vector<fs::path> paths = MakeFiles(100);
  const std::thread::id reader = std::this_thread::get_id();
  std::atomic<int> onThreads{0};
  ReadAhead<Made> ahead(
      paths, All, regions_,
      [&](const fs::path& path, std::unique_ptr<ByteSource> source, OpenStatus status) {
        const bool onThread = std::this_thread::get_id() != reader;
        if (onThread) ++onThreads;
        return Made{path, source ? ReadRange(*source, kImageSize, 256) : Bytes{}, status, onThread};
      },
      64);
  // Time for the threads to get ahead of the reader.
  for (int wait = 0; wait < 200 && onThreads < 50; ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  int taken = 0;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const Made made = ahead.Take(i);
    EXPECT_EQ(made.status, OpenStatus::Opened) << i;
    EXPECT_EQ(made.path, paths[i]);
    EXPECT_EQ(made.bytes, FileRange(paths[i], kImageSize, 256)) << i;
    if (made.onThread) ++taken;
  }
#ifdef _WIN32
  // Windows cannot be asked whether a file's bytes are in its cache without
  // waiting for them: every file is prepared when taken.
  EXPECT_EQ(taken, 0);
#else
  EXPECT_GT(taken, 0) << "no file was prepared on the threads";
#endif
  EXPECT_LE(taken, onThreads.load());
}

TEST_F(ReadAheadTest, PassedOverAndUnwantedFilesAndEarlyEnd) {
  const std::vector<fs::path> paths = MakeFiles(200);
  {
    // Every fourth path is not opened ahead; every other one is passed over.
    ReadAhead<OpenedFile> ahead(
        paths,
        [&](const fs::path& p) { return p.filename().string().find('3') == std::string::npos; },
        regions_, AsOpened, 16);
    for (std::size_t i = 0; i < paths.size(); i += 2) {
      const auto source = ahead.Take(i).source;
      ASSERT_NE(source, nullptr) << i;
      EXPECT_EQ(ReadRange(*source, 0, 256), FileRange(paths[i], 0, 256));
    }
    // Out of order: opened again.
    EXPECT_NE(ahead.Take(3).source, nullptr);
  }
  {
    // Destroyed with files open ahead and none taken.
    ReadAhead<OpenedFile> ahead(paths, All, regions_, AsOpened);
  }
  {
    ReadAhead<OpenedFile> ahead(paths, All, regions_, AsOpened);
    EXPECT_NE(ahead.Take(150).source, nullptr);
  }
  // No paths, no threads.
  const std::vector<fs::path> none;
  ReadAhead<OpenedFile> empty(none, All, regions_, AsOpened);
}

TEST_F(ReadAheadTest, APathIsSettledOnlyOnceNoThreadHoldsIt) {
  // A load lets each path go once it is settled: a thread still looking at
  // it then would read freed memory. Some threads stall inside the path's
  // use, so that the reader gives up waiting for them and goes on.
  const std::vector<fs::path> paths = MakeFiles(150);
  const std::thread::id reader = std::this_thread::get_id();
  std::vector<std::atomic<bool>> letGo(paths.size());
  std::atomic<int> usedAfterLetGo{0};
  {
    ReadAhead<OpenedFile> ahead(
        paths,
        [&](const fs::path& p) {
          const std::size_t i = static_cast<std::size_t>(&p - paths.data());
          // Far longer than the reader waits for a thread.
          if (i % 7 == 3 && std::this_thread::get_id() != reader)
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
          if (letGo[i].load()) ++usedAfterLetGo;
          return true;
        },
        regions_, AsOpened, 8);
    for (std::size_t i = 0; i < paths.size(); ++i) {
      EXPECT_FALSE(ahead.Settled(i)) << "not taken yet: " << i;
      ASSERT_NE(ahead.Take(i).source, nullptr) << i;
      if (ahead.Settled(i)) letGo[i].store(true);
      // Now and then the reader dawdles, and the threads get ahead of it.
      if (i % 10 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Every path is settled once the threads are through with the list.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (std::size_t i = 0; i < paths.size(); ++i) {
      while (!ahead.Settled(i) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      EXPECT_TRUE(ahead.Settled(i)) << i;
    }
  }
  // The threads are gone: whatever they did after a path was let go counted.
  EXPECT_EQ(usedAfterLetGo.load(), 0);
}

}  // namespace
}  // namespace quenda
