/*
 * Reads tags from the rows' file names by a pattern and applies them to the list. TagsFromNames
 * only works out each row's (column, text) cells, holding each text as its column would store it.
 * ApplyNameTags then writes the cells inside one TagList::Batch and checks each row whose cells
 * changed.
 */
#include "naming/tags_from_names.h"

#include "naming/file_names.h"

namespace quenda {

namespace {

bool HasBlock(const PackedTexts& row, ColumnBlock block) {
  return row[static_cast<std::size_t>(MarkerColumn(block))] == kPresenceMarker;
}

// The text as a write stores it in the column's field.
std::u16string Stored(int column, const std::u16string& text, const CodePage& cp) {
  // A text column's text goes through the code page and back, cut to the column's width, so that
  // later comparisons see what a write would store; other forms are kept as given.
  const ColumnInfo& col = Column(column);
  if (col.form != ColumnForm::Text) return text;
  return cp.Decode(cp.EncodeCut(text, col.width));
}

}  // namespace

std::vector<NameTags> TagsFromNames(const TagList& list, std::span<const std::size_t> rows,
                                    const NamePattern& pattern, const CodePage& cp) {
  std::vector<NameTags> out;
  out.reserve(rows.size());
  for (const std::size_t r : rows) {
    const PackedTexts& row = list.row(r).texts;
    NameTags& tags = out.emplace_back(NameTags{r, false, {}});
    const auto found = MatchName(pattern, SplitFileName(row[kColFileName]).stem);
    if (!found) continue;
    tags.matched = true;
    const bool hasXid6 = HasBlock(row, ColumnBlock::Xid6);
    bool markId666 = false, markXid6 = false;
    for (const NameMatch& match : *found) {
      const NameField& field = NameFields()[static_cast<std::size_t>(match.field)];
      if (field.id666Column >= 0) {
        tags.cells.emplace_back(field.id666Column, Stored(field.id666Column, match.text, cp));
        markId666 = markId666 || !HasBlock(row, ColumnBlock::Id666);
      }
      // The xid6 cell is written only when the row already has an xid6 block, or when the field
      // has no ID666 column. In the second case the block's marker is added.
      if (field.xid6Column >= 0 && (hasXid6 || field.id666Column < 0)) {
        tags.cells.emplace_back(field.xid6Column, Stored(field.xid6Column, match.text, cp));
        markXid6 = markXid6 || !hasXid6;
      }
    }
    // Each marker is added at most once per row, after the field cells.
    if (markId666) tags.cells.emplace_back(kColId6Valid, kPresenceMarker);
    if (markXid6) tags.cells.emplace_back(kColXid6Valid, kPresenceMarker);
  }
  return out;
}

void ApplyNameTags(TagList& list, std::span<const NameTags> tags) {
  TagList::Batch batch(list);
  for (const NameTags& named : tags) {
    if (!named.matched) continue;
    bool changed = false;
    for (const auto& [column, text] : named.cells) {
      // Compares against the text as it was before SetText. SetText runs for unchanged cells too,
      // but only a real change checks the row.
      changed = changed || list.row(named.row).texts[static_cast<std::size_t>(column)] != text;
      list.SetText(named.row, column, text);
    }
    if (changed) list.SetChecked(named.row, true);
  }
}

}  // namespace quenda
