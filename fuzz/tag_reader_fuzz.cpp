// Arbitrary bytes as an SPC file: read, turn into row texts, write back into
// memory and read again. Nothing may crash, and a second round trip must not
// change the row texts any more.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "tags/id666.h"
#include "tags/row_texts.h"
#include "tags/write_back.h"
#include "text/codepage.h"

namespace {

using namespace quenda;

RowTexts ReadRow(std::span<const std::uint8_t> bytes, const CodePage& cp) {
  MemorySource source(bytes);
  cID666 rec;
  rec.ReadTag(source, "fuzz.spc");
  return RecordToRow(rec, cp, "fuzz.spc");
}

std::vector<std::uint8_t> WriteRowInto(const RowTexts& row, std::span<const std::uint8_t> original,
                                       const CodePage& cp) {
  cID666 rec;
  RowToRecord(row, cp, rec);
  return rec.BuildFile(original);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto cp = CodePage::System();
  const std::span<const std::uint8_t> input(data, size);
  const RowTexts first = ReadRow(input, *cp);
  const std::vector<std::uint8_t> once = WriteRowInto(first, input, *cp);
  const RowTexts second = ReadRow(once, *cp);
  const std::vector<std::uint8_t> twice = WriteRowInto(second, once, *cp);
  const RowTexts third = ReadRow(twice, *cp);
  // The bytes may still change once: a text-layout tag without emulator,
  // date, long song time or fade is written so that it reads back as binary.
  if (second != third) std::abort();
  return 0;
}
