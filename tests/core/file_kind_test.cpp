/*
 * Tests ClassifyPath, which sorts a path into a FileKind, and the checks OpenListedFileSource
 * makes when it opens a file. The table test creates each case in one shared temporary folder as a
 * file or a folder and then classifies it. Those cases show the order of rules: a playlist-style
 * extension decides first, then being a folder, then the leading magic bytes. The second test runs
 * only off Windows. It uses a FIFO and device files to show that special files come back
 * Unreadable or NotRegular and are not read.
 */
#include "intake/file_kind.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "spc_image.h"
#include "tags/id666.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace quenda {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::SpcImage;
using test::TempDir;

using namespace std::string_view_literals;

// Copies the bytes one by one. A string_view made with the sv suffix keeps embedded NUL bytes,
// which the cabinet and rar magics need.
Bytes Text(std::string_view s) {
  return Bytes(s.begin(), s.end());
}

struct KindCase {
  const char* label;
  const char* name;
  // A file with these bytes; none means a folder, or nothing when missing.
  std::optional<Bytes> content;
  // When true, nothing is created, so the path stays absent or sits under a regular file.
  bool missing;
  FileKind expected;
};

TEST(FileKindTest, ClassesByExtensionThenFolderThenContent) {
  const Bytes spc = SpcImage().bytes;
  // The cut, offset and lower-case cases show that content only counts when the whole magic is
  // present, starts at byte zero and matches case exactly. Four bytes are still enough for a zip.
  const KindCase cases[] = {
      {"spc by content", "song.spc", spc, false, FileKind::Spc},
      {"spc under an unknown extension", "song.sp5", spc, false, FileKind::Spc},
      {"spc without extension", "song", spc, false, FileKind::Spc},
      {"m3u wins over content", "list.m3u", spc, false, FileKind::Playlist},
      {"spl upper case", "tune.SPL", Text("x"), false, FileKind::Playlist},
      {"pls mixed case", "radio.PlS", Text(""), false, FileKind::Playlist},
      {"700", "song.700", spc, false, FileKind::Spc700Named},
      {"7se upper case", "song.7SE", spc, false, FileKind::Spc700Named},
      {"spf", "song.spf", spc, false, FileKind::Spf},
      {"last dot decides", "song.spc.txt", spc, false, FileKind::TabText},
      {"dot file", ".txt", Text(""), false, FileKind::TabText},
      {"longer extension", "song.txts", Text("plain"), false, FileKind::Unknown},
      {"dot in a folder name only", "list.spl/song", spc, false, FileKind::Spc},
      {"folder", "plain", std::nullopt, false, FileKind::Folder},
      {"folder with a content-tested extension", "set.spc", std::nullopt, false, FileKind::Folder},
      {"folder classed by its name", "x.spl", std::nullopt, false, FileKind::Playlist},
      {"missing", "gone.spc", std::nullopt, true, FileKind::Unreadable},
      {"path under a file", "song.spc/inner", std::nullopt, true, FileKind::Unreadable},
      {"empty file", "empty.bin", Text(""), false, FileKind::Unknown},
      {"cabinet", "a.cab", Text("MSCF\0\0\0\0 padding"sv), false, FileKind::Cabinet},
      {"rar", "a.rar", Text("Rar!\x1a\x07\x00 padding"sv), false, FileKind::Rar},
      {"7-zip", "a.7z", Text("7z\xbc\xaf\x27\x1c more"), false, FileKind::SevenZipOrZip},
      {"zip", "a.zip", Text("PK\x03\x04 and more bytes"), false, FileKind::SevenZipOrZip},
      {"short zip", "tiny.zip", Text("PK\x05\x06"), false, FileKind::SevenZipOrZip},
      {"zsnes state", "game.zst", Text("ZSNES Save State File"), false, FileKind::ZsnesState},
      {"cut zsnes magic", "cut.zst", Text("ZSNES Sav"), false, FileKind::Unknown},
      {"cut spc magic", "cut.spc", Text("SNES-SPC70"), false, FileKind::Unknown},
      {"spc magic not at the start", "off.spc", Text(" SNES-SPC700"), false, FileKind::Unknown},
      {"magic case matters", "lower.spc", Text("snes-spc700"), false, FileKind::Unknown},
  };

  TempDir dir;
  // "path under a file" needs song.spc to be there before its turn.
  dir.Write("song.spc", spc);
  // The cases share one folder, so a case can rely on entries left by earlier ones.
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.label);
    fs::path path = dir.path() / c.name;
    if (!c.missing) {
      if (c.content) {
        // The returned path is used from here on.
        path = dir.Write(c.name, *c.content);
      } else {
        fs::create_directories(path);
      }
    }
    // Printing the path shows which entry failed.
    EXPECT_EQ(ClassifyPath(path), c.expected) << path;
  }
}

#ifndef _WIN32
// Special files are never opened for reading: a FIFO without a writer would
// block the load forever.
TEST(FileKindTest, SpecialFilesArePassedOverWithoutBlocking) {
  TempDir dir;
  const fs::path fifo = dir.path() / "pipe.spc";
  // ASSERT stops the test here, since every later FIFO check needs the pipe to exist.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(ClassifyPath(fifo), FileKind::Unreadable);
  cID666 rec;
  // The tag reader must also refuse the FIFO instead of waiting for a writer.
  EXPECT_FALSE(rec.ReadTag(fifo));
  // A character device counts as unreadable even though opening it would not block.
  EXPECT_EQ(ClassifyPath("/dev/null"), FileKind::Unreadable);
  EXPECT_FALSE(rec.ReadTag("/dev/zero"));

  // A file a listing showed as regular and that became a FIFO before it was
  // opened: opened without blocking, found out and closed.
  OpenStatus status = OpenStatus::Opened;
  EXPECT_EQ(OpenListedFileSource(fifo, &status), nullptr);
  EXPECT_EQ(status, OpenStatus::NotRegular);
  // A folder and a missing path each report their own status, separate from NotRegular.
  EXPECT_EQ(OpenListedFileSource(dir.path(), &status), nullptr);
  EXPECT_EQ(status, OpenStatus::Folder);
  EXPECT_EQ(OpenListedFileSource(dir.path() / "gone.spc", &status), nullptr);
  EXPECT_EQ(status, OpenStatus::Failed);
}
#endif

}  // namespace
}  // namespace quenda
