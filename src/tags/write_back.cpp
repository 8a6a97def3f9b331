#include "tags/write_back.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "io/safe_replace.h"
#include "platform/path_text.h"
#include "text/format.h"
#include "text/parse.h"

namespace quenda {

namespace {

constexpr std::int64_t kTicksPerSecond = 64000;
// The tag format that tells the writer to leave the ID666 tag out.
constexpr std::int32_t kNoId666Tag = 2;

// Encodes text into buffer, cut to width bytes without splitting a
// character, and clears the rest so the terminator is always there. A zero
// byte inside the text would end it for every reader, so the text stops
// there too and the returned length agrees with what a reader sees.
std::int32_t StoreText(std::span<char> buffer, std::size_t width, std::u16string_view text,
                       const CodePage& cp) {
  std::string bytes = cp.EncodeCut(text, width);
  bytes.resize(std::strlen(bytes.c_str()));
  std::fill(buffer.begin(), buffer.end(), '\0');
  std::copy(bytes.begin(), bytes.end(), buffer.begin());
  return static_cast<std::int32_t>(bytes.size());
}

// Ticks that do not fit the field are treated like a text that is no time:
// wrapping them would store a wrong length.
std::optional<std::int32_t> FitTicks(std::int64_t ticks) {
  if (ticks > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return static_cast<std::int32_t>(ticks);
}

std::optional<std::int32_t> TimeToTicks(std::u16string_view text) {
  const auto time = ParseTime(text);
  if (!time) return std::nullopt;
  const std::int64_t seconds =
      std::int64_t{time->hours} * 3600 + std::int64_t{time->minutes} * 60 + time->seconds;
  return FitTicks(seconds * kTicksPerSecond);
}

// Stores the text of a column into its field(s) as its form says; returns
// whether it counts as content of its block.
bool StoreColumn(const ColumnInfo& col, std::u16string_view text, const CodePage& cp, cID666& rec) {
  switch (col.form) {
    case ColumnForm::Text: {
      const std::int32_t length = StoreText(col.chars.in(rec), col.width, text, cp);
      if (col.number) rec.*col.number = length;
      return true;
    }
    case ColumnForm::Suffix: {
      const std::string bytes = cp.Encode(text);
      const std::span<char> buffer = col.chars.in(rec);
      buffer[0] = bytes.empty() ? '\0' : bytes[0];
      buffer[1] = '\0';
      return true;
    }
    case ColumnForm::Date:
      if (const auto date = ParseDate(text)) {
        rec.*col.number = date->year;
        rec.*col.month = date->month;
        rec.*col.day = date->day;
      }
      return false;  // a date alone is no reason to write a chunk
    case ColumnForm::Count:
    case ColumnForm::Number:
      rec.*col.number = IntegerOr(text, -1);
      return true;
    case ColumnForm::Amplification:
      rec.*col.number = IntegerOr(text, -1);
      return rec.*col.number > 0;
    case ColumnForm::EmulatorName:
      rec.*col.number = EmulatorCodeOf(text);
      return rec.*col.number >= 0;
    case ColumnForm::TagFormatName:
      rec.*col.number = TagFormatOf(text);
      return rec.*col.number >= 0;
    case ColumnForm::Time:
      if (const auto ticks = TimeToTicks(text)) {
        rec.*col.number = *ticks;
        return true;
      }
      return false;
    case ColumnForm::LoopCount:
      if (const std::int32_t count = IntegerOr(text, -1); count >= 2) {
        rec.*col.number = count;
        return true;
      }
      return false;
    case ColumnForm::FadeSeconds:
      if (const std::int32_t seconds = IntegerOr(text, -1); seconds > 0) {
        if (const auto ticks = FitTicks(seconds * kTicksPerSecond)) {
          rec.*col.number = *ticks;
          return true;
        }
      }
      return false;
    case ColumnForm::Mute:
      if (const std::uint32_t mask = VoiceMask(text); mask > 0) {
        rec.*col.number = static_cast<std::int32_t>(mask);
        return true;
      }
      return false;
    case ColumnForm::FileName:
    case ColumnForm::FullPath:
    case ColumnForm::Marker:
      break;
  }
  return false;
}

}  // namespace

void RowToRecord(const PackedTexts& row, const CodePage& cp, cID666& rec) {
  rec.filePath = TextToPath(row[kColFullPath]);
  const auto marked = [&](ColumnBlock block) {
    return row[static_cast<std::size_t>(MarkerColumn(block))] == kPresenceMarker;
  };
  bool xid6Content = false;
  for (int c = 0; c < kColumnCount; ++c) {
    const ColumnInfo& col = Column(c);
    const std::u16string_view text = row[static_cast<std::size_t>(c)];
    if (col.block == ColumnBlock::None || col.form == ColumnForm::Marker) continue;
    if (text.empty() || !marked(col.block)) continue;
    const bool content = StoreColumn(col, text, cp, rec);
    if (col.block == ColumnBlock::Xid6) xid6Content = xid6Content || content;
  }
  rec.id666_exists = marked(ColumnBlock::Id666);
  if (!rec.id666_exists) rec.id666_tagformat = kNoId666Tag;
  rec.xid6_exists = marked(ColumnBlock::Xid6) && xid6Content;
}

bool WriteRow(const PackedTexts& row, const CodePage& cp, FileOps& ops) {
  cID666 rec;
  RowToRecord(row, cp, rec);
  return rec.WriteTag(rec.filePath, ops);
}

std::vector<WriteResult> WriteRows(std::span<const RowToWrite> rows, const CodePage& cp,
                                   FileOps& ops) {
  // Enough files per group to share the waits for the disk; few enough to
  // keep the new files' bytes and open temporary files within bounds.
  constexpr std::size_t kGroupSize = 64;
  std::vector<WriteResult> results(rows.size());
  std::vector<Replacement> group;
  std::vector<std::size_t> groupRows;
  // Files this call wrote already: a later row of the same file finds it
  // changed by that write, not by anyone else.
  std::vector<std::filesystem::path> writtenHere;
  const auto flush = [&] {
    ReplaceFiles(group, ops);
    for (std::size_t k = 0; k < group.size(); ++k) {
      WriteResult& result = results[groupRows[k]];
      result.written = group[k].replaced;
      if (!result.written) {
        result.failure = WriteFailure::CannotWrite;
        continue;
      }
      result.stamp = ops.StampOf(group[k].target);
      writtenHere.push_back(group[k].target);
    }
    group.clear();
    groupRows.clear();
  };
  const auto prepare = [&](const RowToWrite& row, const cID666& rec, Replacement& next) {
    std::optional<FileStamp> stamp;
    WriteFailure failure = rec.PrepareWrite(rec.filePath, ops, next.target, next.bytes, &stamp);
    const std::optional<FileStamp>& loaded = row.origin ? row.origin->stamp : std::nullopt;
    if (failure == WriteFailure::None && loaded && stamp != loaded &&
        std::find(writtenHere.begin(), writtenHere.end(), next.target) == writtenHere.end())
      failure = WriteFailure::ChangedSinceLoad;
    return failure;
  };
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const RowToWrite& row = rows[r];
    if (row.origin && row.origin->archive) {
      // Its full path names no file; an archive is never rewritten.
      results[r].failure = WriteFailure::InArchive;
      continue;
    }
    if (row.origin && row.origin->Unchanged(*row.texts)) {
      // Nothing to write, provided the file is still what the row shows.
      const std::optional<FileStamp>& loaded = row.origin->stamp;
      const std::optional<FileStamp> now =
          loaded ? ops.StampOf(TextToPath((*row.texts)[kColFullPath])) : std::nullopt;
      if (loaded && !now) {
        results[r].failure = WriteFailure::CannotOpen;
      } else if (loaded && now != loaded) {
        results[r].failure = WriteFailure::ChangedSinceLoad;
      } else {
        results[r] = {true, true, WriteFailure::None, loaded};
      }
      continue;
    }
    cID666 rec;
    RowToRecord(*row.texts, cp, rec);
    Replacement next;
    if ((results[r].failure = prepare(row, rec, next)) != WriteFailure::None) continue;
    const bool again = std::any_of(group.begin(), group.end(),
                                   [&](const Replacement& g) { return g.target == next.target; });
    if (again) {
      // A file met again is read once the group before it is written, as
      // it would be when written one after another.
      flush();
      if ((results[r].failure = prepare(row, rec, next)) != WriteFailure::None) continue;
    } else if (group.size() == kGroupSize) {
      flush();
    }
    group.push_back(std::move(next));
    groupRows.push_back(r);
  }
  flush();
  return results;
}

std::u16string_view WriteFailureText(WriteFailure failure) {
  switch (failure) {
    case WriteFailure::None:
      break;
    case WriteFailure::CannotOpen:
      return u"ファイルが見つからないか、開けません";
    case WriteFailure::ReadOnly:
      return u"書き込みが許可されていません (読み取り専用)";
    case WriteFailure::NotSpc:
      return u"SPCファイルではありません";
    case WriteFailure::ChangedSinceLoad:
      return u"読み込んだ後にほかのプログラムが変更しています";
    case WriteFailure::CannotWrite:
      return u"書き込めませんでした (ディスクの空き不足など)";
    case WriteFailure::InArchive:
      return u"アーカイブ内のファイルには書き込めません (展開すると書き込めます)";
  }
  return {};
}

std::vector<std::size_t> RowsToWrite(const TagList& list, bool checkedOnly) {
  std::vector<std::size_t> rows;
  for (std::size_t r = 0; r < list.size(); ++r) {
    if (!checkedOnly || list.row(r).checked) rows.push_back(r);
  }
  return rows;
}

std::vector<WriteResult> WriteListRows(TagList& list, std::span<const std::size_t> rows,
                                       const CodePage& cp, FileOps& ops) {
  std::vector<RowToWrite> batch;
  batch.reserve(rows.size());
  for (std::size_t r : rows) {
    const TagRow& row = list.row(r);
    batch.push_back({&row.texts, row.origin ? &*row.origin : nullptr});
  }
  // The rows are not touched until the whole batch is written.
  const std::vector<WriteResult> results = WriteRows(batch, cp, ops);
  TagList::Batch changes(list);
  for (std::size_t k = 0; k < rows.size(); ++k) {
    if (!results[k].written) continue;
    list.SetChecked(rows[k], false);
    if (!results[k].unchanged) list.SetOrigin(rows[k], RowOrigin{results[k].stamp, {}, nullptr});
  }
  return results;
}

}  // namespace quenda
