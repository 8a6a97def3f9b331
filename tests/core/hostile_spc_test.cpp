// Hostile SPC files: cut short anywhere, chunk sizes and text lengths at and
// past their limits, unknown and zero sub-chunk IDs. Each row gives what the
// list shows, and what a write of that row leaves in the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core_support.h"
#include "spc_image.h"
#include "tags/row_texts.h"
#include "tags/write_back.h"
#include "text/codepage.h"

namespace quenda {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::Concat;
using test::Cp932;
using test::Shown;
using test::SpcImage;
using test::Xid6Int;
using test::Xid6Text;

// A text-layout tag and a chunk of a title and a loop length: the chunk
// header at 0x10200, the title item at 0x10208 (its text from 0x1020C), the
// loop item at 0x10218 (its value from 0x1021C).
Bytes FullFile() {
  return SpcImage()
      .Text(0x2E, "Title", 32)
      .Text(0x9E, "05/11/2019", 11)
      .Text(0xA9, "180", 3)
      .Byte(0xD2, '1')
      .Xid6(Concat({Xid6Text(0x01, "xid6 title"), Xid6Int(0x31, 90 * 64000)}))
      .bytes;
}

TEST(HostileSpc, CutShortAtEveryBoundary) {
  const struct {
    const char* label;
    std::size_t size;
    const char16_t* id666;  // presence marker, title, tag format
    const char16_t* title;
    const char16_t* format;
    const char16_t* xid6;  // presence marker, title, loop
    const char16_t* xid6Title;
    const char16_t* loop;
    bool writes;
  } cases[] = {
      {"empty file", 0, u"", u"", u"", u"", u"", u"", false},
      {"signature magic only", 11, u"○", u"", u"Binary", u"", u"", u"", true},
      {"whole signature", 33, u"○", u"", u"Binary", u"", u"", u"", true},
      {"before the presence byte", 0x23, u"○", u"", u"Binary", u"", u"", u"", true},
      {"inside the song title", 0x31, u"○", u"Tit", u"Binary", u"", u"", u"", true},
      {"one byte short of the header", 0xFF, u"○", u"Title", u"Text", u"", u"", u"", true},
      {"header only", 0x100, u"○", u"Title", u"Text", u"", u"", u"", true},
      {"image without chunk", 0x10200, u"○", u"Title", u"Text", u"", u"", u"", true},
      {"half the chunk name", 0x10202, u"○", u"Title", u"Text", u"", u"", u"", true},
      {"chunk name without size", 0x10204, u"○", u"Title", u"Text", u"○", u"", u"", true},
      {"inside the size field", 0x10206, u"○", u"Title", u"Text", u"○", u"", u"", true},
      {"inside the title text", 0x10210, u"○", u"Title", u"Text", u"○", u"xid6", u"", true},
      {"inside the loop value", 0x1021E, u"○", u"Title", u"Text", u"○", u"xid6 title", u"00:00:00",
       true},
      {"whole file", 0x10220, u"○", u"Title", u"Text", u"○", u"xid6 title", u"00:01:30", true},
  };
  const Bytes full = FullFile();
  ASSERT_EQ(full.size(), 0x10220u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(c.size));
    const PackedTexts row = Shown(cut);
    EXPECT_EQ(row[kColId6Valid], c.id666);
    EXPECT_EQ(row[kColId6SongTitle], c.title);
    EXPECT_EQ(row[kColId6TagFormat], c.format);
    EXPECT_EQ(row[kColXid6Valid], c.xid6);
    EXPECT_EQ(row[kColXid6SongTitle], c.xid6Title);
    EXPECT_EQ(row[kColXid6Loop], c.loop);

    // Writing the row back keeps what it shows; a file that is no SPC file
    // is refused and left alone.
    test::TempDir dir;
    const fs::path path = dir.Write("cut.spc", cut);
    std::optional<PackedTexts> loaded = BuildRow(path, Cp932());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(WriteRow(*loaded, Cp932()), c.writes);
    const Bytes after = test::ReadAll(path);
    if (!c.writes) {
      EXPECT_EQ(after, cut);
      continue;
    }
    ASSERT_GE(after.size(), 0x10200u);
    const std::size_t kept = std::min<std::size_t>(c.size, 0x10200);
    for (std::size_t i = 0x100; i < kept; ++i) ASSERT_EQ(after[i], cut[i]) << "image byte " << i;
    const PackedTexts again = Shown(after);
    EXPECT_EQ(again[kColId6SongTitle], c.title);
    EXPECT_EQ(again[kColXid6SongTitle], c.xid6Title);
    EXPECT_EQ(test::ListFolder(dir.path()), std::vector<std::string>{"cut.spc"});
  }
}

