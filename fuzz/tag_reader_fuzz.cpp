// Arbitrary bytes as an SPC file: read, turn into row texts, write back into
// memory and read again, three times. Nothing may crash; each read must show,
// in every column, what the file formats can hold of the row before it; and
// after two writes the row texts no longer change.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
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
  return RecordToRow(rec, cp, "fuzz.spc").Unpack();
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

// What a column of the first read's row shows after the write, while its
// block was written; row holds the expected texts of the columns before it.
std::u16string Carried(int c, const RowTexts& first, const RowTexts& row, const CodePage& cp) {
  const ColumnInfo& col = Column(c);
  const std::u16string& text = first[static_cast<std::size_t>(c)];
  switch (col.form) {
    case ColumnForm::Text:
      // What the code page can carry of it, cut to the field.
      return cp.Decode(cp.EncodeCut(text, col.width));
    case ColumnForm::Date:
      // Only a real calendar date: the binary layout and the xid6 chunk can
      // hold a month 13 or a day 0, which the row shows but the write-back
      // cannot store.
      return ParseDate(text) ? text : std::u16string();
    case ColumnForm::EmulatorName:
      // One of the nine emulator names; codes 9 and 10 show the tag-format
      // names "Text" and "Binary", which name no emulator. Code 11 shows
      // "Unknown", which reads back as emulator 0, also shown as "Unknown".
      return EmulatorCodeOf(text) >= 0 ? text : std::u16string();
    case ColumnForm::Time: {
      // A length of less than one second shows as 00:00:00 and is not written.
      const auto time = ParseTime(text);
      return time && time->hours + time->minutes + time->seconds > 0 ? text : std::u16string();
    }
    case ColumnForm::Suffix:
      // Stored with the track number; without one it is lost.
      return row[static_cast<std::size_t>(col.partner)].empty() ? std::u16string() : text;
    case ColumnForm::LoopCount:
      // Shown only beside a loop, and 1 is not written.
      return !row[static_cast<std::size_t>(col.partner)].empty() && IntegerOr(text, -1) >= 2
                 ? text
                 : std::u16string();
    case ColumnForm::FadeSeconds:
      // A fade below one second shows as 00 and is not written.
      return IntegerOr(text, -1) > 0 ? text : std::u16string();
    default:
      return text;
  }
}

// Whether the first chunk signature the reader finds after the image opens
// an empty chunk.
bool FirstChunkIsEmpty(const std::vector<std::uint8_t>& file) {
  if (file.size() <= kImageSize) return false;
  const std::span<const std::uint8_t> after(file.data() + kImageSize, file.size() - kImageSize);
  const std::optional<std::size_t> p = FindXid6Signature(after);
  if (!p) return false;
  // The size field reads zeros past the search window, as the reader's does.
  const std::size_t held = std::min(after.size(), kChunkSearchSize);
  for (std::size_t k = *p + 4; k < *p + 8; ++k) {
    if (k < held && after[k] != 0) return false;
  }
  return true;
}

// What the second read must show, given the first read's row and the record
// that was written from it.
RowTexts ExpectedAfterWrite(const RowTexts& first, const cID666& written, const CodePage& cp) {
  RowTexts expected{};
  for (int c = 0; c < kColumnCount; ++c) {
    // The chunk is written only when some column held something it can
    // carry; without it, the whole block reads back absent.
    const ColumnBlock block = Column(c).block;
    const bool present = block == ColumnBlock::None ||
                         (block == ColumnBlock::Id666 ? written.id666_exists : written.xid6_exists);
    if (present) expected[static_cast<std::size_t>(c)] = Carried(c, first, expected, cp);
  }

  // A text-layout tag without a date, with a song time below 100 and a
  // fade below 1000 (or none) and without an emulator has zeros where the
  // layout rule looks and 0x2F at 0xD2, so it reads back as binary: the
  // song time and fade digits then read as little-endian numbers, the
  // artist is read from 0xB0 (a zero byte, so it is empty), and the
  // emulator from 0xD1 (the zero channel byte, emulator 0).
  if (written.id666_exists && FlipsToBinary(written)) {
    expected[kColId6TagFormat] = u"Binary";
    expected[kColId6Artist].clear();
    expected[kColId6Emulator] = u"Unknown";
    expected[kColId6SongTime] = DigitsAsBinary(written.id666_songtime);
    expected[kColId6FadeLength] = DigitsAsBinary(written.id666_fadelength);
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
    RowTexts expected = ExpectedAfterWrite(row, written, *cp);
    // A chunk left out gives way to an empty one where it would let another
    // chunk further on be read in its place: the block reads as present, and
    // empty.
    if (!written.xid6_exists && FirstChunkIsEmpty(bytes)) expected[kColXid6Valid] = u"○";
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
