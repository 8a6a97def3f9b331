// Arbitrary bytes as an SPC file: read, turn into row texts, write back into
// memory and read again, three times. Nothing may crash; each read must show,
// in every column, what the file formats can hold of the row before it; and
// after two writes the row texts no longer change.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "tags/id666.h"
#include "tags/row_texts.h"
#include "tags/write_back.h"
#include "text/codepage.h"
#include "text/parse.h"
#include "text/utf.h"

namespace {

using namespace quenda;

RowTexts ReadRow(std::span<const std::uint8_t> bytes, const CodePage& cp) {
  MemorySource source(bytes);
  cID666 rec;
  rec.ReadTag(source, "fuzz.spc");
  return RecordToRow(rec, cp, "fuzz.spc");
}

// A text column keeps what the code page can carry of it, cut to the field.
std::u16string Carried(const std::u16string& text, std::size_t width, const CodePage& cp) {
  return cp.Decode(cp.EncodeCut(text, width));
}

// A date column survives only as a real calendar date; the binary layout and
// the xid6 chunk can hold a month 13 or a day 0, which the row shows but the
// write-back cannot store.
std::u16string CarriedDate(const std::u16string& text) {
  return ParseDate(text) ? text : std::u16string();
}

// An emulator name survives when it is one of the nine emulator names; codes
// 9 and 10 show the tag-format names "Text" and "Binary", which name no
// emulator. Code 11 shows "Unknown", which reads back as emulator 0, also
// shown as "Unknown".
std::u16string CarriedEmulator(const std::u16string& text) {
  return EmulatorCodeOf(text) >= 0 ? text : std::u16string();
}

// A length of less than one second shows as 00:00:00 and is not written.
std::u16string CarriedTime(const std::u16string& text) {
  const auto time = ParseTime(text);
  return time && time->hours + time->minutes + time->seconds > 0 ? text : std::u16string();
}

bool FlipsToBinary(const cID666& written) {
  return written.id666_tagformat == 0 && written.id666_dumpdate_y < 0 &&
         written.id666_songtime < 100 && written.id666_fadelength < 1000 &&
         written.id666_emulator < 0;
}

// The decimal digits the text layout prints for value (none when absent),
// read back as a little-endian number.
std::u16string DigitsAsBinary(std::int32_t value) {
  const std::string digits = value < 0 ? std::string() : std::to_string(value);
  std::uint32_t binary = 0;
  for (std::size_t i = digits.size(); i-- > 0;)
    binary = binary << 8 | static_cast<unsigned char>(digits[i]);
  const std::string text = std::to_string(binary);
  return std::u16string(text.begin(), text.end());
}

// What the second read must show, given the first read's row and the record
// that was written from it.
RowTexts ExpectedAfterWrite(const RowTexts& first, const cID666& written, const CodePage& cp) {
  RowTexts expected{};
  expected[kColFileName] = first[kColFileName];
  expected[kColFullPath] = first[kColFullPath];

  if (written.id666_exists) {
    expected[kColId6Valid] = first[kColId6Valid];
    expected[kColId6SongTitle] = Carried(first[kColId6SongTitle], 32, cp);
    expected[kColId6GameTitle] = Carried(first[kColId6GameTitle], 32, cp);
    expected[kColId6Artist] = Carried(first[kColId6Artist], 32, cp);
    expected[kColId6Dumper] = Carried(first[kColId6Dumper], 16, cp);
    expected[kColId6Comment] = Carried(first[kColId6Comment], 32, cp);
    expected[kColId6DumpDate] = CarriedDate(first[kColId6DumpDate]);
    expected[kColId6SongTime] = first[kColId6SongTime];
    expected[kColId6FadeLength] = first[kColId6FadeLength];
    expected[kColId6Emulator] = CarriedEmulator(first[kColId6Emulator]);
    expected[kColId6TagFormat] = first[kColId6TagFormat];

    // A text-layout tag without a date, with a song time below 100 and a
    // fade below 1000 (or none) and without an emulator has zeros where the
    // layout rule looks and 0x2F at 0xD2, so it reads back as binary: the
    // song time and fade digits then read as little-endian numbers, the
    // artist is read from 0xB0 (a zero byte, so it is empty), and the
    // emulator from 0xD1 (the zero channel byte, emulator 0).
    if (FlipsToBinary(written)) {
      expected[kColId6TagFormat] = u"Binary";
      expected[kColId6Artist].clear();
      expected[kColId6Emulator] = u"Unknown";
      expected[kColId6SongTime] = DigitsAsBinary(written.id666_songtime);
      expected[kColId6FadeLength] = DigitsAsBinary(written.id666_fadelength);
    }
  }

  // The chunk is written only when some column held something it can carry;
  // without it, the whole block reads back absent.
  if (written.xid6_exists) {
    expected[kColXid6Valid] = first[kColXid6Valid];
    for (int column : {kColXid6SongTitle, kColXid6GameTitle, kColXid6Artist, kColXid6Dumper,
                       kColXid6Comment, kColXid6OstTitle, kColXid6Publisher})
      expected[column] = Carried(first[column], 255, cp);
    expected[kColXid6DumpDate] = CarriedDate(first[kColXid6DumpDate]);
    expected[kColXid6Emulator] = CarriedEmulator(first[kColXid6Emulator]);
    expected[kColXid6CopyrightYear] = first[kColXid6CopyrightYear];
    expected[kColXid6OstDisc] = first[kColXid6OstDisc];
    expected[kColXid6OstTrack] = first[kColXid6OstTrack];
    // The suffix is stored with the track number; without one it is lost.
    if (!first[kColXid6OstTrack].empty())
      expected[kColXid6OstTrackSuffix] = first[kColXid6OstTrackSuffix];
    expected[kColXid6Intro] = CarriedTime(first[kColXid6Intro]);
    expected[kColXid6Loop] = CarriedTime(first[kColXid6Loop]);
    // A loop count is shown only beside a loop, and 1 is not written.
    if (!expected[kColXid6Loop].empty() && ParseInteger(first[kColXid6LoopCount]) >= 2)
      expected[kColXid6LoopCount] = first[kColXid6LoopCount];
    expected[kColXid6End] = CarriedTime(first[kColXid6End]);
    // A fade below one second shows as 00 and is not written.
    if (ParseInteger(first[kColXid6Fade]) > 0) expected[kColXid6Fade] = first[kColXid6Fade];
    expected[kColXid6Mute] = first[kColXid6Mute];
    expected[kColXid6Amp] = first[kColXid6Amp];
  }
  return expected;
}

[[noreturn]] void Fail(const char* what, int column, const std::u16string& want,
                       const std::u16string& got) {
  std::fprintf(stderr, "%s: column %d: expected \"%s\", got \"%s\"\n", what, column,
               Utf16ToUtf8(want).c_str(), Utf16ToUtf8(got).c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto cp = CodePage::System();
  const std::span<const std::uint8_t> input(data, size);

  // Two rounds against the same rule: a row can still change in the second
  // one, since a block that counted as present only through something that
  // is not written (a length under a second, a suffix without a track)
  // leaves an empty chunk in the first write, which the second drops.
  std::vector<std::uint8_t> bytes(input.begin(), input.end());
  RowTexts row = ReadRow(bytes, *cp);
  for (const char* round : {"first write", "second write"}) {
    cID666 written;
    RowToRecord(row, *cp, written);
    bytes = written.BuildFile(bytes);
    const RowTexts next = ReadRow(bytes, *cp);
    const RowTexts expected = ExpectedAfterWrite(row, written, *cp);
    for (int column = 0; column < kColumnCount; ++column)
      if (next[column] != expected[column]) Fail(round, column, expected[column], next[column]);
    row = next;
  }

  // From then on the row stays as it is.
  cID666 written;
  RowToRecord(row, *cp, written);
  const RowTexts last = ReadRow(written.BuildFile(bytes), *cp);
  for (int column = 0; column < kColumnCount; ++column)
    if (last[column] != row[column]) Fail("third write", column, row[column], last[column]);
  return 0;
}
