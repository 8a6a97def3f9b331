// Arbitrary bytes as a tab-separated text file applied to a few rows. Nothing
// may crash; the import never adds or drops a row and never touches the file
// name, the full path or the check box; every text fits its column; and the
// list, exported and imported again, comes back unchanged.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "export/tab_export.h"
#include "intake/tab_import.h"
#include "tags/tag_list.h"
#include "text/codepage.h"
#include "text/utf.h"

namespace {

using namespace quenda;

// Rows whose texts all fit their columns, so that an export of them reads
// back unchanged; one full, one empty, one with quotes and commas.
TagList StartingRows() {
  TagList list;
  RowTexts full;
  full[kColFileName] = u"a.spc";
  full[kColFullPath] = u"/music/a.spc";
  full[kColId6Valid] = u"○";
  full[kColId6SongTitle] = u"曲名";
  full[kColId6DumpDate] = u"2019/05/11";
  full[kColId6SongTime] = u"180";
  full[kColId6Emulator] = u"ZSNES";
  full[kColId6TagFormat] = u"Text";
  full[kColXid6Valid] = u"○";
  full[kColXid6Comment] = u"comment";
  full[kColXid6Intro] = u"00:01:30";
  full[kColXid6Mute] = u"O-O-----";
  full[kColXid6Amp] = u"65536";
  list.Append(full);

  RowTexts empty;
  empty[kColFileName] = u"b.spc";
  empty[kColFullPath] = u"/music/b.spc";
  list.Append(empty);
  list.SetChecked(1, true);

  RowTexts quoted = full;
  quoted[kColFileName] = u"c.spc";
  quoted[kColFullPath] = u"/music/c.spc";
  quoted[kColId6GameTitle] = u"\"Game\", Ed.";
  quoted[kColXid6Publisher] = u"a\"\"b,";
  list.Append(quoted);
  return list;
}

[[noreturn]] void Fail(const char* what, std::size_t row, int column, std::u16string_view text) {
  std::fprintf(stderr, "%s: row %zu column %d: \"%s\"\n", what, row, column,
               Utf16ToUtf8(text).c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto cp = CodePage::System();
  static const TagList start = StartingRows();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  TagList list = start;
  LoadTabText(bytes, list, *cp);

  if (list.size() != start.size()) std::abort();
  for (std::size_t r = 0; r < list.size(); ++r) {
    const TagRow& row = list.row(r);
    const TagRow& before = start.row(r);
    if (row.checked != before.checked) Fail("check box changed", r, 0, u"");
    for (int c : {kColFileName, kColFullPath})
      if (row.texts[c] != before.texts[c]) Fail("name or path changed", r, c, row.texts[c]);
    for (int c = kColId6Valid; c <= kColXid6Amp; ++c) {
      const std::u16string_view text = row.texts[c];
      const ColumnInfo& info = Column(c);
      // Fields are split at tabs and lines at CR and LF; only the last
      // column takes the rest of the line, tabs included.
      if (text.find_first_of(c == kColXid6Amp ? u"\r\n" : u"\t\r\n") != std::u16string::npos)
        Fail("separator inside a field", r, c, text);
      if (info.form == ColumnForm::EmulatorName || info.form == ColumnForm::TagFormatName) {
        const bool named =
            text.empty() || (info.form == ColumnForm::EmulatorName ? EmulatorCodeOf(text) >= 0
                                                                   : TagFormatOf(text) >= 0);
        if (!named) Fail("not a name of the column", r, c, text);
      } else if (cp->Encode(text).size() > info.importWidth) {
        Fail("wider than the column", r, c, text);
      }
    }
  }

  // What the import produced is what the export can carry: a second trip
  // through the export and the import changes nothing.
  TagList again = start;
  LoadTabText(TabTextBytes(list, *cp), again, *cp);
  for (std::size_t r = 0; r < list.size(); ++r)
    for (int c = 0; c < kColumnCount; ++c)
      if (again.row(r).texts[c] != list.row(r).texts[c])
        Fail("export and import changed the text", r, c, again.row(r).texts[c]);
  return 0;
}
