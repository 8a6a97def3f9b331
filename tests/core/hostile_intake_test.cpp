// Hostile list files: tab-separated text, playlists and settings files that
// are broken, huge, in the wrong encoding or not files at all. Each row gives
// its outcome: a defined result or a clear error, and never a hang.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "core_support.h"
#include "intake/import_file.h"
#include "intake/list_loader.h"
#include "intake/playlist_import.h"
#include "intake/tab_import.h"
#include "io/byte_source.h"
#include "spc_image.h"
#include "text/codepage.h"
#include "text/ini_file.h"
#include "text/utf.h"

namespace quenda {
namespace {

namespace fs = std::filesystem;
using test::Cp932;
using test::RecordingTarget;
using test::SpcImage;
using test::TempDir;

// Writes each UTF-16 code unit high byte first and adds no byte-order mark, so a mark must be part
// of text; for example u'[' (0x005B) becomes the bytes 0x00 0x5B.
std::string Utf16Be(std::u16string_view text) {
  std::string out;
  for (char16_t unit : text) {
    out += static_cast<char>(unit >> 8);
    out += static_cast<char>(unit & 0xFF);
  }
  return out;
}

#ifndef _WIN32
// A FIFO with a writer blocked in open() until someone opens it for
// reading: while the writer still waits, no reader ever opened the FIFO.
class WatchedFifo {
 public:
  // The child blocks in open(O_WRONLY) until some reader opens the FIFO, then exits with 0; the
  // parent only keeps its pid. A failed mkfifo is recorded by EXPECT_EQ, but the fork still
  // happens.
  explicit WatchedFifo(const fs::path& path) : path_(path) {
    EXPECT_EQ(::mkfifo(path.c_str(), 0666), 0);
    writer_ = ::fork();
    if (writer_ == 0) {
      const int fd = ::open(path.c_str(), O_WRONLY);
      ::_exit(fd >= 0 ? 0 : 1);
    }
  }
  // Kills the writer whether or not it has exited and then reaps it, so no child outlives the
  // test, blocked or not.
  ~WatchedFifo() {
    ::kill(writer_, SIGKILL);
    ::waitpid(writer_, nullptr, 0);
  }
  WatchedFifo(const WatchedFifo&) = delete;
  WatchedFifo& operator=(const WatchedFifo&) = delete;

  // waitpid with WNOHANG returns 0 while the child is still running, which means it is still
  // blocked in open(); once a reader has opened the FIFO the child exits and waitpid returns its
  // pid instead.
  bool NeverOpened() const {
    // Give a reader that did open it the time to release the writer.
    ::usleep(20000);
    return ::waitpid(writer_, nullptr, WNOHANG) == 0;
  }

 private:
  fs::path path_;
  // The pid of the forked writer, or -1 before the fork.
  pid_t writer_ = -1;
};

// A listening UNIX socket bound at path.
class BoundSocket {
 public:
  // Gives the tests a path that is neither a regular file nor a folder. The value-initialised
  // sockaddr_un plus strncpy limited to size - 1 keeps sun_path NUL-terminated, and the EXPECT_LT
  // reports a path too long to fit.
  explicit BoundSocket(const fs::path& path) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    EXPECT_LT(path.native().size(), sizeof addr.sun_path);
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::listen(fd_, 1);
  }
  // Only the descriptor is closed; the socket entry at the path is not unlinked here.
  ~BoundSocket() { ::close(fd_); }
  BoundSocket(const BoundSocket&) = delete;
  BoundSocket& operator=(const BoundSocket&) = delete;

