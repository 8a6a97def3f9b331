/*
 * Widens the record's type names to UTF-16 once, on first use, and hands them to the list by index
 * or looks them up by exact name. Emulator names fill the table from index 0 and tag format names
 * start at kTagFormatNameBase; each lookup searches only its own range.
 */
#include "tags/columns.h"

#include "tags/id666.h"

namespace quenda {

namespace {

// The record's name table widened once; the names are plain ASCII.
const std::array<std::u16string, kTypeNameCount>& TypeNameTexts() {
  static const std::array<std::u16string, kTypeNameCount> texts = [] {
    std::array<std::u16string, kTypeNameCount> out;
    const cID666 record;
    for (int i = 0; i < kTypeNameCount; ++i) {
      for (const char* p = record.TypeName(i); *p != '\0'; ++p)
        out[i].push_back(static_cast<char16_t>(static_cast<unsigned char>(*p)));
    }
    return out;
  }();
  return texts;
}

std::int32_t IndexIn(std::u16string_view text, int first, int count) {
  const auto& names = TypeNameTexts();
  for (int i = 0; i < count; ++i) {
    // The result counts from first, so the second tag format name gives 1, not kTagFormatNameBase
    // + 1.
    if (names[first + i] == text) return i;
  }
  return -1;
}

}  // namespace

std::u16string_view TypeNameText(std::int32_t index) {
  if (index < 0 || index >= kTypeNameCount) return {};
  return TypeNameTexts()[index];
}

std::int32_t EmulatorCodeOf(std::u16string_view text) {
  return IndexIn(text, 0, kEmulatorNameCount);
}

std::int32_t TagFormatOf(std::u16string_view text) {
  return IndexIn(text, kTagFormatNameBase, kTypeNameCount - kTagFormatNameBase);
}

}  // namespace quenda
