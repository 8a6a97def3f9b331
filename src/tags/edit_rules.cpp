/*
 * Moves tag texts between a row of the tag list and the edit dialog's boxes, by each column's
 * form. LoadFields fills EditFields from a row's texts, leaving held columns as they are, and
 * StoreFields builds the row's tag cells back from the boxes, clearing any box whose value is
 * refused so the dialog shows what was stored. Between the two, CheckXid6Times corrects and totals
 * the xid6 length boxes, the copies and overlays carry texts between the ID666 and xid6 boxes, and
 * the amplification helpers convert that box to and from a typed answer.
 */
#include "tags/edit_rules.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "tags/id666.h"
#include "text/utf.h"

namespace quenda {

namespace {

using B = EditBox;

void EmptyAll(std::span<std::u16string, 3> boxes) {
  for (std::u16string& box : boxes) box.clear();
}

// The longest length an xid6 field holds: its ticks of 1/64000 s are a
// signed 32-bit number (9:19:14). Every length a file gives is within it.
constexpr std::int64_t kLongestLength = std::numeric_limits<std::int32_t>::max() / 64000;

// One length of the time check in seconds, its boxes corrected.
std::int64_t CheckLength(std::span<std::u16string, 3> boxes) {
  // Hours, minutes and seconds: boxes 1, 2 and 5 give 3600 + 120 + 5 = 3725 seconds.
  static constexpr std::int64_t kWeights[3] = {3600, 60, 1};
  std::int64_t sum = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    // Below zero, as the -1 fallback is, the box is cleared and adds nothing.
    std::int64_t part = std::int64_t{IntegerOr(boxes[i], -1)} * kWeights[i];
    if (part < 0) {
      boxes[i].clear();
      part = 0;
    }
    sum += part;
  }
  // Longer than the field holds: the longest it holds, as a load shows it.
  if (sum > kLongestLength) {
    // kLongestLength is 33554 seconds, so the boxes read 9, 19 and 14.
    boxes[0] = Decimal(kLongestLength / 3600);
    boxes[1] = Decimal(kLongestLength % 3600 / 60);
    boxes[2] = Decimal(kLongestLength % 60);
    sum = kLongestLength;
  }
  return sum;
}

// The text fields of each block in the order the copies handle them, and the
// ID666 length each is cut to on the way up.
struct TextPair {
  EditBox id666, xid6;
};
constexpr TextPair kTextPairs[] = {
    {B::Id6SongTitle, B::Xid6SongTitle}, {B::Id6GameTitle, B::Xid6GameTitle},
    {B::Id6Dumper, B::Xid6Dumper},       {B::Id6Comment, B::Xid6Comment},
    {B::Id6Artist, B::Xid6Artist},
};
// Dates pair box for box, year with year, so a copy moves them without parsing.
constexpr TextPair kDatePairs[] = {
    {B::Id6Year, B::Xid6Year}, {B::Id6Month, B::Xid6Month}, {B::Id6Day, B::Xid6Day}};

}  // namespace

// Year at width 4, month and day unpadded: 2019/03/07 fills 2019, 3 and 7.
std::array<std::u16string, 3> DateBoxTexts(const Date& date) {
  return {Decimal(date.year, 4), Decimal(date.month), Decimal(date.day)};
}

std::array<std::u16string, 3> DateBoxesOf(std::u16string_view column) {
  if (const auto date = ParseDate(column)) return DateBoxTexts(*date);
  // A date the store writes but the calendar refuses, such as 2019/13/45:
  // four, two and two digits that the store takes (year above 1900, month
  // and day above 0) keep their numbers, so storing them gives the text back.
  const auto digits = [&](std::size_t at, std::size_t count) -> std::int32_t {
    const std::u16string_view part = column.substr(at, count);
    // Digits only, so a sign or space inside a part gives -1 whatever IntegerOr would make of it.
    const bool all = std::all_of(part.begin(), part.end(), [](char16_t c) {
      return c >= u'0' && c <= u'9';
    });
    return all ? IntegerOr(part, -1) : -1;
  };
  // Anything not shaped as four digits, slash, two digits, slash, two digits leaves all three
  // boxes empty.
  if (column.size() != 10 || column[4] != u'/' || column[7] != u'/') return {};
  const std::int32_t y = digits(0, 4), m = digits(5, 2), d = digits(8, 2);
  // 1900/05/05 fails the year rule; 2019/13/45 passes and keeps 13 and 45.
  if (y <= 1900 || m < 1 || d < 1) return {};
  // The year keeps its typed digits while month and day lose a leading zero: 2019/13/05 fills
  // 2019, 13 and 5, which StoreDate pads back to 2019/13/05.
  return {std::u16string(column.substr(0, 4)), Decimal(m), Decimal(d)};
}

