// Playlists: reading SPL, M3U and PLS lists of paths, and writing SPL lists
// that read back to the same files.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core_support.h"
#include "export/playlist_export.h"
#include "intake/playlist_import.h"
#include "platform/path_text.h"
#include "spc_image.h"
#include "text/utf.h"

namespace quenda {
namespace {

namespace fs = std::filesystem;
using test::RecordingTarget;
using test::SpcImage;
using test::TempDir;
using Lines = std::vector<std::u16string>;
using Paths = std::vector<std::string>;

// The UTF-16 little-endian byte-order mark as raw bytes. It goes in front of list texts here, and
// an export with no rows is expected to be this alone.
const std::string kBom(kUtf16LeMark);

// PlaylistLines reads the bytes as UTF-16 little-endian and splits them at CR, LF or CR LF; only
// CR followed by LF is merged, so "\r\na\n\n\rb" gives five lines: "", "a", "", "" and "b". A
// leading mark is dropped, a later one stays as U+FEFF, a zero unit ends the text and a lone last
// byte is ignored.
TEST(PlaylistLines, SplitsUtf16LittleEndianText) {
  const struct {
    const char* label;
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"empty file", "", {}},
      {"byte-order mark alone", kBom, {}},
      {"with byte-order mark", kBom + Utf16LeBytes(u"a.spc\r\nb.spc\r\n"), {u"a.spc", u"b.spc"}},
      {"without byte-order mark", Utf16LeBytes(u"a.spc\r\nb.spc\r\n"), {u"a.spc", u"b.spc"}},
      {"last line without a break", Utf16LeBytes(u"a\r\nb"), {u"a", u"b"}},
      {"CR, LF and CR LF", Utf16LeBytes(u"a\rb\nc\r\nd"), {u"a", u"b", u"c", u"d"}},
      {"empty lines are lines", Utf16LeBytes(u"\r\na\n\n\rb"), {u"", u"a", u"", u"", u"b"}},
      {"LF CR is two breaks", Utf16LeBytes(u"a\n\rb"), {u"a", u"", u"b"}},
      {"zero unit ends the text", Utf16LeBytes(std::u16string(u"a\r\nb\0c\r\nd", 9)), {u"a", u"b"}},
      {"odd last byte ignored", Utf16LeBytes(u"ab") + "c", {u"ab"}},
      {"non-ASCII", kBom + Utf16LeBytes(u"曲\\名.spc"), {u"曲\\名.spc"}},
      {"mark not at the start is a character", Utf16LeBytes(u"a") + kBom, {u"a\uFEFF"}},
  };
  // All cases share one EXPECT, so SCOPED_TRACE tags each failure with its case label.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(PlaylistLines(c.bytes), c.lines);
  }
}

// Records what the import asks of the list, with paths relative to root.

class PlaylistImportTest : public testing::Test {
 protected:
  // Only the six .spc names hold SPC images. The other entries are near misses the import must
  // refuse: SPC bytes under a .txt name, another playlist, a non-SPC file with no extension, and a
  // folder named like an SPC file.
  PlaylistImportTest() : target_(dir_.path()) {
    for (const char* spc : {"lists/a.spc", "lists/sub/b.spc", "music/c.spc", "x.spc",
                            "lists/with space.spc", "lists/曲.spc"})
      dir_.Write(test::U8(spc), SpcImage().bytes);
    dir_.Write("lists/spc named.txt", SpcImage().bytes);
    dir_.Write("lists/other.m3u", kBom + Utf16LeBytes(u"a.spc\r\n"));
    dir_.Write("lists/notes", "not an SPC file");
    fs::create_directories(dir_.path() / "lists" / "folder.spc");
  }

  // Imports a list holding bytes, saved as lists/<name>.
  Paths Import(const std::string& bytes, const char* name = "list.spl") {
    // Import leaves target_ as it is between calls, so a test that imports more than once clears
    // order and rows itself.
    const fs::path list = dir_.Write(fs::path("lists") / name, bytes);
    LoadPlaylist(list, target_);
    return target_.Added();
  }

  TempDir dir_;
  RecordingTarget target_;
};

