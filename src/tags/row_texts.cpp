#include "tags/row_texts.h"

#include <cstring>

#include "platform/path_text.h"

namespace quenda {

namespace {

// Folder loads build tens of thousands of rows, so numbers are formatted by
// hand instead of through printf and a UTF-16 copy.
void AppendNumber(std::u16string& out, std::uint32_t value, int minDigits = 1) {
  char16_t digits[10];
  int n = 0;
  do {
    digits[n++] = static_cast<char16_t>(u'0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (int i = n; i < minDigits; ++i) out.push_back(u'0');
  while (n > 0) out.push_back(digits[--n]);
}

std::u16string Number(std::int32_t value) {
  std::u16string out;
  AppendNumber(out, static_cast<std::uint32_t>(value));
  return out;
}

// The text up to the first zero byte, never past the buffer.
template <std::size_t N>
std::u16string Decode(const CodePage& cp, const char (&buffer)[N]) {
  const void* zero = std::memchr(buffer, 0, N);
  const std::size_t length = zero ? static_cast<const char*>(zero) - buffer : N;
  return length == 0 ? std::u16string() : cp.Decode(std::string_view(buffer, length));
}

template <std::size_t N>
std::u16string DecodeXid6(const CodePage& cp, const char (&buffer)[N], std::int32_t length) {
  return length < 1 ? std::u16string() : Decode(cp, buffer);
}

std::u16string DateText(std::int32_t y, std::int32_t m, std::int32_t d) {
  std::u16string out;
  if (y < 1 || m < 1 || d < 1) return out;
  out.reserve(10);
  AppendNumber(out, static_cast<std::uint32_t>(y), 4);
  out.push_back(u'/');
  AppendNumber(out, static_cast<std::uint32_t>(m), 2);
  out.push_back(u'/');
  AppendNumber(out, static_cast<std::uint32_t>(d), 2);
  return out;
}

std::u16string TimeText(std::int32_t ticks) {
  std::u16string out;
  if (ticks < 1) return out;
  std::int32_t h, m, s, ms;
  cID666::TicksToTime(ticks, h, m, s, ms);
  AppendNumber(out, static_cast<std::uint32_t>(h), 2);
  out.push_back(u':');
  AppendNumber(out, static_cast<std::uint32_t>(m), 2);
  out.push_back(u':');
  AppendNumber(out, static_cast<std::uint32_t>(s), 2);
  return out;
}

// Whole seconds of the fade; the column is two characters wide, so anything
// of a minute or more shows as 60.
std::u16string FadeText(std::int32_t ticks) {
  std::u16string out;
  if (ticks < 1) return out;
  std::int32_t h, m, s, ms;
  cID666::TicksToTime(ticks, h, m, s, ms);
  AppendNumber(out, (h > 0 || m > 0) ? 60u : static_cast<std::uint32_t>(s), 2);
  return out;
}

std::u16string MuteText(std::int32_t mask) {
  std::u16string out;
  if (mask < 1) return out;
  out.resize(8);
  for (int voice = 0; voice < 8; ++voice)
    out[voice] = (mask & (1 << voice)) ? kMutedVoice : kPlayingVoice;
  return out;
}

std::u16string EmulatorText(std::int32_t code) {
  return std::u16string(TypeNameText(code));
}

std::u16string TagFormatText(std::int32_t format) {
  if (format < 0 || format > kTypeNameCount - kTagFormatNameBase - 1) return {};
  return std::u16string(TypeNameText(kTagFormatNameBase + format));
}

// A suffix is a visible ASCII character up to "z"; any other byte, the zero
// of a track without suffix above all, shows nothing.
std::u16string SuffixText(const CodePage& cp, char suffix) {
  const auto value = static_cast<signed char>(suffix);
  if (value < 33 || value > 122) return {};
  return cp.Decode(std::string_view(&suffix, 1));
}

std::u16string NumberAtLeast(std::int32_t value, std::int32_t minimum) {
  return value < minimum ? std::u16string() : Number(value);
}

}  // namespace

RowTexts RecordToRow(const cID666& rec, const CodePage& cp,
                     const std::filesystem::path& givenPath) {
  RowTexts row;
  row[kColFileName] = FileNameText(givenPath);
  row[kColFullPath] = PathToText(givenPath);

  if (rec.id666_exists) {
    row[kColId6Valid] = kPresenceMarker;
    row[kColId6SongTitle] = Decode(cp, rec.id666_songtitle);
    row[kColId6GameTitle] = Decode(cp, rec.id666_gametitle);
    row[kColId6Artist] = Decode(cp, rec.id666_artist);
    row[kColId6Dumper] = Decode(cp, rec.id666_dumper);
    row[kColId6Comment] = Decode(cp, rec.id666_comment);
    row[kColId6DumpDate] =
        DateText(rec.id666_dumpdate_y, rec.id666_dumpdate_m, rec.id666_dumpdate_d);
    row[kColId6SongTime] = NumberAtLeast(rec.id666_songtime, 0);
    row[kColId6FadeLength] = NumberAtLeast(rec.id666_fadelength, 0);
    row[kColId6Emulator] = EmulatorText(rec.id666_emulator);
    row[kColId6TagFormat] = TagFormatText(rec.id666_tagformat);
  }

  if (rec.xid6_exists) {
    row[kColXid6Valid] = kPresenceMarker;
    row[kColXid6SongTitle] = DecodeXid6(cp, rec.xid6_songtitle, rec.xid6_songtitle_len);
    row[kColXid6GameTitle] = DecodeXid6(cp, rec.xid6_gametitle, rec.xid6_gametitle_len);
    row[kColXid6Artist] = DecodeXid6(cp, rec.xid6_artist, rec.xid6_artist_len);
    row[kColXid6Dumper] = DecodeXid6(cp, rec.xid6_dumper, rec.xid6_dumper_len);
    row[kColXid6Comment] = DecodeXid6(cp, rec.xid6_comment, rec.xid6_comment_len);
    row[kColXid6DumpDate] = DateText(rec.xid6_dumpdate_y, rec.xid6_dumpdate_m, rec.xid6_dumpdate_d);
    row[kColXid6Emulator] = EmulatorText(rec.xid6_emulator);
    row[kColXid6OstTitle] = DecodeXid6(cp, rec.xid6_osttitle, rec.xid6_osttitle_len);
    row[kColXid6Publisher] = DecodeXid6(cp, rec.xid6_publisher, rec.xid6_publisher_len);
    row[kColXid6CopyrightYear] = NumberAtLeast(rec.xid6_copyrightyear, 1);
    row[kColXid6OstDisc] = NumberAtLeast(rec.xid6_ostdisc, 1);
    row[kColXid6OstTrack] = NumberAtLeast(rec.xid6_osttrack, 1);
    row[kColXid6OstTrackSuffix] = SuffixText(cp, rec.xid6_osttrack_opt[0]);
    row[kColXid6Intro] = TimeText(rec.xid6_introduction_len);
    row[kColXid6Loop] = TimeText(rec.xid6_loop_len);
    if (rec.xid6_loop_len >= 1) row[kColXid6LoopCount] = NumberAtLeast(rec.xid6_loopcount, 1);
    row[kColXid6End] = TimeText(rec.xid6_end_len);
    row[kColXid6Fade] = FadeText(rec.xid6_fade_len);
    row[kColXid6Mute] = MuteText(rec.xid6_channeldis);
    row[kColXid6Amp] = NumberAtLeast(rec.xid6_amp, 1);
  }
  return row;
}

std::optional<RowTexts> BuildRow(const std::filesystem::path& path, const CodePage& cp) {
  cID666 rec;
  if (!rec.ReadTag(path)) return std::nullopt;
  return RecordToRow(rec, cp, path);
}

RowTexts BuildRow(const std::filesystem::path& path, ByteSource& source, const CodePage& cp) {
  cID666 rec;
  // The record's own copy of the path is not needed for the row.
  rec.ReadTag(source, std::filesystem::path());
  return RecordToRow(rec, cp, path);
}

}  // namespace quenda