bool TimeBoxesOf(std::u16string_view column, std::span<std::u16string, 3> boxes) {
  const auto time = ParseTime(column);
  if (!time) return false;
  boxes[0] = Decimal(time->hours);
  boxes[1] = Decimal(time->minutes);
  boxes[2] = Decimal(time->seconds);
  return true;
}

// The item is the emulator code itself; a name outside the emulator range gives -1, no item.
std::int32_t EmulatorItemOf(std::u16string_view column) {
  return EmulatorCodeOf(column);
}

std::int32_t TagFormatItemOf(std::u16string_view column) {
  const std::int32_t format = TagFormatOf(column);
  // A format past the box's last item takes that last item; text naming no format gives -1.
  return format < 0 ? -1 : std::min(format, kTagFormatItems - 1);
}

std::array<bool, kMuteVoices> MuteBoxesOf(std::u16string_view column, const CodePage& cp) {
  std::array<bool, kMuteVoices> mute{};
  if (column.empty()) return mute;
  // Voices are counted in code page bytes: voice i is muted only when byte i is 'O', and a text
  // shorter than eight bytes leaves the rest unmuted.
  const std::string bytes = cp.Encode(column);
  for (std::size_t i = 0; i < mute.size() && i < bytes.size(); ++i) mute[i] = bytes[i] == 'O';
  return mute;
}

void LoadFields(const PackedTexts& row, const EditHolds& holds, const CodePage& cp, EditFields& f) {
  // Every tag column; the file name (0) and full path (33) never reach the boxes.
  for (int c = kColId6Valid; c <= kColXid6Amp; ++c) {
    const ColumnInfo& col = Column(c);
    const std::u16string_view text = row[static_cast<std::size_t>(c)];
    const bool held = holds[HoldOf(c)];
    const auto first = static_cast<std::size_t>(FirstBox(c));
    std::u16string& box = f.boxes[first];
    if (col.form == ColumnForm::LoopCount) {
      // Without a loop there is nothing to count, whatever the count's hold
      // says.
      if (!held) {
        box = text;
      } else if (!holds[HoldOf(col.partner)] &&
                 !ParseTime(row[static_cast<std::size_t>(col.partner)])) {
        // A count held at 3, loading a row whose unheld loop column holds no time, is emptied.
        box.clear();
      }
      continue;
    }
    if (held) continue;
    switch (col.form) {
      case ColumnForm::Marker:
        // Any text but the marker, empty included, marks the block absent.
        f.Absent(col.block) = text != kPresenceMarker;
        break;
      case ColumnForm::Date: {
        const auto texts = DateBoxesOf(text);
        std::copy(texts.begin(), texts.end(), f.Three(EditBox(first)).begin());
        break;
      }
      case ColumnForm::Time:
        if (!TimeBoxesOf(text, f.Three(EditBox(first)))) EmptyAll(f.Three(EditBox(first)));
        break;
      case ColumnForm::EmulatorName:
        f.Choice(c) = EmulatorItemOf(text);
        break;
      case ColumnForm::TagFormatName:
        f.Choice(c) = TagFormatItemOf(text);
        break;
      case ColumnForm::Mute:
        f.mute = MuteBoxesOf(text, cp);
        break;
      default:
        // Every other box shows the column's text as it is.
        box = text;
        break;
    }
  }
}

std::u16string StoreDate(std::span<std::u16string, 3> boxes) {
  const std::int32_t y = IntegerOr(boxes[0], -1);
  const std::int32_t m = IntegerOr(boxes[1], -1);
  const std::int32_t d = IntegerOr(boxes[2], -1);
  // No calendar check, so 2019/13/45 stores as typed, matching DateBoxesOf; boxes 2019, 3 and 7
  // give 2019/03/07.
  if (y > 1900 && m > 0 && d > 0) {
    return Decimal(y, 4) + u'/' + Decimal(m, 2) + u'/' + Decimal(d, 2);
  }
  // One refused part empties all three boxes along with the cell.
  EmptyAll(boxes);
  return {};
}

std::u16string StoreCount(std::u16string& box) {
  const std::int32_t n = IntegerOr(box, -1);
  if (n >= 0) return Decimal(n);
  box.clear();
  return {};
}

