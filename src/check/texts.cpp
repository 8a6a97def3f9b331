/*
 * Builds the pieces of the check's messages: hexadecimal numbers, bytes shown as text, column
 * names with their block prefix removed, and cell texts in Japanese quotation marks.
 */
#include "check/texts.h"

#include "tags/columns.h"
#include "text/utf.h"

namespace quenda::check {

std::u16string Hex(std::uint32_t value, int digits) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  std::u16string out;
  // The do-while gives one digit even for 0. Missing digits become leading zeros: Hex(0x1A, 4)
  // gives "001A", while Hex(0x123, 2) keeps all three digits, "123".
  do {
    out.insert(out.begin(), kDigits[value & 0xF]);
    value >>= 4;
    --digits;
  } while (value != 0 || digits > 0);
  return out;
}

std::u16string BytesText(std::span<const std::uint8_t> bytes) {
  std::u16string out;
  for (std::uint8_t b : bytes) {
    if (b >= 0x20 && b < 0x7F) {
      out.push_back(static_cast<char16_t>(b));
    } else {
      out += u'<';
      out += Hex(b, 2);
      out += u'>';
    }
  }
  return out;
}

std::u16string_view ColumnName(int column) {
  const std::u16string_view caption = Column(column).caption;
  // Only the first colon splits; a caption without one is returned whole.
  const std::size_t colon = caption.find(u':');
  return colon == std::u16string_view::npos ? caption : caption.substr(colon + 1);
}

std::u16string Quoted(std::u16string_view text) {
  constexpr std::size_t kMost = 40;
  std::u16string out(u"「");
  out += CutWhole(text, kMost);
  // The ellipsis depends on the length in UTF-16 units, so it appears only when the text is longer
  // than 40 units.
  if (text.size() > kMost) out += u'…';
  out += u'」';
  return out;
}

}  // namespace quenda::check