// Each line is resolved against the list's folder, with "/" or "\" as a separator. A line that
// names nothing the import takes adds nothing and raises no error. The drive and share forms are
// only checked off Windows, where they are plain relative names that match no file.
TEST_F(PlaylistImportTest, ResolvesEachLineAgainstTheListsFolder) {
  const struct {
    const char* label;
    std::u16string line;
    Paths added;
  } cases[] = {
      {"bare name", u"a.spc", {"lists/a.spc"}},
      {"subfolder", u"sub/b.spc", {"lists/sub/b.spc"}},
      {"sibling folder", u"../music/c.spc", {"music/c.spc"}},
      {"dot steps", u"./sub/../a.spc", {"lists/a.spc"}},
      {"absolute", PathToText(dir_.path() / "music" / "c.spc"), {"music/c.spc"}},
      {"backslashes", u"sub\\b.spc", {"lists/sub/b.spc"}},
      {"backslash and parent", u"..\\x.spc", {"x.spc"}},
      {"space inside the name", u"with space.spc", {"lists/with space.spc"}},
      {"non-ASCII name", u"曲.spc", {"lists/曲.spc"}},
      {"spaces around the name are part of it", u" a.spc", {}},
      {"quoted", u"\"a.spc\"", {}},
      {"missing file", u"missing.spc", {}},
      {"folder", u"folder.spc", {}},
      {"the list's own folder", u".", {}},
      {"empty line", u"", {}},
      {"another playlist", u"other.m3u", {}},
      {"SPC file named .txt", u"spc named.txt", {}},
      {"not an SPC file", u"notes", {}},
      {"PLS entry line", u"File1=a.spc", {}},
      {"M3U comment", u"#EXTM3U", {}},
#ifndef _WIN32
      {"drive letter", u"C:\\lists\\a.spc", {}},
      {"drive-relative", u"c:a.spc", {}},
      {"network share", u"\\\\server\\share\\a.spc", {}},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Rows are cleared as well as order because a file with a row counts as already listed (see
    // the next test), and that would stop a later case from adding it again.
    target_.order.clear();
    target_.rows.clear();
    // Each case is a one-line list with the mark and CR LF, saved in lists/, so "../music/c.spc"
    // resolves to music/c.spc under the root.
    EXPECT_EQ(Import(kBom + Utf16LeBytes(c.line + u"\r\n")), c.added);
  }
}

TEST_F(PlaylistImportTest, AddsInLineOrderAndSkipsListedFiles) {
  // operator[] makes an empty row keyed by the normalized path, which marks x.spc as listed before
  // the import.
  target_.rows[(dir_.path() / "x.spc").lexically_normal()];
  // Traced: "sub\b.spc" adds lists/sub/b.spc, "../x.spc" is skipped as listed, and "a.spc" adds
  // lists/a.spc. The empty line adds nothing, and "sub/b.spc" and "./a.spc" name files this import
  // already added, so only the first two remain, in line order.
  const Paths added = Import(
      kBom + Utf16LeBytes(u"sub\\b.spc\r\n../x.spc\r\na.spc\r\n\r\nsub/b.spc\r\n./a.spc\r\n"));
  EXPECT_EQ(added, (Paths{"lists/sub/b.spc", "lists/a.spc"}));
}

// The list is named .m3u, yet its text is only read as UTF-16. The UTF-8 and other byte texts must
// add no file and raise no error.
TEST_F(PlaylistImportTest, ReadsOnlyUtf16) {
  const struct {
    const char* label;
    std::string bytes;
    Paths added;
  } cases[] = {
      {"UTF-16 with mark",
       kBom + Utf16LeBytes(u"a.spc\r\nsub/b.spc"),
       {"lists/a.spc", "lists/sub/b.spc"}},
      {"UTF-16 without mark",
       Utf16LeBytes(u"a.spc\r\nsub/b.spc"),
       {"lists/a.spc", "lists/sub/b.spc"}},
      {"UTF-8", "a.spc\r\nsub/b.spc\r\n", {}},
      {"UTF-8 with mark", std::string("\xEF\xBB\xBF") + "a.spc\r\n", {}},
      {"Shift-JIS", "\x8b\xc8.spc\r\na.spc\r\n", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    target_.order.clear();
    target_.rows.clear();
    EXPECT_EQ(Import(c.bytes, "list.m3u"), c.added);
  }
}

TEST_F(PlaylistImportTest, LeavesTheCurrentFolderAlone) {
  // Relative lines are resolved without changing the process's working folder, so it must be the
  // same after the import.
  const fs::path before = fs::current_path();
  Import(Utf16LeBytes(u"a.spc\r\n"));
  EXPECT_EQ(fs::current_path(), before);
}

TEST_F(PlaylistImportTest, UnreadableListThrows) {
  // A missing file and a folder must both throw runtime_error with the path followed by ": cannot
  // read" in the message, and neither may add anything.
  for (const fs::path& bad : {dir_.path() / "lists" / "missing.spl", dir_.path() / "lists"}) {
    SCOPED_TRACE(bad.string());
    try {
      LoadPlaylist(bad, target_);
      // This is reached only when LoadPlaylist returns normally, which counts as a failure.
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(bad.string() + ": cannot read"), std::string::npos)
          << e.what();
    }
  }
  EXPECT_TRUE(target_.order.empty());
}

// PlaylistLine makes the file's path relative to the list's folder, comparing whole folder names.
// It keeps the path as given when the file is on another drive or share, or is already relative.
// Names match case-insensitively on Windows and exactly elsewhere. A byte that is not valid UTF-8
// becomes 0xDC00 plus the byte, so 0xFF gives U+DCFF.
TEST(PlaylistLine, IsRelativeToTheListsFolder) {
  const struct {
    const char* label;
    const char* file;
    const char* folder;
    std::u16string line;
  } cases[] = {
#ifdef _WIN32
      {"same folder", "D:\\lists\\a.spc", "D:\\lists", u"a.spc"},
      {"subfolder", "D:\\lists\\sub\\b.spc", "D:\\lists", u"sub\\b.spc"},
      {"sibling folder", "D:\\music\\c.spc", "D:\\lists", u"..\\music\\c.spc"},
      {"other drive", "E:\\d.spc", "D:\\lists", u"E:\\d.spc"},
      {"letter case ignored", "d:\\LISTS\\a.spc", "D:\\lists", u"a.spc"},
      {"drive root", "D:\\x\\a.spc", "D:\\", u"x\\a.spc"},
      {"network share", "\\\\srv\\share\\a.spc", "D:\\lists", u"\\\\srv\\share\\a.spc"},
#else
      {"same folder", "/d/lists/a.spc", "/d/lists", u"a.spc"},
      {"subfolder", "/d/lists/sub/b.spc", "/d/lists", u"sub/b.spc"},
      {"sibling folder", "/d/music/c.spc", "/d/lists", u"../music/c.spc"},
      {"two folders up", "/e.spc", "/d/lists", u"../../e.spc"},
      {"list in the root", "/d/x/a.spc", "/", u"d/x/a.spc"},
      {"folder with trailing separator", "/d/lists/a.spc", "/d/lists/", u"a.spc"},
      {"letter case counts", "/d/Lists/a.spc", "/d/lists", u"../Lists/a.spc"},
      {"common prefix is no common folder", "/d/listsx/a.spc", "/d/lists", u"../listsx/a.spc"},
      {"dot steps in the file's path", "/d/lists/../music/./c.spc", "/d/lists", u"../music/c.spc"},
      {"relative file path kept", "music/c.spc", "/d/lists", u"music/c.spc"},
      {"escaped byte in a name", "/d/lists/\xff.spc", "/d/lists", u"\xDCFF.spc"},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(PlaylistLine(c.file, c.folder), c.line);
  }
}

// PlaylistBytes writes the mark, then one CR LF line per row from the full-path column, each line
// made relative to the list's own folder.
TEST(PlaylistBytes, MarkThenOneCrLfLinePerRow) {
  TagList list;
  EXPECT_EQ(PlaylistBytes(list, fs::path("lists") / "all.spl"), kBom);

  // Building from the current root keeps the paths absolute on both Windows and POSIX.
  const fs::path base = fs::current_path().root_path() / "d";
  for (const fs::path& file : {base / "lists" / "a.spc", base / "music" / "c.spc"}) {
    RowTexts row;
    row[kColFullPath] = PathToText(file);
    list.Append(row);
  }
  // Row 1 is ticked and row 0 is not, yet both lines are expected, so the tick does not choose the
  // rows written.
  list.SetChecked(1, true);
  // The expected line uses the platform's preferred separator, as PlaylistLine does.
  const std::u16string sep(1, fs::path::preferred_separator);
  const std::string expected =
      kBom + Utf16LeBytes(u"a.spc\r\n.." + sep + u"music" + sep + u"c.spc\r\n");
  // The count starts at 99 so the check shows it is set to 0, not just left alone.
  std::size_t leftOut = 99;
  EXPECT_EQ(PlaylistBytes(list, base / "lists" / "all.spl", &leftOut), expected);
  EXPECT_EQ(leftOut, 0u);

  // A row whose line would read back as another file is left out, and
  // counted; the rows around it keep their lines.
  TagList withBreak;
  for (const fs::path& file :
       {base / "lists" / "a.spc", base / "lists" / "two\nlines.spc", base / "music" / "c.spc"}) {
    RowTexts row;
    row[kColFullPath] = PathToText(file);
    withBreak.Append(row);
  }
  // The bytes equal the two-row output above, so the row left out leaves no blank or partial line
  // behind.
  EXPECT_EQ(PlaylistBytes(withBreak, base / "lists" / "all.spl", &leftOut), expected);
  EXPECT_EQ(leftOut, 1u);
}

// The same list is written and loaded at three places: below, at and beside the files' folders.
// Each load must give exactly files, in order.
TEST_F(PlaylistImportTest, WrittenListReadsBackToTheSameFiles) {
  const std::vector<fs::path> files = {
      dir_.path() / "music" / "c.spc",
      dir_.path() / "lists" / "a.spc",
      dir_.path() / "x.spc",
      dir_.path() / "lists" / "sub" / "b.spc",
      dir_.path() / "lists" / test::U8("曲.spc"),
      dir_.path() / "lists" / "with space.spc",
  };
  // This stays empty on Windows, where these names are not made, and leftOut is then expected to
  // be 0.
  std::vector<fs::path> unwritable;
#ifndef _WIN32
  // Names no playlist line carries: a line break splits the line, the
  // import takes a backslash for a separator, and a name that is not UTF-8
  // has no UTF-16 form.
  for (const char* name : {"music/line\nbreak.spc", "music/car\rriage.spc", "music/back\\slash.spc",
                           "music/\xff\xfe.spc"})
    unwritable.push_back(dir_.Write(name, SpcImage().bytes));
#endif
  // The files that cannot be written among the others, so that each line
  // left out is seen to move no other.
  TagList list;
  // The loop interleaves the groups with the unwritable path first at each index. With four
  // unwritable paths (u) and six files (f), the list runs u0 f0 u1 f1 u2 f2 u3 f3 f4 f5.
  for (std::size_t i = 0; i < std::max(files.size(), unwritable.size()); ++i) {
    // std::as_const gives both pointers the type const std::vector<fs::path>*, which the braced
    // list needs in order to deduce one element type.
    for (const std::vector<fs::path>* group : {&std::as_const(unwritable), &files}) {
      if (i >= group->size()) continue;
      RowTexts row;
      row[kColFullPath] = PathToText((*group)[i]);
      list.Append(row);
    }
  }
  for (const char* where : {"lists/out/all.spl", "all.spl", "music/all.spl"}) {
    SCOPED_TRACE(where);
    const fs::path spl = dir_.path() / where;
    fs::create_directories(spl.parent_path());
    std::size_t leftOut = 99;
    // SavePlaylist must report success although rows are left out, and give their count through
    // leftOut.
    ASSERT_TRUE(SavePlaylist(spl, list, &leftOut));
    EXPECT_EQ(leftOut, unwritable.size());
    target_.order.clear();
    target_.rows.clear();
    LoadPlaylist(spl, target_);
    // order holds the loaded files in line order, so a skipped line that shifted or replaced
    // another would show here.
    EXPECT_EQ(target_.order, files);
  }
}

}  // namespace
}  // namespace quenda