std::u16string StoreTime(std::span<std::u16string, 3> boxes) {
  std::int32_t parts[3];
  bool any = false;
  for (std::size_t i = 0; i < 3; ++i) {
    parts[i] = IntegerOr(boxes[i], -1);
    // A time is kept only when some part is above zero; then negative parts print as 00 and
    // nothing carries, so boxes x, 3 and 90 give 00:03:90 with the first box cleared.
    any = any || parts[i] > 0;
  }
  std::u16string text;
  if (any) {
    for (std::size_t i = 0; i < 3; ++i) {
      if (i > 0) text += u':';
      text += Decimal(std::max(parts[i], 0), 2);
    }
  }
  for (std::size_t i = 0; i < 3; ++i) {
    if (parts[i] < 0) boxes[i].clear();
  }
  return text;
}

std::u16string StoreLoopCount(std::u16string& box) {
  const std::int32_t n = IntegerOr(box, -1);
  // A count of 0 or 1 is cleared, as counts are stored only from 2.
  if (n >= 2) return Decimal(n);
  box.clear();
  return {};
}

std::u16string StoreFade(std::u16string& box) {
  const std::int32_t n = IntegerOr(box, -1);
  // At least two digits, 5 giving 05; values above 60 pass here, only CheckXid6Times limits them.
  if (n >= 0) return Decimal(n, 2);
  box.clear();
  return {};
}

std::u16string StoreMute(const std::array<bool, kMuteVoices>& mute) {
  std::uint32_t mask = 0;
  for (int voice = 0; voice < kMuteVoices; ++voice) {
    // Voice v sets bit v: voices 0 and 3 muted give mask 9.
    if (mute[static_cast<std::size_t>(voice)]) mask |= 1u << voice;
  }
  return MuteText(mask);
}

std::u16string StoreAmp(std::u16string& box) {
  const std::int32_t n = IntegerOr(box, -1);
  // Below 4096 the cell stays empty; AmpDefaultAnswer treats that same range as no value.
  if (n >= 4096) return Decimal(n);
  box.clear();
  return {};
}

RowTexts StoreFields(EditFields& f, RowTexts row) {
  // Tag cells are emptied first, so an absent block's cells stay empty while file name and full
  // path pass through.
  for (int c = kColId6Valid; c <= kColXid6Amp; ++c) row[static_cast<std::size_t>(c)].clear();
  const auto name = [](std::int32_t item, int items, int base) {
    // An item outside the box's range, -1 included, leaves the cell empty.
    return item >= 0 && item < items ? std::u16string(TypeNameText(base + item)) : u"";
  };
  for (int c = kColId6Valid; c <= kColXid6Amp; ++c) {
    const ColumnInfo& col = Column(c);
    if (f.Absent(col.block)) continue;
    const auto first = static_cast<std::size_t>(FirstBox(c));
    std::u16string& box = f.boxes[first];
    std::u16string& cell = row[static_cast<std::size_t>(c)];
    switch (col.form) {
      case ColumnForm::Marker:
        cell = kPresenceMarker;
        break;
      case ColumnForm::Date:
        cell = StoreDate(f.Three(EditBox(first)));
        break;
      case ColumnForm::Count:
        cell = StoreCount(box);
        break;
      case ColumnForm::EmulatorName:
        cell = name(f.Choice(c), kEmulatorItems, 0);
        break;
      case ColumnForm::TagFormatName:
        cell = name(f.Choice(c), kTagFormatItems, kTagFormatNameBase);
        break;
      case ColumnForm::Time:
        cell = StoreTime(f.Three(EditBox(first)));
        break;
      case ColumnForm::LoopCount:
        cell = StoreLoopCount(box);
        break;
      case ColumnForm::FadeSeconds:
        cell = StoreFade(box);
        break;
      case ColumnForm::Mute:
        cell = StoreMute(f.mute);
        break;
      case ColumnForm::Amplification:
        cell = StoreAmp(box);
        break;
      default:
        // Texts, numbers and the suffix are stored as typed.
        cell = box;
        break;
    }
  }
  return row;
}

