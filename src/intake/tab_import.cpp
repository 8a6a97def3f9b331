#include "intake/tab_import.h"

#include <cstdint>
#include <string>

#include "intake/import_file.h"
#include "platform/path_text.h"
#include "tags/id666.h"
#include "text/parse.h"
#include "text/utf.h"

namespace quenda {

namespace fs = std::filesystem;

namespace {

// The first character and the last one go, whatever the last one is, before
// doubled quotes are collapsed: "ab" gives ab, but "ab" followed by a space
// gives ab and a quote. A surrogate pair counts as one character.
std::u16string Unquote(std::u16string_view field) {
  if (field.empty() || field.front() != u'"') return std::u16string(field);
  std::u16string_view inner = field.substr(1);
  if (!inner.empty()) {
    const bool pair = inner.size() >= 2 && IsPairAt(inner, inner.size() - 2);
    inner.remove_suffix(pair ? 2 : 1);
  }
  std::u16string out;
  out.reserve(inner.size());
  for (std::size_t i = 0; i < inner.size(); ++i) {
    out += inner[i];
    if (inner[i] == u'"' && i + 1 < inner.size() && inner[i + 1] == u'"') ++i;
  }
  return out;
}

std::u16string ImportedText(int column, const std::u16string& field, const CodePage& cp) {
  const ColumnInfo& col = Column(column);
  // A name is given as its number. Only numbers inside the column's own part
  // of the name table give a name; anything else, the empty field included,
  // clears the column.
  const std::int32_t n = IntegerOr(field, -1);
  switch (col.form) {
    case ColumnForm::EmulatorName:
      return std::u16string(n >= 0 && n < kEmulatorNameCount ? TypeNameText(n) : u"");
    case ColumnForm::TagFormatName:
      return std::u16string(n >= 0 && n < kTypeNameCount - kTagFormatNameBase
                                ? TypeNameText(kTagFormatNameBase + n)
                                : u"");
    default:
      return cp.Decode(ClipField(cp.Encode(field), col.importWidth, cp));
  }
}

// The part of a field that can reach a text column, which takes at most its
// import width in bytes: a field of many megabytes is cut before it is
// unquoted and encoded, so it is never copied whole. What is kept gives the
// same text: every character takes at least one byte (a surrogate pair, two
// units, at least one), unquoting at most halves the units (doubled quotes)
// and drops the last character, and the clip to the width looks at no more
// than 16 bytes past it.
std::u16string_view TextFieldPart(std::u16string_view field, int column) {
  const std::size_t keep = 4 * (std::size_t{Column(column).importWidth} + 16) + 8;
  return field.size() > keep ? field.substr(0, keep) : field;
}

void ApplyLine(std::u16string_view line, std::size_t row, TagList& list, const CodePage& cp) {
  std::size_t pos = 0;
  for (int column = kColId6Valid; column <= kColXid6Amp; ++column) {
    std::u16string_view field;
    if (column < kColXid6Amp) {
      const std::size_t tab = line.find(u'\t', pos);
      if (tab == std::u16string_view::npos) return;  // the rest of the row stays as it was
      field = line.substr(pos, tab - pos);
      pos = tab + 1;
    } else {
      field = line.substr(pos);
    }
    const ColumnForm form = Column(column).form;
    if (form != ColumnForm::EmulatorName && form != ColumnForm::TagFormatName)
      field = TextFieldPart(field, column);
    list.SetText(row, column, ImportedText(column, Unquote(field), cp));
  }
}

}  // namespace

std::string ClipField(std::string_view bytes, std::size_t width, const CodePage& cp) {
  return cp.Cut(bytes, width);
}

std::size_t TabTextLineCount(std::u16string_view text) {
  std::size_t lines = 0;
  ForEachLine(text, [&lines](std::u16string_view) { ++lines; });
  return lines;
}

namespace {

void ApplyText(std::u16string_view text, TagList& list, const CodePage& cp) {
  // One notice for the cells that changed instead of one per cell: a view
  // of a long list would otherwise repaint for every cell.
  TagList::Batch batch(list);
  std::size_t row = 0;
  ForEachLine(text, [&](std::u16string_view line) {
    if (row < list.size()) ApplyLine(line, row, list, cp);
    ++row;
  });
}

}  // namespace

void LoadTabText(std::string_view fileBytes, TagList& list, const CodePage& cp) {
  if (list.empty()) return;
  ApplyText(cp.Decode(fileBytes), list, cp);
}

void LoadTabTextFile(const fs::path& path, TagList& list, const CodePage& cp,
                     LineCountMismatch onMismatch) {
  if (list.empty()) return;
  std::u16string text;
  {
    // The bytes go before the text is applied: only one of the two is
    // held for long.
    const std::string bytes = ReadImportFile(path, "tab-separated text file");
    text = cp.Decode(bytes);
  }
  const std::size_t lines = TabTextLineCount(text);
  // A file without lines changes no row, wherever its rows would go.
  if (lines != 0 && lines != list.size() && onMismatch == LineCountMismatch::Refuse) {
    throw ImportError(ImportError::Reason::LineCountMismatch, path,
                      Utf16ToUtf8(PathToText(path)) + ": the tab-separated text has " +
                          std::to_string(lines) + (lines == 1 ? " line" : " lines") + " for " +
                          std::to_string(list.size()) + (list.size() == 1 ? " row" : " rows") +
                          "; line i goes to row i, so it was not applied",
                      lines, list.size());
  }
  ApplyText(text, list, cp);
}

}  // namespace quenda