// The chunk's size field as the file gives it, over a body of one title.
Bytes ChunkWithSize(std::uint32_t size) {
  return SpcImage()
      .Append({'x', 'i', 'd', '6', static_cast<std::uint8_t>(size),
               static_cast<std::uint8_t>(size >> 8), static_cast<std::uint8_t>(size >> 16),
               static_cast<std::uint8_t>(size >> 24)})
      .Append(Xid6Text(0x01, "abc"))
      .bytes;
}

TEST(HostileSpc, ChunkSizesAtAndPastTheBuffer) {
  const struct {
    const char* label;
    std::uint32_t size;
    const char16_t* title;
  } cases[] = {
      {"size 0: an empty chunk", 0, u""},
      {"size 1: the item reaches past the end", 1, u""},
      {"size 7: one byte short of the item", 7, u""},
      {"size 8: the item exactly", 8, u"abc"},
      {"size 9464: the largest the format's buffer holds", 9464, u"abc"},
      {"size 9465: one past it, bytes missing read as zero", 9465, u"abc"},
      {"size 0xFFFFFFFF", 0xFFFFFFFF, u"abc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const PackedTexts row = Shown(ChunkWithSize(c.size));
    EXPECT_EQ(row[kColXid6Valid], u"○");
    EXPECT_EQ(row[kColXid6SongTitle], c.title);
  }
}

TEST(HostileSpc, TextLengthsAtAndPastTheLimit) {
  const struct {
    const char* label;
    std::uint16_t length;
    std::size_t titleBytes;  // how many of the text's bytes the row shows
    bool gameFollows;        // whether the item after it is still read
  } cases[] = {
      {"length 0", 0, 0, true},
      {"length 255", 255, 255, true},
      // 255 bytes are kept and the parse goes on after them, at the text's
      // 256th byte, which is no ID.
      {"length 256", 256, 255, false},
      {"length 65535 reaches past the chunk", 65535, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Bytes body = {0x01, 0x01, static_cast<std::uint8_t>(c.length),
                  static_cast<std::uint8_t>(c.length >> 8)};
    body.insert(body.end(), std::min<std::size_t>(c.length, 300), 'x');
    while (body.size() % 4 != 0) body.push_back(0);
    body = Concat({body, Xid6Text(0x02, "game")});
    const PackedTexts row = Shown(SpcImage().Xid6(body).bytes);
    EXPECT_EQ(row[kColXid6Valid], u"○");
    EXPECT_EQ(row[kColXid6SongTitle], std::u16string(c.titleBytes, u'x'));
    EXPECT_EQ(row[kColXid6GameTitle], c.gameFollows ? u"game" : u"");
  }
}

TEST(HostileSpc, UnknownAndZeroIdsAndPadding) {
  const struct {
    const char* label;
    Bytes body;
    const char16_t* title;
    const char16_t* game;
  } cases[] = {
      {"zero IDs are padding", Concat({Bytes(4, 0), Xid6Text(0x01, "abc")}), u"abc", u""},
      {"zero ID inside an item's place", Concat({Bytes{0, 0}, Xid6Text(0x01, "abc")}), u"abc", u""},
      {"unknown ID 0x08 stops the parse",
       Concat({Xid6Text(0x01, "abc"), Bytes{0x08, 0, 0, 0}, Xid6Text(0x02, "game")}), u"abc", u""},
      {"unknown ID 0xFF first", Concat({Bytes{0xFF, 1, 4, 0}, Xid6Text(0x01, "abc")}), u"", u""},
      {"ID 0x15 just past the known ones", Concat({Bytes{0x15, 0, 0, 0}, Xid6Text(0x01, "abc")}),
       u"", u""},
      {"a chunk of nothing but padding", Bytes(64, 0), u"", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const PackedTexts row = Shown(SpcImage().Xid6(c.body).bytes);
    EXPECT_EQ(row[kColXid6Valid], u"○");
    EXPECT_EQ(row[kColXid6SongTitle], c.title);
    EXPECT_EQ(row[kColXid6GameTitle], c.game);
    for (int column = kColXid6Artist; column <= kColXid6Amp; ++column)
      EXPECT_EQ(row[column], u"") << "column " << column;
  }
}

}  // namespace
}  // namespace quenda