Xid6Seconds CheckXid6Times(EditFields& f) {
  const std::int64_t intro = CheckLength(f.Three(B::Xid6IntroH));
  const std::int64_t loop = CheckLength(f.Three(B::Xid6LoopH));
  std::int64_t count = IntegerOr(f[B::Xid6LoopCount], -1);
  // A missing count, 0 or 1 plays the loop once; the box is left as typed.
  if (count < 2) count = 1;
  const std::int64_t end = CheckLength(f.Three(B::Xid6EndH));

  std::int32_t fade = IntegerOr(f[B::Xid6Fade], -1);
  // Corrected in place: negative or unconverted becomes empty and 0, anything over 60 becomes 60.
  if (fade < 0) {
    f[B::Xid6Fade].clear();
    fade = 0;
  } else if (fade > 60) {
    f[B::Xid6Fade] = u"60";
    fade = 60;
  }
  // At most kLongestLength × (2 + 99) with the boxes' two digits; the clamp
  // only guards a count set from elsewhere.
  const std::int64_t play = std::min<std::int64_t>(intro + loop * count + end, INT32_MAX);
  return {static_cast<std::int32_t>(play), fade};
}

std::u16string TotalTimeText(std::int64_t seconds) {
  seconds = std::max<std::int64_t>(seconds, 0);
  return Decimal(seconds / 3600, 2) + u':' + Decimal(seconds % 3600 / 60, 2) + u':' +
         Decimal(seconds % 60, 2);
}

void CopyId666ToXid6(EditFields& f) {
  // Texts, date boxes and the emulator choice go across unchanged; the lengths do not.
  for (const TextPair& p : kTextPairs) f[p.xid6] = f[p.id666];
  for (const TextPair& p : kDatePairs) f[p.xid6] = f[p.id666];
  f.xid6Emulator = f.id666Emulator;
}

void CopyXid6ToId666(EditFields& f) {
  for (const TextPair& p : kTextPairs)
    f[p.id666] = CutToBoxLength(f[p.xid6], kEditBoxMaxLength[Index(p.id666)]);
  for (const TextPair& p : kDatePairs)
    f[p.id666] = CutToBoxLength(f[p.xid6], kEditBoxMaxLength[Index(p.id666)]);
  const Xid6Seconds seconds = CheckXid6Times(f);
  // Besides totalling, CheckXid6Times has corrected the xid6 length and fade boxes; a play of 1250
  // seconds gives 999.
  f[B::Id6SongTime] = Decimal(std::min(seconds.play, 999));
  // Fade seconds times 1000: 8 gives 8000, and the clamped largest, 60, gives 60000.
  f[B::Id6FadeLength] = Decimal(std::int64_t{seconds.fade} * 1000);
  f.id666Emulator = f.xid6Emulator;
}

std::u16string OverlayText(std::u16string_view source, std::u16string_view target,
                           const CodePage& cp) {
  // A longer source replaces the target whole; otherwise the target's tail past it stays: ab over
  // wxyz gives abyz.
  if (source.size() > target.size()) return std::u16string(source);
  return std::u16string(source) + cp.Decode(cp.Encode(target.substr(source.size())));
}

void OverlayId666OntoXid6(EditFields& f, const CodePage& cp) {
  for (const TextPair& p : kTextPairs) f[p.xid6] = OverlayText(f[p.id666], f[p.xid6], cp);
}

void OverlayXid6OntoId666(EditFields& f, const CodePage& cp) {
  for (const TextPair& p : kTextPairs) f[p.id666] = OverlayText(f[p.xid6], f[p.id666], cp);
}

std::u16string AmpDefaultAnswer(std::u16string_view ampBox) {
  std::int32_t value = IntegerOr(ampBox, -1);
  // An empty, unconverted or below-4096 box counts as 65536, answering 16; 81920 gives 20, and
  // 5000 gives 1 by integer division.
  if (value < 4096) value = 65536;
  return Decimal(value / 4096);
}

std::u16string AmpFromAnswer(std::u16string_view answer) {
  // In 64 bits, since an int32 answer times 4096 can leave the int32 range; an unconverted answer
  // counts as 16, giving 65536 like the default.
  return Decimal(std::int64_t{IntegerOr(answer, 16)} * 4096);
}

std::u16string CutToBoxLength(std::u16string_view text, std::size_t maxChars) {
  // A limit of 32 that splits a pair gives 31 units, the lone first half dropped.
  std::u16string_view cut = CutWhole(text, maxChars);
  // A box holds typing to its limit by UTF-16 units and may stop there after
  // the first half of a pair, which is no whole character either.
  if (!cut.empty() && IsHighSurrogate(cut.back())) cut.remove_suffix(1);
  return std::u16string(cut);
}

}  // namespace quenda
