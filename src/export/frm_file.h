// The FRM file: five lines describing a set of SPC files, in one of two line
// orders. The FRM dialog prefills its boxes with PrefillFrm and writes them
// with SaveFrm.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "io/file_ops.h"
#include "tags/tag_list.h"
#include "text/codepage.h"

namespace quenda {

// The five boxes of the dialog. In the second layout the maker box holds
// "complete or incomplete" and the song-count box the file name.
struct FrmFields {
  std::u16string dumper, dumpdate, maker, gametitle, songnum;
};

// The layouts, as the dialog's radio group numbers them.
inline constexpr int kFrmJapaneseLayout = 0;  // 日本仕様
inline constexpr int kFrmOriginalLayout = 1;  // 本家仕様

// The boxes as the dialog first shows them, from the row at focusedRow
// (which must exist; std::out_of_range otherwise) and the list. The xid6
// dumper and game title are taken when column 12 holds the presence marker
// and they are not empty, else the ID666 ones; the xid6 date whenever it is
// not empty, marker or not, else the ID666 date. The maker is empty and the
// song count is the number of rows.
FrmFields PrefillFrm(const TagList& list, std::size_t focusedRow);

// The file: the five boxes exactly as they stand, in the layout's order, in
// the code page, each followed by CR LF, no byte-order mark. The first
// layout is dumper, date, maker, game title, song count; the second is the
// same read from the bottom up. Throws std::invalid_argument for a layout
// other than the two.
std::string FrmBytes(const FrmFields& fields, int layout, const CodePage& cp);

// Writes FrmBytes to path through SaveFile; false when it could not be
// written (an existing file is then left as it was).
bool SaveFrm(const std::filesystem::path& path, const FrmFields& fields, int layout,
             const CodePage& cp, FileOps& ops = SystemFileOps());

}  // namespace quenda
