#include "tags/edit_rules.h"

#include <algorithm>
#include <vector>

#include "tags/id666.h"

namespace quenda {

namespace {

using B = EditBox;
using H = EditHold;

std::u16string Decimal(std::int64_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

// printf's "%0<width>d" for a value that is not negative.
std::u16string Padded(std::int64_t value, std::size_t width) {
  std::u16string text = Decimal(value);
  if (text.size() < width) text.insert(0, width - text.size(), u'0');
  return text;
}

bool IsHighSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}

// The first count UTF-16 units, one less where the cut would halve a pair.
std::u16string FirstChars(std::u16string_view text, std::size_t count) {
  if (text.size() <= count) return std::u16string(text);
  if (count > 0 && IsHighSurrogate(text[count - 1])) --count;
  return std::u16string(text.substr(0, count));
}

void EmptyAll(std::span<std::u16string, 3> boxes) {
  for (std::u16string& box : boxes) box.clear();
}

// One length of the time check in seconds, its boxes corrected.
std::int64_t CheckLength(std::span<std::u16string, 3> boxes) {
  static constexpr std::int64_t kWeights[3] = {3600, 60, 1};
  std::int64_t sum = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    std::int64_t part = std::int64_t{ParseInteger(boxes[i])} * kWeights[i];
    if (part < 0) {
      boxes[i].clear();
      part = 0;
    }
    sum += part;
  }
  // 100 minutes is as long as a length may be.
  if (sum >= 6000) {
    boxes[0] = u"1";
    boxes[1] = u"40";
    boxes[2] = u"0";
    sum = 6000;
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
constexpr TextPair kDatePairs[] = {
    {B::Id6Year, B::Xid6Year}, {B::Id6Month, B::Xid6Month}, {B::Id6Day, B::Xid6Day}};

}  // namespace

std::array<std::u16string, 3> DateBoxTexts(const Date& date) {
  return {Padded(date.year, 4), Decimal(date.month), Decimal(date.day)};
}

std::array<std::u16string, 3> DateBoxesOf(std::u16string_view column) {
  const auto date = ParseDate(column);
  if (!date) return {};
  return DateBoxTexts(*date);
}

bool TimeBoxesOf(std::u16string_view column, std::span<std::u16string, 3> boxes) {
  const auto time = ParseTime(column);
  if (!time) return false;
  boxes[0] = Decimal(time->hours);
  boxes[1] = Decimal(time->minutes);
  boxes[2] = Decimal(time->seconds);
  return true;
}

std::int32_t EmulatorItemOf(std::u16string_view column) {
  return EmulatorCodeOf(column);
}

std::int32_t TagFormatItemOf(std::u16string_view column) {
  const std::int32_t format = TagFormatOf(column);
  return format < 0 ? -1 : std::min(format, kTagFormatItems - 1);
}

std::array<bool, kMuteVoices> MuteBoxesOf(std::u16string_view column, const CodePage& cp) {
  std::array<bool, kMuteVoices> mute{};
  if (column.empty()) return mute;
  const std::string bytes = cp.Encode(column);
  for (std::size_t i = 0; i < mute.size() && i < bytes.size(); ++i) mute[i] = bytes[i] == 'O';
  return mute;
}

void LoadFields(const RowTexts& row, const EditHolds& holds, const CodePage& cp, EditFields& f) {
  auto copy = [&](H hold, B box, int column) {
    if (!holds[hold]) f[box] = row[static_cast<std::size_t>(column)];
  };
  auto date = [&](H hold, B first, int column) {
    if (holds[hold]) return;
    const auto texts = DateBoxesOf(row[static_cast<std::size_t>(column)]);
    std::copy(texts.begin(), texts.end(), f.Three(first).begin());
  };
  auto time = [&](H hold, B first, int column) {
    if (holds[hold]) return true;
    if (TimeBoxesOf(row[static_cast<std::size_t>(column)], f.Three(first))) return true;
    EmptyAll(f.Three(first));
    return false;
  };

  if (!holds[H::Id666]) f.id666Absent = row[kColId6Valid] != kPresenceMarker;
  copy(H::Id6SongTitle, B::Id6SongTitle, kColId6SongTitle);
  copy(H::Id6GameTitle, B::Id6GameTitle, kColId6GameTitle);
  copy(H::Id6Dumper, B::Id6Dumper, kColId6Dumper);
  copy(H::Id6Comment, B::Id6Comment, kColId6Comment);
  date(H::Id6DumpDate, B::Id6Year, kColId6DumpDate);
  copy(H::Id6SongTime, B::Id6SongTime, kColId6SongTime);
  copy(H::Id6FadeLength, B::Id6FadeLength, kColId6FadeLength);
  copy(H::Id6Artist, B::Id6Artist, kColId6Artist);
  if (!holds[H::Id6Emulator]) f.id666Emulator = EmulatorItemOf(row[kColId6Emulator]);
  if (!holds[H::Id6TagFormat]) f.id666TagFormat = TagFormatItemOf(row[kColId6TagFormat]);

  if (!holds[H::Xid6]) f.xid6Absent = row[kColXid6Valid] != kPresenceMarker;
  copy(H::Xid6SongTitle, B::Xid6SongTitle, kColXid6SongTitle);
  copy(H::Xid6GameTitle, B::Xid6GameTitle, kColXid6GameTitle);
  copy(H::Xid6Artist, B::Xid6Artist, kColXid6Artist);
  copy(H::Xid6Dumper, B::Xid6Dumper, kColXid6Dumper);
  copy(H::Xid6Comment, B::Xid6Comment, kColXid6Comment);
  date(H::Xid6DumpDate, B::Xid6Year, kColXid6DumpDate);
  if (!holds[H::Xid6Emulator]) f.xid6Emulator = EmulatorItemOf(row[kColXid6Emulator]);
  copy(H::Xid6OstTitle, B::Xid6OstTitle, kColXid6OstTitle);
  copy(H::Xid6Publisher, B::Xid6Publisher, kColXid6Publisher);
  copy(H::Xid6OstDisc, B::Xid6OstDisc, kColXid6OstDisc);
  copy(H::Xid6OstTrack, B::Xid6OstTrack, kColXid6OstTrack);
  copy(H::Xid6OstTrack, B::Xid6OstTrackSuffix, kColXid6OstTrackSuffix);
  copy(H::Xid6CopyrightYear, B::Xid6CopyrightYear, kColXid6CopyrightYear);
  copy(H::Xid6Amp, B::Xid6Amp, kColXid6Amp);
  time(H::Xid6Intro, B::Xid6IntroH, kColXid6Intro);
  // Without a loop there is nothing to count, whatever the count's hold says.
  if (!time(H::Xid6Loop, B::Xid6LoopH, kColXid6Loop)) f[B::Xid6LoopCount].clear();
  copy(H::Xid6LoopCount, B::Xid6LoopCount, kColXid6LoopCount);
  time(H::Xid6End, B::Xid6EndH, kColXid6End);
  copy(H::Xid6Fade, B::Xid6Fade, kColXid6Fade);
  if (!holds[H::Xid6Mute]) f.mute = MuteBoxesOf(row[kColXid6Mute], cp);
}

std::u16string StoreDate(std::span<std::u16string, 3> boxes) {
  const std::int32_t y = ParseInteger(boxes[0]);
  const std::int32_t m = ParseInteger(boxes[1]);
  const std::int32_t d = ParseInteger(boxes[2]);
  if (y > 1900 && m > 0 && d > 0) {
    return Padded(y, 4) + u'/' + Padded(m, 2) + u'/' + Padded(d, 2);
  }
  EmptyAll(boxes);
  return {};
}

std::u16string StoreCount(std::u16string& box) {
  const std::int32_t n = ParseInteger(box);
  if (n >= 0) return Decimal(n);
  box.clear();
  return {};
}

std::u16string StoreTime(std::span<std::u16string, 3> boxes) {
  std::int32_t parts[3];
  bool any = false;
  for (std::size_t i = 0; i < 3; ++i) {
    parts[i] = ParseInteger(boxes[i]);
    any = any || parts[i] > 0;
  }
  std::u16string text;
  if (any) {
    for (std::size_t i = 0; i < 3; ++i) {
      if (i > 0) text += u':';
      text += Padded(std::max(parts[i], 0), 2);
    }
  }
  for (std::size_t i = 0; i < 3; ++i) {
    if (parts[i] < 0) boxes[i].clear();
  }
  return text;
}

std::u16string StoreLoopCount(std::u16string& box) {
  const std::int32_t n = ParseInteger(box);
  if (n >= 2) return Decimal(n);
  box.clear();
  return {};
}

std::u16string StoreFade(std::u16string& box) {
  const std::int32_t n = ParseInteger(box);
  if (n >= 0) return Padded(n, 2);
  box.clear();
  return {};
}

std::u16string StoreMute(const std::array<bool, kMuteVoices>& mute) {
  std::u16string text;
  for (bool muted : mute) text += muted ? kMutedVoice : kPlayingVoice;
  return text;
}

std::u16string StoreAmp(std::u16string& box) {
  const std::int32_t n = ParseInteger(box);
  if (n >= 4096) return Decimal(n);
  box.clear();
  return {};
}

RowTexts StoreFields(EditFields& f, RowTexts row) {
  for (int c = kColId6Valid; c <= kColXid6Amp; ++c) row[static_cast<std::size_t>(c)].clear();
  auto name = [](std::int32_t item, int items, int base) {
    return item >= 0 && item < items ? std::u16string(TypeNameText(base + item)) : u"";
  };

  if (!f.id666Absent) {
    row[kColId6Valid] = kPresenceMarker;
    row[kColId6SongTitle] = f[B::Id6SongTitle];
    row[kColId6GameTitle] = f[B::Id6GameTitle];
    row[kColId6Artist] = f[B::Id6Artist];
    row[kColId6Dumper] = f[B::Id6Dumper];
    row[kColId6Comment] = f[B::Id6Comment];
    row[kColId6DumpDate] = StoreDate(f.Three(B::Id6Year));
    row[kColId6SongTime] = StoreCount(f[B::Id6SongTime]);
    row[kColId6FadeLength] = StoreCount(f[B::Id6FadeLength]);
    row[kColId6Emulator] = name(f.id666Emulator, kEmulatorItems, 0);
    row[kColId6TagFormat] = name(f.id666TagFormat, kTagFormatItems, kTagFormatNameBase);
  }

  if (!f.xid6Absent) {
    row[kColXid6Valid] = kPresenceMarker;
    row[kColXid6SongTitle] = f[B::Xid6SongTitle];
    row[kColXid6GameTitle] = f[B::Xid6GameTitle];
    row[kColXid6Artist] = f[B::Xid6Artist];
    row[kColXid6Dumper] = f[B::Xid6Dumper];
    row[kColXid6Comment] = f[B::Xid6Comment];
    row[kColXid6DumpDate] = StoreDate(f.Three(B::Xid6Year));
    row[kColXid6Emulator] = name(f.xid6Emulator, kEmulatorItems, 0);
    row[kColXid6OstTitle] = f[B::Xid6OstTitle];
    row[kColXid6Publisher] = f[B::Xid6Publisher];
    row[kColXid6CopyrightYear] = f[B::Xid6CopyrightYear];
    row[kColXid6OstDisc] = f[B::Xid6OstDisc];
    row[kColXid6OstTrack] = f[B::Xid6OstTrack];
    row[kColXid6OstTrackSuffix] = f[B::Xid6OstTrackSuffix];
    row[kColXid6Intro] = StoreTime(f.Three(B::Xid6IntroH));
    row[kColXid6Loop] = StoreTime(f.Three(B::Xid6LoopH));
    row[kColXid6LoopCount] = StoreLoopCount(f[B::Xid6LoopCount]);
    row[kColXid6End] = StoreTime(f.Three(B::Xid6EndH));
    row[kColXid6Fade] = StoreFade(f[B::Xid6Fade]);
    row[kColXid6Mute] = StoreMute(f.mute);
    row[kColXid6Amp] = StoreAmp(f[B::Xid6Amp]);
  }
  return row;
}

Xid6Seconds CheckXid6Times(EditFields& f) {
  const std::int64_t intro = CheckLength(f.Three(B::Xid6IntroH));
  const std::int64_t loop = CheckLength(f.Three(B::Xid6LoopH));
  std::int64_t count = ParseInteger(f[B::Xid6LoopCount]);
  if (count < 2) count = 1;
  const std::int64_t end = CheckLength(f.Three(B::Xid6EndH));

  std::int32_t fade = ParseInteger(f[B::Xid6Fade]);
  if (fade < 0) {
    f[B::Xid6Fade].clear();
    fade = 0;
  } else if (fade > 60) {
    f[B::Xid6Fade] = u"60";
    fade = 60;
  }
  // At most 6000 × (2 + 99) with the boxes' two digits; the clamp only
  // guards a count set from elsewhere.
  const std::int64_t play = std::min<std::int64_t>(intro + loop * count + end, INT32_MAX);
  return {static_cast<std::int32_t>(play), fade};
}

std::u16string TotalTimeText(std::int64_t seconds) {
  seconds = std::max<std::int64_t>(seconds, 0);
  return Padded(seconds / 3600, 2) + u':' + Padded(seconds % 3600 / 60, 2) + u':' +
         Padded(seconds % 60, 2);
}

void CopyId666ToXid6(EditFields& f) {
  for (const TextPair& p : kTextPairs) f[p.xid6] = f[p.id666];
  for (const TextPair& p : kDatePairs) f[p.xid6] = f[p.id666];
  f.xid6Emulator = f.id666Emulator;
}

void CopyXid6ToId666(EditFields& f) {
  for (const TextPair& p : kTextPairs)
    f[p.id666] = FirstChars(f[p.xid6], kEditBoxMaxLength[Index(p.id666)]);
  for (const TextPair& p : kDatePairs)
    f[p.id666] = FirstChars(f[p.xid6], kEditBoxMaxLength[Index(p.id666)]);
  const Xid6Seconds seconds = CheckXid6Times(f);
  f[B::Id6SongTime] = Decimal(std::min(seconds.play, 999));
  f[B::Id6FadeLength] = Decimal(std::int64_t{seconds.fade} * 1000);
  f.id666Emulator = f.xid6Emulator;
}

std::u16string OverlayText(std::u16string_view source, std::u16string_view target,
                           const CodePage& cp) {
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
  std::int32_t value = ParseInteger(ampBox);
  if (value < 4096) value = 65536;
  return Decimal(value / 4096);
}

std::u16string AmpFromAnswer(std::u16string_view answer) {
  std::int64_t volume = ParseInteger(answer);
  // ParseInteger gives -1 for both "-1" and no number; only the latter falls
  // back. A sign followed by digits is -1 exactly when the digits read 1.
  const bool minusOne = answer.size() > 1 && answer.front() == u'-' && answer[1] != u'+' &&
                        answer[1] != u'-' && ParseInteger(answer.substr(1)) == 1;
  if (volume == -1 && !minusOne) volume = 16;
  return Decimal(volume * 4096);
}

std::u16string CutToBoxLength(std::u16string_view text, std::size_t maxChars) {
  if (text.size() <= maxChars) return std::u16string(text);
  std::size_t keep = maxChars;
  if (keep > 0 && IsHighSurrogate(text[keep - 1])) --keep;
  return std::u16string(text.substr(0, keep));
}

}  // namespace quenda
