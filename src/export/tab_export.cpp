/*
 * Writes columns 1 to 32 of every row as tab-separated lines, encoded in the code page, and saves
 * them through SaveFile. Emulator and tag-format columns are written as numbers, and texts with a
 * comma or quote are quoted. RowsOutOfPlace counts the rows whose texts would shift when the file
 * is read back.
 */
#include "export/tab_export.h"

#include <string>

#include "io/safe_replace.h"
#include "text/format.h"

namespace quenda {

namespace {

// A negative position means the text names no known entry, and the field is left empty.
void AppendNumberOrNothing(std::string& out, std::int32_t position) {
  if (position >= 0) AppendDecimal(out, position);
}

// For example, say "hi", x becomes "say ""hi"", x".
void AppendQuotedIfNeeded(std::string& out, const std::string& field) {
  // The check runs on the encoded bytes, so it sees exactly what the file will hold.
  if (field.find_first_of(",\"") == std::string::npos) {
    out += field;
    return;
  }
  out += '"';
  for (char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

}  // namespace

std::string TabTextBytes(const TagList& list, const CodePage& cp) {
  std::string out;
  // Most cells are short; one guess at the size saves most regrowing.
  out.reserve(list.size() * 128);
  for (std::size_t r = 0; r < list.size(); ++r) {
    const PackedTexts& texts = list.row(r).texts;
    for (int c = kColId6Valid; c <= kColXid6Amp; ++c) {
      const std::u16string_view text = texts[static_cast<std::size_t>(c)];
      switch (Column(c).form) {
        case ColumnForm::EmulatorName:
          AppendNumberOrNothing(out, EmulatorCodeOf(text));
          break;
        case ColumnForm::TagFormatName:
          AppendNumberOrNothing(out, TagFormatOf(text));
          break;
        default:
          // An empty text writes nothing, leaving two tabs side by side.
          if (!text.empty()) AppendQuotedIfNeeded(out, cp.Encode(text));
          break;
      }
      // Every column but the last is followed by a tab, so each line has 31 tabs plus those inside
      // texts.
      out += c == kColXid6Amp ? "\r\n" : "\t";
    }
  }
  return out;
}

std::size_t RowsOutOfPlace(const TagList& list) {
  std::size_t count = 0;
  for (std::size_t r = 0; r < list.size(); ++r) {
    const PackedTexts& texts = list.row(r).texts;
    for (int c = kColId6Valid; c <= kColXid6Amp; ++c) {
      const ColumnForm form = Column(c).form;
      // Names are written as their numbers.
      if (form == ColumnForm::EmulatorName || form == ColumnForm::TagFormatName) continue;
      // Column 32 takes the rest of its line, tabs included.
      const std::u16string_view breaks = c == kColXid6Amp ? u"\r\n" : u"\r\n\t";
      if (texts[static_cast<std::size_t>(c)].find_first_of(breaks) != std::u16string::npos) {
        ++count;
        // The break counts each row once, however many of its fields would shift.
        break;
      }
    }
  }
  return count;
}

bool SaveTabText(const std::filesystem::path& path, const TagList& list, const CodePage& cp,
                 FileOps& ops) {
  return SaveFile(path, TabTextBytes(list, cp), ops);
}

}  // namespace quenda
