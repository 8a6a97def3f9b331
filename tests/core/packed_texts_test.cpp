#include "tags/packed_texts.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace quenda {
namespace {

// A row whose every cell differs from the others, some empty.
RowTexts Sample() {
  RowTexts texts;
  for (std::size_t c = 0; c < texts.size(); ++c) {
    if (c % 5 != 3) texts[c] = u"c" + std::u16string(c % 7, u'x') + char16_t(u'A' + c);
  }
  texts[kColFullPath] = u"/曲/𝄞.spc";
  return texts;
}

void ExpectHolds(const PackedTexts& packed, const RowTexts& expected) {
  for (std::size_t c = 0; c < expected.size(); ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(packed[c], expected[c]);
  }
  EXPECT_EQ(packed.Unpack(), expected);
}

TEST(PackedTexts, HoldsEveryColumnOfARow) {
  ExpectHolds(PackedTexts(), RowTexts{});
  ExpectHolds(PackedTexts(Sample()), Sample());
}

TEST(PackedTexts, SetChangesOneCellAndNoOther) {
  struct Case {
    const char* name;
    std::size_t column;
    std::u16string text;
  };
  const Case cases[] = {
      {"first column longer", 0, u"a much longer file name.spc"},
      {"first column emptied", 0, u""},
      {"middle column shorter", 17, u"z"},
      {"empty cell filled", 3, u"now filled"},
      {"last column", kColFullPath, u"/other/path.spc"},
      {"last column emptied", kColFullPath, u""},
      {"same length", 6, u"c_G"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RowTexts expected = Sample();
    PackedTexts packed(expected);
    packed.Set(c.column, c.text);
    expected[c.column] = c.text;
    ExpectHolds(packed, expected);
  }
}

TEST(PackedTexts, SetTakesATextOfTheSameRow) {
  RowTexts expected = Sample();
  PackedTexts packed(expected);
  // A view into the buffer that Set rewrites.
  packed.Set(2, packed[kColFullPath]);
  expected[2] = expected[kColFullPath];
  ExpectHolds(packed, expected);
  packed.Set(kColFullPath, packed[2].substr(1));
  expected[kColFullPath] = expected[2].substr(1);
  ExpectHolds(packed, expected);
}

TEST(PackedTexts, ABuilderPacksTheColumnsGivenInOrder) {
  PackedTexts::Builder builder;
  builder.Append(u"name.spc");
  builder.Append(u"○");
  // The columns given can be read while building (a column's text may
  // depend on one before it); the others are empty once finished.
  EXPECT_EQ(builder[0], u"name.spc");
  EXPECT_EQ(builder[1], u"○");
  RowTexts expected;
  expected[0] = u"name.spc";
  expected[1] = u"○";
  ExpectHolds(builder.Finish(), expected);

  // The same builder again, from column 0.
  for (const std::u16string& text : Sample()) builder.Append(text);
  EXPECT_EQ(builder.Finish(), PackedTexts(Sample()));
  EXPECT_THROW(
      {
        for (int c = 0; c <= kColumnCount; ++c) builder.Append(u"x");
      },
      std::logic_error);
}

TEST(PackedTexts, CopiesAreWholeAndOfTheirOwn) {
  PackedTexts a(Sample());
  PackedTexts b = a;
  b.Set(4, u"changed");
  ExpectHolds(a, Sample());
  RowTexts changed = Sample();
  changed[4] = u"changed";
  ExpectHolds(b, changed);
  b = a;
  EXPECT_EQ(b, a);
  // Texts all empty hold nothing, however they came to be.
  PackedTexts emptied(RowTexts{});
  EXPECT_EQ(emptied.HeapBytes(), 0u);
  PackedTexts one;
  one.Set(7, u"x");
  one.Set(7, u"");
  EXPECT_EQ(one, PackedTexts());
  EXPECT_EQ(one.HeapBytes(), 0u);
}

TEST(PackedTexts, ComparesByEveryCell) {
  const PackedTexts a(Sample());
  PackedTexts b(Sample());
  EXPECT_EQ(a, b);
  // The same characters split between two cells otherwise.
  RowTexts moved = Sample();
  moved[0] += moved[1];
  moved[1].clear();
  EXPECT_NE(a, PackedTexts(moved));
  b.Set(33, u"");
  EXPECT_NE(a, b);
}

TEST(PackedTexts, ColumnPastTheLastThrows) {
  PackedTexts packed(Sample());
  EXPECT_THROW((void)packed.at(kColumnCount), std::out_of_range);
  EXPECT_THROW(packed.Set(kColumnCount, u"x"), std::out_of_range);
  EXPECT_EQ(packed, PackedTexts(Sample()));
}

TEST(PackedTexts, ACellOfTextsAboutToGoIsACopy) {
  // Read from a temporary, the text must outlive it.
  const std::u16string text = PackedTexts(Sample())[kColFullPath];
  EXPECT_EQ(text, u"/曲/𝄞.spc");
}

}  // namespace
}  // namespace quenda
