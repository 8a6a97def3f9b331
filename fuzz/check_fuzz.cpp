// Arbitrary bytes as an SPC file for the tag check: its bytes checked as a
// file, and the row the tag reader makes of them checked as texts beside
// another row of its folder. Nothing may crash or read past the bytes, and
// every finding names columns of the table and says something.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "check/check.h"
#include "check/file_check.h"
#include "tags/id666.h"
#include "tags/row_texts.h"
#include "tags/tag_list.h"
#include "text/codepage.h"

namespace {

using namespace quenda;

void Expect(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

void ExpectColumns(const std::vector<int>& columns) {
  for (int c : columns) Expect(c >= 0 && c < kColumnCount, "a finding names no column");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto cp = CodePage::System();
  // The check reads no more of a file than this; a copy of exactly those
  // bytes, so that a read past them is caught.
  const std::vector<std::uint8_t> bytes(data, data + std::min(size, check::kReadCap));
  const check::FileFacts facts = check::CheckFileBytes(bytes, size);
  const bool spc = bytes.size() >= kSpcMagicLength &&
                   std::equal(bytes.begin(), bytes.begin() + kSpcMagicLength, kSpcSignature);
  Expect(facts.wholeImage == (spc && bytes.size() >= kImageSize), "the image is whole, or not");
  for (const check::Raised& r : facts.raised) {
    ExpectColumns(r.columns);
    Expect(!r.message.empty(), "a file's finding says nothing");
  }

  MemorySource source(bytes);
  cID666 rec;
  rec.ReadTag(source, "fuzz.spc");
  TagList list;
  list.Append(RecordToRow(rec, *cp, "/set/fuzz.spc"));
  RowTexts other = RecordToRow(rec, *cp, "/set/other.spc").Unpack();
  other[kColXid6Publisher] = u"Publisher";
  list.Append(other);
  for (const Finding& f : CheckList(list, *cp)) {
    ExpectColumns(f.columns);
    Expect(f.row < list.size(), "a finding of no row");
    Expect(!f.message.empty(), "a row's finding says nothing");
  }
  return 0;
}