 private:
  int fd_ = -1;
};
#endif

// ---- Tab-separated text ----

// Three rows with the file name and path only.
TagList ThreeRows() {
  // Each row's song title is "old", so a case can tell which rows a file changed and which it left
  // alone.
  TagList list;
  for (const char16_t* name : {u"a.spc", u"b.spc", u"c.spc"}) {
    RowTexts row;
    row[kColFileName] = name;
    row[kColFullPath] = std::u16string(u"/m/") + name;
    row[kColId6SongTitle] = u"old";
    list.Append(row);
  }
  return list;
}

// Builds count lines of the form "\tL<i>\t\r\n", an empty first field followed by L<i>; for
// example, count 2 gives "\tL0\t\r\n\tL1\t\r\n".
std::string ManyLines(std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += "\tL" + std::to_string(i) + "\t\r\n";
  return out;
}

// Each case gives the song titles of the three rows after the import. In the mixed case,
// "\tA\t\n\r\n\tC\t" splits into "\tA\t", an empty line and "\tC\t"; the empty line leaves row 1
// as "old".
TEST(HostileTabText, BrokenFilesGiveDefinedTexts) {
  // 10u << 20 is 10,485,760 bytes, so the line is far longer than the 32 characters the title
  // keeps.
  const std::string tenMegabytes(10u << 20, 'x');
  const struct {
    const char* label;
    std::string bytes;
    std::vector<std::u16string> titles;  // column 2 of the three rows afterwards
  } cases[] = {
      {"NUL bytes are characters like any other",
       std::string("\tab\0cd\t\r\n\t\0\t", 12),
       {std::u16string(u"ab\0cd", 5), std::u16string(1, u'\0'), u"old"}},
      {"lone CRs end lines", "\tA\t\r\tB\t\r\tC\t", {u"A", u"B", u"C"}},
      {"lone LFs and CR LF mixed", "\tA\t\n\r\n\tC\t", {u"A", u"old", u"C"}},
      {"a 10 MB line is cut to the column",
       "\t" + tenMegabytes + "\t" + tenMegabytes,
       {std::u16string(32, u'x'), u"old", u"old"}},
      // A lead byte without its trail byte becomes "?" through the import's
      // round through the code page; 0xA0 and 0xFF are the private-use
      // characters Windows gives them.
      {"invalid Shift-JIS", "\t\x81\x20\xFF\xA0z\x82\t\r\n", {u"? \uF8F3\uF8F0z?", u"old", u"old"}},
      {"100,000 lines: lines past the rows are ignored", ManyLines(100000), {u"L0", u"L1", u"L2"}},
      {"an empty file changes nothing", "", {u"old", u"old", u"old"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // A fresh folder for each case, so no file from an earlier case is left behind.
    TempDir dir;
    const fs::path file = dir.Write("list.txt", c.bytes);
    TagList list = ThreeRows();
    // Applied whatever its line count, to see how each file splits.
    LoadTabTextFile(file, list, Cp932(), LineCountMismatch::Apply);
    // The row count stays 3 whatever the file holds: extra lines do not add rows, and missing
    // lines remove none.
    ASSERT_EQ(list.size(), 3u);
    for (std::size_t r = 0; r < 3; ++r) {
      EXPECT_EQ(list.row(r).texts[kColId6SongTitle], c.titles[r]) << "row " << r;
      // The full path column must come through every case unchanged.
      EXPECT_EQ(list.row(r).texts[kColFullPath], ThreeRows().row(r).texts[kColFullPath]);
    }
  }
}

TEST(HostileTabText, WhatIsNoFileIsAClearError) {
  TempDir dir;
  // A missing file and a folder are refused on every platform; /dev/zero and the FIFO are added on
  // POSIX only.
  std::vector<fs::path> bad = {dir.path() / "missing.txt", dir.path()};
#ifndef _WIN32
  bad.push_back("/dev/zero");  // endless: reading it whole would never end
  const fs::path fifo = dir.path() / "pipe.txt";
  // Constructed before the loop, so the writer is already waiting when the loader meets the FIFO;
  // had the loader opened it for reading, the writer would have been released.
  WatchedFifo watched(fifo);
  bad.push_back(fifo);
#endif
  for (const fs::path& path : bad) {
    SCOPED_TRACE(path.string());
    TagList list = ThreeRows();
    // Uses the default mismatch rule. Whatever is thrown, row 0 must keep its texts.
    EXPECT_THROW(LoadTabTextFile(path, list, Cp932()), std::runtime_error);
    EXPECT_EQ(list.row(0).texts, ThreeRows().row(0).texts);
  }
#ifndef _WIN32
  EXPECT_TRUE(watched.NeverOpened());
#endif
}

// ---- Playlists ----

TEST(HostilePlaylist, LinesNameOnlySpcFiles) {
  TempDir dir;
  // a.spc is the only file that any case may add to the target.
  const fs::path spc = dir.Write("a.spc", SpcImage().bytes);
  // Lies in a subfolder, so a loader that scanned the "sub" lines as folders would add it.
  dir.Write("sub/b.spc", SpcImage().bytes);
#ifndef _WIN32
  WatchedFifo fifo(dir.path() / "pipe.spc");
  BoundSocket socket(dir.path() / "sock.spc");
  // A FIFO, a listening socket and a link to an endless device, all with the .spc extension, which
  // must be skipped without being read.
  fs::create_symlink("/dev/zero", dir.path() / "zero.spc");
#endif
  // 100,000 lines naming missing files cycle through missinga.spc to missingz.spc (for i = 27,
  // u'a' + 1 gives missingb.spc), and a single valid line at the end must still be found.
  std::u16string hundredThousand;
  for (int i = 0; i < 100000; ++i)
    hundredThousand += u"missing" + std::u16string(1, u'a' + i % 26) + u".spc\r\n";
  hundredThousand += u"a.spc\r\n";
  std::u16string sameLine;
  // The same name 100,000 times, with LF line ends and no mark; the expected single entry shows
  // that repeats are dropped.
  for (int i = 0; i < 100000; ++i) sameLine += u"a.spc\n";

  const struct {
    const char* label;
    std::string bytes;
    bool addsA;
  } cases[] = {
      {"UTF-16 with mark", "\xFF\xFE" + Utf16LeBytes(u"a.spc\r\n"), true},
      {"UTF-8 names nothing", "a.spc\r\n", false},
      {"Shift-JIS names nothing", "\x8b\xc8.spc\r\na.spc\r\n", false},
      {"an odd byte count: the last byte is dropped", Utf16LeBytes(u"a.spc") + "\r", true},
      {"an odd byte count cutting the name", Utf16LeBytes(u"a.sp") + "c", false},
      {"100,000 lines of missing files", "\xFF\xFE" + Utf16LeBytes(hundredThousand), true},
      {"100,000 lines of the same file give one row", Utf16LeBytes(sameLine), true},
      {"folders are not scanned", Utf16LeBytes(u"sub\r\nsub/\r\n.\r\n..\r\n/\r\n"), false},
      {"the playlist itself is not followed", Utf16LeBytes(u"list.m3u\r\n./list.m3u\r\n"), false},
      {"/dev/zero and /dev/null", Utf16LeBytes(u"/dev/zero\r\n/dev/null\r\n/dev/stdin\r\n"), false},
#ifndef _WIN32
      {"a FIFO, a socket and a link to a device",
       Utf16LeBytes(u"pipe.spc\r\nsock.spc\r\nzero.spc\r\n"), false},
#endif
  };
  // Every case rewrites list.m3u in the same folder as the .spc files, which the "playlist itself"
  // case relies on.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const fs::path list = dir.Write("list.m3u", c.bytes);
    RecordingTarget target;
    LoadPlaylist(list, target);
    // The target must hold exactly the path that Write returned for a.spc, or nothing at all.
    EXPECT_EQ(target.order, c.addsA ? std::vector<fs::path>{spc} : std::vector<fs::path>{});
  }
#ifndef _WIN32
  // Checked once after all the cases, so the FIFO line in the POSIX case must not have opened the
  // pipe either.
  EXPECT_TRUE(fifo.NeverOpened());
#endif
}

TEST(HostilePlaylist, ListThatIsNoFileIsAClearError) {
  TempDir dir;
  std::vector<fs::path> bad = {dir.path() / "missing.spl", dir.path()};
#ifndef _WIN32
  const fs::path fifo = dir.path() / "pipe.spl";
  WatchedFifo watched(fifo);
  fs::create_symlink("/dev/zero", dir.path() / "zero.spl");
  // The link points to itself, so resolving it can never reach a file.
  fs::create_symlink("loop.spl", dir.path() / "loop.spl");
  for (const fs::path& p :
       {fs::path("/dev/zero"), fifo, dir.path() / "zero.spl", dir.path() / "loop.spl"})
    bad.push_back(p);
#endif
  for (const fs::path& path : bad) {
    SCOPED_TRACE(path.string());
    RecordingTarget target;
    try {
      // Any exception other than std::runtime_error escapes the try block and fails the test; a
      // missing throw is reported by ADD_FAILURE.
      LoadPlaylist(path, target);
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      // Every refused playlist must give this phrase in its message.
      EXPECT_NE(std::string(e.what()).find("cannot read the playlist"), std::string::npos);
    }
    EXPECT_TRUE(target.order.empty());
  }
#ifndef _WIN32
  EXPECT_TRUE(watched.NeverOpened());
#endif
}

// ---- Files over the import limit ----

#ifdef __linux__
// The bytes this process has read through system calls so far.
std::uint64_t BytesReadSoFar() {
  // /proc/self/io holds "key: value" pairs, and rchar counts the bytes read through read-like
  // system calls, including the reads of this file itself.
  std::ifstream io("/proc/self/io");
  std::string key;
  std::uint64_t value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  // Without an rchar entry the watch would compare zeros, so the failure is reported here.
  ADD_FAILURE() << "no rchar in /proc/self/io";
  return 0;
}
#endif

// Fails when more than a little was read since it was made: a refused file
// must be refused by its size, not after reading it.
class ReadWatch {
 public:
#ifdef __linux__
  // On systems other than Linux the class is empty and checks nothing.
  ReadWatch() : before_(BytesReadSoFar()) {}
  ~ReadWatch() {
    // More than 1 MiB (1 << 20 bytes) read between construction and destruction fails the test.
    EXPECT_LT(BytesReadSoFar() - before_, std::uint64_t{1} << 20);
  }

 private:
  std::uint64_t before_;
#endif
};

TEST(HostileImports, ReadWholeFileTakesUpToTheLimitAndRefusesMore) {
  TempDir dir;
  const fs::path path = dir.Write("f.txt", std::string(100, 'x'));
  std::string bytes;
  // The limit is inclusive: a 100-byte file is read with a limit of 100, and a limit of 99 gives
  // TooLarge.
  EXPECT_EQ(ReadWholeFile(path, bytes, 100), WholeFile::Read);
  EXPECT_EQ(bytes, std::string(100, 'x'));
  EXPECT_EQ(ReadWholeFile(path, bytes, 99), WholeFile::TooLarge);
  // The output string is emptied on refusal, even though it held 100 bytes from the read before.
  EXPECT_TRUE(bytes.empty());
  EXPECT_EQ(ReadWholeFile(dir.path() / "missing.txt", bytes, 100), WholeFile::CannotOpen);
  // A folder gives the same CannotOpen as a missing file.
  EXPECT_EQ(ReadWholeFile(dir.path(), bytes, 100), WholeFile::CannotOpen);
}

// A 2 GiB playlist or text file, sparse so that it costs no disk, is refused
// unread with a message that tells the limit, and the list stays as it was:
// given on its own, and met in a folder.
TEST(HostileImports, AFileOverTheLimitIsRefusedUnread) {
  TempDir dir;
  // 2 << 30 is 2 GiB; resize_file extends the empty files with a hole, so nothing is written.
  const std::uint64_t huge = std::uint64_t{2} << 30;
  const fs::path spl = dir.Write("set/big.spl", "");
  const fs::path txt = dir.Write("set/big.txt", "");
  fs::resize_file(spl, huge);
  fs::resize_file(txt, huge);
  dir.Write("set/a.spc", SpcImage().Text(0x2E, "A", 32).bytes);

  for (const fs::path& path : {spl, txt}) {
    SCOPED_TRACE(path.string());
    TagList list;
    list.Append(ThreeRows().row(0).texts);
    // Declared before the try block, so its check runs at the end of each iteration, after the
    // catch.
    ReadWatch watch;
    try {
      if (path == spl) {
        RecordingTarget target;
        LoadPlaylist(path, target);
        EXPECT_TRUE(target.order.empty());
      } else {
        LoadTabTextFile(path, list, Cp932(), LineCountMismatch::Apply);
      }
      ADD_FAILURE() << "no error";
    } catch (const ImportError& e) {
      EXPECT_EQ(e.reason(), ImportError::Reason::TooLarge);
      EXPECT_EQ(e.path(), path);
      // The 2 GiB file is over the limit, and the message must name 64 MiB.
      EXPECT_NE(std::string(e.what()).find("64 MiB"), std::string::npos) << e.what();
    }
    // LoadPlaylist is not given the list, so for the .spl file this check is always met; it
    // matters for the .txt file.
    EXPECT_EQ(list.row(0).texts, ThreeRows().row(0).texts);
  }

  TagList list;
  std::vector<std::pair<fs::path, ImportError::Reason>> failed;
  {
    ReadWatch watch;
    ListLoader loader(list, Cp932(),
                      {.importFailed = [&failed](const fs::path& path, const std::exception& e) {
                        // The callback receives a std::exception, and the cast proves that the
                        // refusal was an ImportError; ASSERT_NE returns from the lambda only.
                        const auto* refused = dynamic_cast<const ImportError*>(&e);
                        ASSERT_NE(refused, nullptr) << e.what();
                        failed.emplace_back(path, refused->reason());
                      }});
    loader.Load(dir.path() / "set");
  }
  // Sorted so that the check does not depend on the order in which the folder's entries are met.
  std::sort(failed.begin(), failed.end());
  EXPECT_EQ(failed,
            (std::vector<std::pair<fs::path, ImportError::Reason>>{
                {spl, ImportError::Reason::TooLarge}, {txt, ImportError::Reason::TooLarge}}));
  // Only a.spc becomes a row, with its title "A", while both big files are reported as TooLarge.
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list.row(0).texts[kColId6SongTitle], u"A");
}

// ---- Settings file ----

TEST(HostileSettings, BrokenFilesGiveTheDefaults) {
  // The bytes 0xFF 0xFE are the UTF-16 little-endian byte-order mark. The defaults passed to
  // ReadInteger and ReadBool below are 100, 1000 and false.
  const std::string mark = "\xFF\xFE";
  const struct {
    const char* label;
    std::string bytes;
    IniFile::LoadResult result;
    std::int32_t x, w;
    bool dark;
  } cases[] = {
      {"empty file", "", IniFile::LoadResult::Read, 100, 1000, false},
      {"the mark alone", mark, IniFile::LoadResult::Read, 100, 1000, false},
      {"UTF-8, written by hand", "[Main]\r\nX=5\r\nDarkMode=1\r\n", IniFile::LoadResult::Read, 5,
       1000, true},
      {"UTF-16 big-endian", Utf16Be(u"\uFEFF[Main]\r\nX=5\r\n"), IniFile::LoadResult::Undecodable,
       100, 1000, false},
      {"UTF-16 without mark", Utf16LeBytes(u"[Main]\r\nX=5\r\nDarkMode=7"),
       IniFile::LoadResult::Undecodable, 100, 1000, false},
      {"negative numbers are numbers", mark + Utf16LeBytes(u"[Main]\r\nX=-20\r\nW=-2147483648\r\n"),
       IniFile::LoadResult::Read, -20, -2147483647 - 1, false},
      {"numbers past 32 bits give the default",
       mark + Utf16LeBytes(
                  u"[Main]\r\nX=2147483648\r\nW=-2147483649\r\nDarkMode=99999999999999999999"),
       IniFile::LoadResult::Read, 100, 1000, false},
      {"signs, spaces and letters", mark + Utf16LeBytes(u"[Main]\r\nX=+7\r\nW= 12 \r\nDarkMode=1x"),
       IniFile::LoadResult::Read, 7, 12, false},
      {"an odd byte count", mark + Utf16LeBytes(u"[Main]\r\nX=3") + "\x01",
       IniFile::LoadResult::Undecodable, 100, 1000, false},
      {"a 17 MB file is no settings file",
       mark + Utf16LeBytes(u"[Main]\r\nX=3\r\n") + std::string(17u << 20, ' '),
       IniFile::LoadResult::Unreadable, 100, 1000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    const fs::path path = dir.Write("quenda.ini", c.bytes);
    IniFile ini;
    EXPECT_EQ(ini.Load(path, Cp932()), c.result);
    // A missing key or an unparsable value gives the default, so every rejected file shows 100,
    // 1000 and false.
    EXPECT_EQ(ini.ReadInteger(u"Main", u"X", 100), c.x);
    EXPECT_EQ(ini.ReadInteger(u"Main", u"W", 1000), c.w);
    EXPECT_EQ(ini.ReadBool(u"Main", u"DarkMode", false), c.dark);
  }
}

TEST(HostileSettings, WhatIsNoFileLoadsEmpty) {
  TempDir dir;
  const struct {
    const char* label;
    fs::path path;
    IniFile::LoadResult result;
  } cases[] = {
      {"missing", dir.path() / "quenda.ini", IniFile::LoadResult::Missing},
      {"a folder", dir.path(), IniFile::LoadResult::Unreadable},
#ifndef _WIN32
      {"/dev/zero", "/dev/zero", IniFile::LoadResult::Unreadable},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    IniFile ini;
    EXPECT_EQ(ini.Load(c.path, Cp932()), c.result);
    // Whatever the result, no lines are kept after a failed load.
    EXPECT_TRUE(ini.lines().empty());
  }
#ifndef _WIN32
  const fs::path fifo = dir.path() / "fifo.ini";
  WatchedFifo watched(fifo);
  IniFile ini;
  // The FIFO is tested apart from the cases because its writer has to be waiting before Load runs.
  EXPECT_EQ(ini.Load(fifo, Cp932()), IniFile::LoadResult::Unreadable);
  EXPECT_TRUE(watched.NeverOpened());
#endif
}

}  // namespace
}  // namespace quenda
