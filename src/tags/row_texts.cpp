#include "tags/row_texts.h"

#include <cstring>

#include "platform/path_text.h"
#include "text/format.h"

namespace quenda {

namespace {

// The text up to the first zero byte, never past the buffer.
std::u16string Decode(const CodePage& cp, std::span<const char> buffer) {
  const void* zero = std::memchr(buffer.data(), 0, buffer.size());
  const std::size_t length =
      zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - buffer.data())
           : buffer.size();
  return length == 0 ? std::u16string() : cp.Decode(std::string_view(buffer.data(), length));
}

std::u16string NumberFrom(std::int32_t value, std::int32_t minimum) {
  return value < minimum ? std::u16string() : Decimal(value);
}

std::u16string TicksText(std::int32_t ticks) {
  if (ticks < 1) return {};
  std::int32_t h, m, s, ms;
  cID666::TicksToTime(ticks, h, m, s, ms);
  return TimeText(h, m, s);
}

// Whole seconds of the fade; the column is two characters wide, so anything
// of a minute or more shows as 60.
std::u16string FadeText(std::int32_t ticks) {
  if (ticks < 1) return {};
  std::int32_t h, m, s, ms;
  cID666::TicksToTime(ticks, h, m, s, ms);
  return Decimal((h > 0 || m > 0) ? 60 : s, 2);
}

// A suffix is a visible ASCII character up to "z"; any other byte, the zero
// of a track without suffix above all, shows nothing.
std::u16string SuffixText(const CodePage& cp, char suffix) {
  const auto value = static_cast<signed char>(suffix);
  if (value < 33 || value > 122) return {};
  return cp.Decode(std::string_view(&suffix, 1));
}

bool BlockPresent(const cID666& rec, ColumnBlock block) {
  switch (block) {
    case ColumnBlock::Id666:
      return rec.id666_exists;
    case ColumnBlock::Xid6:
      return rec.xid6_exists;
    case ColumnBlock::None:
      break;
  }
  return true;
}

// The text of column c; row holds the columns before it.
std::u16string ColumnText(int c, const cID666& rec, const CodePage& cp,
                          const std::filesystem::path& givenPath, const PackedTexts::Builder& row) {
  const ColumnInfo& col = Column(c);
  const auto number = [&] { return rec.*col.number; };
  switch (col.form) {
    case ColumnForm::FileName:
      return FileNameText(givenPath);
    case ColumnForm::FullPath:
      return PathToText(givenPath);
    case ColumnForm::Marker:
      return std::u16string(kPresenceMarker);
    case ColumnForm::Text:
      // An xid6 text read with a length below one is absent.
      if (col.number && number() < 1) return {};
      return Decode(cp, col.chars.of(rec));
    case ColumnForm::Date: {
      const std::int32_t y = rec.*col.number, m = rec.*col.month, d = rec.*col.day;
      return y < 1 || m < 1 || d < 1 ? std::u16string() : DateText(y, m, d);
    }
    case ColumnForm::Count:
      return NumberFrom(number(), 0);
    case ColumnForm::Number:
    case ColumnForm::Amplification:
      return NumberFrom(number(), 1);
    case ColumnForm::EmulatorName:
      return std::u16string(TypeNameText(number()));
    case ColumnForm::TagFormatName: {
      const std::int32_t format = number();
      if (format < 0 || format > kTypeNameCount - kTagFormatNameBase - 1) return {};
      return std::u16string(TypeNameText(kTagFormatNameBase + format));
    }
    case ColumnForm::Suffix:
      return SuffixText(cp, col.chars.of(rec)[0]);
    case ColumnForm::Time:
      return TicksText(number());
    case ColumnForm::LoopCount:
      return row[static_cast<std::size_t>(col.partner)].empty() ? std::u16string()
                                                                : NumberFrom(number(), 1);
    case ColumnForm::FadeSeconds:
      return FadeText(number());
    case ColumnForm::Mute:
      return number() < 1 ? std::u16string() : MuteText(static_cast<std::uint32_t>(number()));
  }
  return {};
}

}  // namespace

PackedTexts RecordToRow(const cID666& rec, const CodePage& cp,
                        const std::filesystem::path& givenPath) {
  PackedTexts::Builder row;
  for (int c = 0; c < kColumnCount; ++c) {
    row.Append(BlockPresent(rec, Column(c).block) ? ColumnText(c, rec, cp, givenPath, row)
                                                  : std::u16string());
  }
  return row.Finish();
}

std::optional<PackedTexts> BuildRow(const std::filesystem::path& path, const CodePage& cp) {
  cID666 rec;
  if (!rec.ReadTag(path)) return std::nullopt;
  return RecordToRow(rec, cp, path);
}

PackedTexts BuildRow(const std::filesystem::path& path, ByteSource& source, const CodePage& cp) {
  cID666 rec;
  // The record's own copy of the path is not needed for the row.
  rec.ReadTag(source, std::filesystem::path());
  return RecordToRow(rec, cp, path);
}

}  // namespace quenda
