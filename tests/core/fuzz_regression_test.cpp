// Inputs the fuzz targets found, each a row with what it must give.
#include <gtest/gtest.h>

#include "core_support.h"
#include "spc_image.h"
#include "tags/row_texts.h"
#include "tags/write_back.h"
#include "text/codepage.h"

namespace quenda {
namespace {

using test::Bytes;
using test::Cp932;
using test::Shown;
using test::SpcImage;

Bytes WrittenFrom(const PackedTexts& row, const Bytes& original) {
  cID666 rec;
  RowToRecord(row, Cp932(), rec);
  return rec.BuildFile(original);
}

// tag_reader_fuzz: a chunk whose only item is a loop of 768 ticks, shown as
// 00:00:00. A length under a second counts as content, so the first write
// keeps a chunk, but is not written, so the chunk is empty; the second write
// then drops it. The row settles after two writes, not one. The 15 bytes
// before the chunk stay where they were, and the 19 from the unknown ID 0xE2
// on stay in the chunk until it is dropped.
TEST(FuzzRegression, BlockKeptOnlyByALengthUnderASecondGoesInTwoWrites) {
  const Bytes chunk = {0x78, 0x69, 0x64, 0x36, 0x00, 0x00, 0x3e, 0x49, 0x00, 0x31, 0x04,
                       0x04, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x04, 0x04, 0x00, 0x00,
                       0xe2, 0x04, 0x00, 0x34, 0x00, 0x05, 0x00, 0x35, 0x00, 0x02, 0x00,
                       0x36, 0x04, 0x04, 0x00, 0x00, 0x00, 0x01, 0x00};
  SpcImage image;
  image.Byte(0, '&');  // no signature: the chunk is read all the same
  image.Append(Bytes(15, 0)).Append(chunk);

  const PackedTexts first = Shown(image.bytes);
  EXPECT_EQ(first[kColXid6Valid], u"○");
  EXPECT_EQ(first[kColXid6Loop], u"00:00:00");
  EXPECT_EQ(first[kColXid6LoopCount], u"");

  const Bytes once = WrittenFrom(first, image.bytes);
  Bytes gapAndChunk(15, 0);
  gapAndChunk.insert(gapAndChunk.end(), {'x', 'i', 'd', '6', 19, 0, 0, 0});
  gapAndChunk.insert(gapAndChunk.end(), chunk.end() - 19, chunk.end());
  EXPECT_EQ(Bytes(once.begin() + 0x10200, once.end()), gapAndChunk);
  const PackedTexts second = Shown(once);
  EXPECT_EQ(second[kColXid6Valid], u"○");
  EXPECT_EQ(second[kColXid6Loop], u"");

  const Bytes twice = WrittenFrom(second, once);
  EXPECT_EQ(twice.size(), 0x10200u + 15);
  EXPECT_EQ(Shown(twice)[kColXid6Valid], u"");
  EXPECT_EQ(WrittenFrom(Shown(twice), twice), twice);
}

}  // namespace
}  // namespace quenda
