/*
 * Checks one row's texts as the columns show them. CheckRowTexts first looks for dates that are no
 * calendar dates and for lengths and fades missing from both blocks. Only when both presence cells
 * hold kPresenceMarker does it compare the ID666 and xid6 blocks pair by pair, then the song
 * length, then the fade. Each finding is appended to out as a Raised that does not yet know its
 * row.
 */
#include "check/row_check.h"

#include <array>
#include <string>

#include "check/texts.h"
#include "tags/find.h"
#include "text/format.h"
#include "text/parse.h"

namespace quenda::check {

namespace {

// U+FFFD, the replacement character; at the end of an ID666 text, IsCutOf takes it for a
// double-byte character cut in half.
constexpr char16_t kReplacement = u'\uFFFD';

using Text = std::u16string;

std::u16string_view Cell(const PackedTexts& texts, int column) {
  return texts[static_cast<std::size_t>(column)];
}

bool BothBlocks(const PackedTexts& texts) {
  return Cell(texts, kColId6Valid) == kPresenceMarker &&
         Cell(texts, kColXid6Valid) == kPresenceMarker;
}

// An empty cell is skipped, so only a date that is shown but will not parse gives bad-date for its
// own column.
void Dates(const PackedTexts& texts, std::vector<Raised>& out) {
  for (const int column : {kColId6DumpDate, kColXid6DumpDate}) {
    const std::u16string_view date = Cell(texts, column);
    if (date.empty() || ParseDate(date)) continue;
    const bool id666 = column == kColId6DumpDate;
    out.push_back({Id::BadDate,
                   {column},
                   Text(id666 ? u"ID666" : u"xid6") + u"の作成月日" + Quoted(date) +
                       u"は暦にない日付です"});
  }
}

constexpr std::array kXid6Lengths = {kColXid6Intro, kColXid6Loop, kColXid6End};

// Only intro, loop and end count as a length; a loop count alone does not.
bool AnyXid6Length(const PackedTexts& texts) {
  for (const int c : kXid6Lengths) {
    if (!Cell(texts, c).empty()) return true;
  }
  return false;
}

void Missing(const PackedTexts& texts, std::vector<Raised>& out) {
  // no-length needs the ID666 song time and all three xid6 length cells empty; a length in either
  // block is enough to pass.
  if (Cell(texts, kColId6SongTime).empty() && !AnyXid6Length(texts)) {
    out.push_back({Id::NoLength,
                   {kColId6SongTime, kColXid6Intro, kColXid6Loop, kColXid6End},
                   u"曲の長さがID666にもxid6にもありません。プレーヤーは曲の終わりを知りません"});
  }
  if (Cell(texts, kColId6FadeLength).empty() && Cell(texts, kColXid6Fade).empty()) {
    out.push_back({Id::NoFade,
                   {kColId6FadeLength, kColXid6Fade},
                   u"フェードの長さがID666にもxid6にもありません"});
  }
}

// Called only when both cells hold text and the texts differ. A prefix gives a note rather than a
// warning. tooLong tells whether the xid6 text, encoded in cp, is wider than the ID666 field; if
// so, the message says it was cut to that width, and otherwise that only its start was kept.
void TextPair(const ColumnPair& pair, std::u16string_view a, std::u16string_view x,
              const CodePage& cp, std::vector<Raised>& out) {
  const std::u16string_view name = ColumnName(pair.id666);
  if (IsCutOf(a, x)) {
    const std::size_t width = Column(pair.id666).width;
    const bool tooLong = cp.Encode(x).size() > width;
    out.push_back({Id::TextCut,
                   {pair.id666, pair.xid6},
                   u"ID666の" + Text(name) + Quoted(a) +
                       (tooLong ? u"はxid6の" + Quoted(x) + u"を" + Decimal(width) +
                                      u"バイトに切り詰めたものです"
                                : u"はxid6の" + Quoted(x) + u"の先頭だけです")});
    return;
  }
  out.push_back({Id::TextDiffers,
                 {pair.id666, pair.xid6},
                 u"ID666の" + Text(name) + Quoted(a) + u"とxid6の" + Text(name) + Quoted(x) +
                     u"が異なります"});
}

bool SameDate(std::u16string_view a, std::u16string_view x) {
  const auto da = ParseDate(a), dx = ParseDate(x);
  // Two dates that both parse are equal by year, month and day, even when written differently; if
  // either fails to parse, only identical texts match.
  if (da && dx) return da->year == dx->year && da->month == dx->month && da->day == dx->day;
  return a == x;
}

// The pairs of columns that show one item in both blocks.
void Pairs(const PackedTexts& texts, const CodePage& cp, std::vector<Raised>& out) {
  for (const ColumnPair& pair : kColumnPairs) {
    const std::u16string_view a = Cell(texts, pair.id666);
    const std::u16string_view x = Cell(texts, pair.xid6);
    // Empty cells and equal texts raise nothing, whatever the column's form.
    if (a.empty() || x.empty() || a == x) continue;
    switch (Column(pair.id666).form) {
      case ColumnForm::Text:
        TextPair(pair, a, x, cp, out);
        break;
      case ColumnForm::Date:
        if (!SameDate(a, x)) {
          out.push_back({Id::DateDiffers,
                         {pair.id666, pair.xid6},
                         u"ID666の作成月日" + Quoted(a) + u"とxid6の" + Quoted(x) + u"が異なります"});
        }
        break;
      case ColumnForm::EmulatorName:
        out.push_back({Id::EmulatorDiffers,
                       {pair.id666, pair.xid6},
                       u"ID666のSPC作成元" + Quoted(a) + u"とxid6の" + Quoted(x) + u"が異なります"});
        break;
      default:
        break;
    }
  }
}

// ID666 seconds against the xid6 intro + loop x count + end. The xid6 cells
// show whole seconds, each cut short by less than one (the loop by less
// than one per pass); the ID666 length may be the exact total cut or
// rounded to seconds.
void Length(const PackedTexts& texts, std::vector<Raised>& out) {
  const std::u16string_view id666 = Cell(texts, kColId6SongTime);
  if (id666.empty() || !AnyXid6Length(texts)) return;
  const auto seconds = ParseInteger(id666);
  if (!seconds) return;
  std::int64_t total = 0, slack = 0;
  std::int64_t parts[3] = {};
  for (std::size_t i = 0; i < kXid6Lengths.size(); ++i) {
    const std::u16string_view cell = Cell(texts, kXid6Lengths[i]);
    if (cell.empty()) continue;
    const auto part = TimeSeconds(cell);
    // A cell that TimeSeconds cannot read ends the comparison without a finding, as does a loop
    // count that is unreadable or below 1.
    if (!part) return;
    parts[i] = *part;
  }
  std::int64_t count = 1;
  if (const std::u16string_view c = Cell(texts, kColXid6LoopCount); !c.empty()) {
    const auto n = ParseInteger(c);
    if (!n || *n < 1) return;
    count = *n;
  }
  total = parts[0] + parts[1] * count + parts[2];
  for (std::size_t i = 0; i < kXid6Lengths.size(); ++i) {
    // Each filled cell may have lost less than a second, and the loop loses that on every pass.
    // For example, intro 0:00:30, loop 0:01:00 with count 2 and end 0:00:10 give a total of 160
    // and a slack of 4, so an ID666 length from 160 to 164 agrees.
    if (!Cell(texts, kXid6Lengths[i]).empty()) slack += kXid6Lengths[i] == kColXid6Loop ? count : 1;
  }
  if (*seconds >= total && *seconds <= total + slack) return;
  Text xid6 = u"イントロ" + Decimal(parts[0]) + u"秒+ループ" + Decimal(parts[1]) + u"秒×" +
              Decimal(count) + u"回+終了" + Decimal(parts[2]) + u"秒=" + Decimal(total) + u"秒";
  out.push_back({Id::LengthDiffers,
                 {kColId6SongTime, kColXid6Intro, kColXid6Loop, kColXid6LoopCount, kColXid6End},
                 u"ID666の曲の長さは" + Decimal(*seconds) + u"秒、xid6は" + xid6 + u"です"});
}

// ID666 milliseconds against the xid6 whole seconds (60 for a minute or
// more).
void Fade(const PackedTexts& texts, std::vector<Raised>& out) {
  const std::u16string_view id666 = Cell(texts, kColId6FadeLength);
  const std::u16string_view xid6 = Cell(texts, kColXid6Fade);
  if (id666.empty() || xid6.empty()) return;
  const auto ms = ParseInteger(id666);
  const auto s = ParseInteger(xid6);
  if (!ms || !s) return;
  // An ID666 fade agrees if it is cut or rounded to the xid6 seconds. For example, 9600 ms gives
  // cut 9 and rounded 10, so an xid6 fade of 9 or 10 passes. An xid6 value of 60 or more means a
  // minute or more, so any fade that rounds to 60 s or more agrees.
  const std::int64_t cut = *ms / 1000, rounded = (std::int64_t{*ms} + 500) / 1000;
  const bool same = *s >= 60 ? rounded >= 60 : (cut == *s || rounded == *s);
  if (same) return;
  out.push_back({Id::FadeDiffers,
                 {kColId6FadeLength, kColXid6Fade},
                 u"ID666のフェードは" + Decimal(*ms) + u"ミリ秒、xid6は" + Decimal(*s) +
                     (*s >= 60 ? u"秒以上です" : u"秒です")});
}

}  // namespace

void CheckRowTexts(const PackedTexts& texts, const CodePage& cp, std::vector<Raised>& out) {
  Dates(texts, out);
  Missing(texts, out);
  if (!BothBlocks(texts)) return;
  Pairs(texts, cp, out);
  Length(texts, out);
  Fade(texts, out);
}

// Reads exactly three colon-separated parts, each of one to nine digits, so the sum cannot
// overflow. Minutes and seconds may be at most 59 but need not have two digits. For example,
// "1:02:03" gives 3723, while "62:03" and "1:60:00" give nullopt.
std::optional<std::int64_t> TimeSeconds(std::u16string_view text) {
  std::int64_t parts[3] = {};
  std::size_t part = 0, digits = 0;
  for (const char16_t c : text) {
    if (c == u':') {
      if (digits == 0 || ++part > 2) return std::nullopt;
      digits = 0;
    } else if (c >= u'0' && c <= u'9') {
      if (++digits > 9) return std::nullopt;
      parts[part] = parts[part] * 10 + (c - u'0');
    } else {
      return std::nullopt;
    }
  }
  if (part != 2 || digits == 0 || parts[1] > 59 || parts[2] > 59) return std::nullopt;
  return parts[0] * 3600 + parts[1] * 60 + parts[2];
}

bool IsCutOf(std::u16string_view id666, std::u16string_view xid6) {
  if (id666.empty() || id666.size() >= xid6.size() + 1) return false;
  if (id666.size() < xid6.size() && xid6.starts_with(id666)) return true;
  // Cut through a double-byte character: its lead byte alone is left.
  return id666.back() == kReplacement && xid6.starts_with(id666.substr(0, id666.size() - 1));
}

}  // namespace quenda::check
