#include "intake/tab_import.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <vector>

#include "io/byte_source.h"
#include "platform/path_text.h"
#include "tags/id666.h"
#include "text/parse.h"
#include "text/utf.h"

namespace quenda {

namespace fs = std::filesystem;

namespace {

std::vector<std::u16string_view> SplitLines(std::u16string_view text) {
  std::vector<std::u16string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'\r' && text[i] != u'\n') continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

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
    list.SetText(row, column, ImportedText(column, Unquote(field), cp));
  }
}

}  // namespace

std::string ClipField(std::string_view bytes, std::size_t width, const CodePage& cp) {
  return cp.Cut(bytes, width);
}

void LoadTabText(std::string_view fileBytes, TagList& list, const CodePage& cp) {
  if (list.empty()) return;
  const std::u16string text = cp.Decode(fileBytes);
  const std::vector<std::u16string_view> lines = SplitLines(text);
  const std::size_t n = std::min(lines.size(), list.size());
  // One notice for the cells that changed instead of one per cell: a view
  // of a long list would otherwise repaint for every cell.
  TagList::Batch batch(list);
  for (std::size_t i = 0; i < n; ++i) ApplyLine(lines[i], i, list, cp);
}

void LoadTabTextFile(const fs::path& path, TagList& list, const CodePage& cp) {
  if (list.empty()) return;
  std::string bytes;
  if (!ReadWholeFile(path, bytes))
    throw std::runtime_error(Utf16ToUtf8(PathToText(path)) +
                             ": cannot read the tab-separated text file");
  LoadTabText(bytes, list, cp);
}

}  // namespace quenda
