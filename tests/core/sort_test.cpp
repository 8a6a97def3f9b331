/*
 * Tests the collation keys that Collator and CodeUnitKey produce, and the row order SortOrder
 * computes for a TagList, by comparing index orders with expected permutations. ByKeys and
 * ByCodeUnits turn a list of texts into a stable index order, one by Collator::SortKey and one by
 * raw UTF-16 units, so each collation case can also prove that it differs from plain code-unit
 * order. ListOf builds a TagList whose rows hold text only in the key columns, plus a distinct
 * full path. Up and Down make ascending and descending SortColumn values for the table of
 * SortOrder cases.
 */
#include "tags/sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/collation.h"

namespace quenda {
namespace {

using Texts = std::vector<std::u16string>;
using Order = std::vector<std::size_t>;

// The order of texts by their collation keys, stable.
Order ByKeys(const Collator& collator, const Texts& texts) {
  // Indexes 0 to n-1 start in input order, and stable_sort keeps texts with equal keys in that
  // order, so the expected permutations stay exact even when keys tie.
  Order order(texts.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    // Both keys are recomputed on every comparison and compared as strings, so the byte order of
    // the keys alone decides the result.
    return collator.SortKey(texts[a]) < collator.SortKey(texts[b]);
  });
  return order;
}

// The order of texts by UTF-16 code units, stable.
Order ByCodeUnits(const Texts& texts) {
  Order order(texts.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Comparing std::u16string orders by char16_t values, so a surrogate pair sorts by its units in
  // the 0xD800 range and not by its code point.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return texts[a] < texts[b]; });
  return order;
}

TEST(CollationTest, KeysOrderTextsAsTheLocaleSortsThem) {
  const struct {
    const char* label;
    const char* locale;
    Texts texts;
    Order order;
  } cases[] = {
      // Kanji by their Japanese order (亜 is the first of JIS level 1),
      // kana by their sounds with hiragana and katakana together, Latin
      // letters before kana with lower case first.
      {"Japanese", "ja_JP", {u"一", u"い", u"b", u"亜", u"ア", u"B", u"a"}, {6, 2, 5, 4, 1, 3, 0}},
      {"the same with a hyphen", "ja-JP", {u"一", u"亜", u"B", u"a"}, {3, 2, 1, 0}},
      {"full-width letters beside their half-width ones",
       "ja_JP",
       {u"Ｚｅｌｄａ", u"Mario", u"ゼルダ", u"マリオ"},
       {1, 0, 2, 3}},
      {"an unknown locale: the default order, not code units", "xx_QQ", {u"B", u"a"}, {1, 0}},
      {"the user's locale, whatever it is", "", {u"B", u"a", u"ab"}, {1, 2, 0}},
  };
  // Each case's order was chosen by hand from the locale's rules, such as a and b before kana and
  // kana before kanji in ja_JP.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // An empty locale name goes through as it is; that case only expects lower case before upper
    // and a before ab.
    const Collator collator(c.locale);
    EXPECT_EQ(ByKeys(collator, c.texts), c.order);
    // Guards the test data: if code-unit order already gave the expected order, a collator that
    // ignored the locale would still pass.
    EXPECT_NE(ByCodeUnits(c.texts), c.order) << "the case must tell collation from code units";
  }
}

TEST(CollationTest, AnyTextGetsAKeyAndTheEmptyOneIsLeast) {
  const Collator collator("ja_JP");
  // 300 equal characters make the two long texts differ only in their final character.
  const std::u16string longBase(300, u'あ');
  const Texts texts = {
      u"\xD800",         // a lone high surrogate
      u"a\xDC00z",       // a lone low surrogate inside
      longBase + u"う",  // keys longer than any first guess
      longBase + u"い", u"",
  };
  const Order order = ByKeys(collator, texts);
  // Index 4 is the empty text in the list above.
  EXPECT_EQ(order.front(), 4u) << "the empty text first";
  // Gives the position of index i in the order as an iterator, so two positions can be compared
  // with EXPECT_LT.
  const auto at = [&order](std::size_t i) { return std::find(order.begin(), order.end(), i); };
  // Text 3 ends in い and text 2 ends in う, and い comes first in kana order, so 3 must come before
  // 2.
  EXPECT_LT(at(3), at(2)) << "long texts told apart by their last character";
  for (const std::u16string& text : texts) {
    // The empty text is left out of this check.
    if (!text.empty()) {
      EXPECT_FALSE(collator.SortKey(text).empty());
    }
  }
}

TEST(CollationTest, CodeUnitKeysOrderAsTheTexts) {
  // Edge texts: the empty one, the highest unit 0xFFFF, a unit above 0xFF, the prefix pair a and
  // ab, and a surrogate pair. Every pair is checked, each text against itself too.
  const Texts texts = {u"b", u"", u"\xFFFF", u"a\x0100", u"ab", u"a", u"\xD800\xDC00", u"\x00FF"};
  // a and b are reused on every call, so each call to CodeUnitKey must leave only the new key in
  // its output. Leftover bytes would break the comparison.
  std::string a, b;
  for (const std::u16string& x : texts) {
    for (const std::u16string& y : texts) {
      CodeUnitKey(x, a);
      CodeUnitKey(y, b);
      EXPECT_EQ(a < b, x < y);
    }
  }
}

// A list of one row per entry of cells: cells[r][k] is the text of row r in
// the column of keys[k]; the path names the row.
TagList ListOf(const std::vector<Texts>& cells, const std::vector<SortColumn>& keys) {
  TagList list;
  for (std::size_t r = 0; r < cells.size(); ++r) {
    RowTexts row;
    // Only the key columns get text; every inner vector of cells needs at least keys.size()
    // entries.
    for (std::size_t k = 0; k < keys.size(); ++k)
      row[static_cast<std::size_t>(keys[k].column)] = cells[r][k];
    // A distinct path for each row, for example /3.spc for row 3. It is ASCII, so widening it byte
    // by byte to UTF-16 keeps it intact.
    const std::string path = "/" + std::to_string(r) + ".spc";
    row[kColFullPath] = std::u16string(path.begin(), path.end());
    list.Append(row);
  }
  return list;
}

constexpr SortColumn Up(int column) {
  // The second member false means ascending; Down sets it to true.
  return {column, false};
}
constexpr SortColumn Down(int column) {
  return {column, true};
}

TEST(SortTest, RowsSortByTheirColumnsForms) {
  // Worked cases: numbers 10, 9, 1, 100 ascending give rows 2, 1, 0, 3. In a number column the
  // numbers come first, then texts by collation, then empty cells, so abc, 2, empty, 10, Abd gives
  // 1, 3, 0, 4, 2. Descending turns each group round but keeps empty cells last: 3, 1, 4, 0, 2.
  const struct {
    const char* label;
    std::vector<SortColumn> keys;
    std::vector<Texts> cells;
    Order order;
  } cases[] = {
      {"numbers by value, not by text",
       {Up(kColXid6OstTrack)},
       {{u"10"}, {u"9"}, {u"1"}, {u"100"}},
       {2, 1, 0, 3}},
      {"numbers descending",
       {Down(kColXid6OstTrack)},
       {{u"10"}, {u"9"}, {u"1"}, {u"100"}},
       {3, 0, 1, 2}},
      {"signed numbers", {Up(kColId6SongTime)}, {{u"5"}, {u"-3"}, {u"+4"}}, {1, 2, 0}},
      {"dates by value, either spelling",
       {Up(kColId6DumpDate)},
       {{u"2019/05/11"}, {u"1999/12/31"}, {u"2019/5/2"}, {u"05/11/2018"}},
       {1, 3, 2, 0}},
      {"dates descending",
       {Down(kColXid6DumpDate)},
       {{u"2019/05/11"}, {u"1999/12/31"}, {u"2019/5/2"}},
       {0, 2, 1}},
      {"times by value",
       {Up(kColXid6Intro)},
       {{u"10:00:00"}, {u"9:00:00"}, {u"00:00:05"}, {u"00:01:00"}},
       {2, 3, 1, 0}},
      {"fade seconds", {Up(kColXid6Fade)}, {{u"60"}, {u"05"}, {u"10"}}, {1, 2, 0}},
      {"empty cells last, ascending",
       {Up(kColXid6OstDisc)},
       {{u""}, {u"3"}, {u""}, {u"1"}},
       {3, 1, 0, 2}},
      {"empty cells last, descending",
       {Down(kColXid6OstDisc)},
       {{u""}, {u"3"}, {u""}, {u"1"}},
       {1, 3, 0, 2}},
      {"texts in a number column after the numbers, before the empty cells",
       {Up(kColXid6Amp)},
       {{u"abc"}, {u"2"}, {u""}, {u"10"}, {u"Abd"}},
       {1, 3, 0, 4, 2}},
      {"the same descending: each part turns round in its place",
       {Down(kColXid6Amp)},
       {{u"abc"}, {u"2"}, {u""}, {u"10"}, {u"Abd"}},
       {3, 1, 4, 0, 2}},
      {"a date that is no calendar date is a text",
       {Up(kColId6DumpDate)},
       {{u"2019/02/30"}, {u"2020/01/01"}},
       {1, 0}},
      {"a time out of range is a text", {Up(kColXid6End)}, {{u"25:00:00"}, {u"23:59:59"}}, {1, 0}},
      {"texts empty last, ascending", {Up(kColId6SongTitle)}, {{u""}, {u"b"}, {u"a"}}, {2, 1, 0}},
      {"texts empty last, descending",
       {Down(kColId6SongTitle)},
       {{u""}, {u"b"}, {u"a"}},
       {1, 2, 0}},
      {"Japanese titles by collation",
       {Up(kColXid6SongTitle)},
       {{u"一"}, {u"い"}, {u"b"}, {u"亜"}, {u"ア"}, {u"B"}, {u"a"}},
       {6, 2, 5, 4, 1, 3, 0}},
      {"mixed titles by collation, descending",
       {Down(kColXid6GameTitle)},
       {{u"Ｚｅｌｄａ"}, {u"Mario"}, {u"ゼルダ"}, {u"マリオ"}},
       {3, 2, 0, 1}},
      {"file names as texts: no number reading",
       {Up(kColFileName)},
       {{u"track10.spc"}, {u"track2.spc"}},
       {0, 1}},
      {"a secondary key orders what the first leaves equal",
       {Up(kColXid6GameTitle), Up(kColXid6OstTrack)},
       {{u"B", u"2"}, {u"A", u"10"}, {u"B", u"1"}, {u"A", u"9"}},
       {3, 1, 2, 0}},
      {"a descending secondary key",
       {Up(kColXid6GameTitle), Down(kColXid6OstTrack)},
       {{u"B", u"2"}, {u"A", u"10"}, {u"B", u"1"}, {u"A", u"9"}},
       {1, 3, 0, 2}},
      {"equal rows keep their order",
       {Up(kColId6Artist)},
       {{u"x"}, {u"x"}, {u"a"}, {u"x"}},
       {2, 0, 1, 3}},
      {"equal rows keep their order descending too",
       {Down(kColId6Artist)},
       {{u"x"}, {u"x"}, {u"a"}, {u"x"}},
       {0, 1, 3, 2}},
      {"equal by every key",
       {Up(kColId6Artist), Up(kColId6Dumper)},
       {{u"x", u""}, {u"x", u""}},
       {0, 1}},
      {"no keys: the order as it is", {}, {{}, {}, {}}, {0, 1, 2}},
  };
  // Ties stay stable in both directions: x, x, a, x descending gives 0, 1, 3, 2, not the reverse
  // of the ascending order.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const TagList list = ListOf(c.cells, c.keys);
    // The result holds indexes into the unsorted list. With two keys, the second key orders only
    // the rows the first leaves equal: A10 and A9 with a descending track give 1 then 3.
    EXPECT_EQ(SortOrder(list, c.keys, "ja_JP"), c.order);
  }
}

TEST(SortTest, TheOrderPutsTheListInOrderAndBadKeysAreRefused) {
  const std::vector<SortColumn> keys{Up(kColXid6OstTrack)};
  TagList list = ListOf({{u"3"}, {u"1"}, {u"2"}}, keys);
  // After Reorder, row r holds the old row at order[r], so the tracks 3, 1, 2 read 1, 2, 3.
  list.Reorder(SortOrder(list, keys));
  for (std::size_t r = 0; r < list.size(); ++r)
    EXPECT_EQ(list.row(r).texts[kColXid6OstTrack], std::u16string(1, u'1' + r));

  // -1 and kColumnCount lie just outside the valid columns. The bad key is second, so a valid
  // first key does not stop the check.
  for (const int column : {-1, kColumnCount}) {
    const SortColumn bad[] = {Up(kColId6Artist), Up(column)};
    // This call passes no locale, unlike the table cases.
    EXPECT_THROW(SortOrder(list, bad), std::invalid_argument) << column;
  }
  // An empty list gives an empty order, not an error.
  EXPECT_TRUE(SortOrder(TagList(), keys).empty());
}

}  // namespace
}  // namespace quenda
