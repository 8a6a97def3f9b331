/*
 * Turns a tag list into the FRM file's five lines and saves them. PrefillFrm fills the dialog's
 * boxes from one focused row and the list's size. FrmBytes orders the boxes by layout and encodes
 * them, and SaveFrm hands those bytes to SaveFile.
 */
#include "export/frm_file.h"

#include <array>
#include <stdexcept>

#include "io/safe_replace.h"

namespace quenda {

FrmFields PrefillFrm(const TagList& list, std::size_t focusedRow) {
  const PackedTexts& row = list.row(focusedRow).texts;
  // The marker in the xid6 validity column decides whether the xid6 dumper and game title are
  // preferred.
  const bool xid6 = row[kColXid6Valid] == kPresenceMarker;
  // An empty xid6 text always falls back to the ID666 column, even when the marker is present.
  const auto pick = [&](bool useXid6, int xid6Column, int id666Column) {
    const std::u16string_view preferred = row[static_cast<std::size_t>(xid6Column)];
    return useXid6 && !preferred.empty() ? preferred : row[static_cast<std::size_t>(id666Column)];
  };
  FrmFields fields;
  fields.dumper = pick(xid6, kColXid6Dumper, kColId6Dumper);
  // true here means the xid6 date wins whenever it is non-empty, marker or not.
  fields.dumpdate = pick(true, kColXid6DumpDate, kColId6DumpDate);
  fields.gametitle = pick(xid6, kColXid6GameTitle, kColId6GameTitle);
  const std::string count = std::to_string(list.size());
  // The digits are ASCII, so each char widens to one UTF-16 unit; a list of 12 rows gives u"12".
  fields.songnum.assign(count.begin(), count.end());
  return fields;
}

std::string FrmBytes(const FrmFields& fields, int layout, const CodePage& cp) {
  // The starting order is the Japanese layout; the original layout is the same list reversed.
  std::array<const std::u16string*, 5> lines{&fields.dumper, &fields.dumpdate, &fields.maker,
                                             &fields.gametitle, &fields.songnum};
  if (layout == kFrmOriginalLayout) {
    lines = {&fields.songnum, &fields.gametitle, &fields.maker, &fields.dumpdate, &fields.dumper};
  } else if (layout != kFrmJapaneseLayout) {
    // Any other layout throws before a byte is produced.
    throw std::invalid_argument("FRM layout " + std::to_string(layout) + " does not exist");
  }
  std::string out;
  for (const std::u16string* line : lines) {
    out += cp.Encode(*line);
    // The last line gets CR LF too.
    out += "\r\n";
  }
  return out;
}

bool SaveFrm(const std::filesystem::path& path, const FrmFields& fields, int layout,
             const CodePage& cp, FileOps& ops) {
  return SaveFile(path, FrmBytes(fields, layout, cp), ops);
}

}  // namespace quenda
