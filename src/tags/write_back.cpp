#include "tags/write_back.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "io/safe_replace.h"
#include "platform/path_text.h"
#include "text/parse.h"

namespace quenda {

namespace {

constexpr std::int64_t kTicksPerSecond = 64000;
constexpr std::size_t kXid6TextWidth = 255;
// The tag format that tells the writer to leave the ID666 tag out.
constexpr std::int32_t kNoId666Tag = 2;

// Encodes text into buffer, cut to Width bytes without splitting a character,
// and clears the rest so the terminator is always there. A zero byte inside
// the text would end it for every reader, so the text stops there too and the
// returned length agrees with what a reader sees.
template <std::size_t Width, std::size_t N>
std::int32_t StoreText(char (&buffer)[N], std::u16string_view text, const CodePage& cp) {
  static_assert(Width < N, "the field must keep room for its terminator");
  std::string bytes = cp.EncodeCut(text, Width);
  bytes.resize(std::strlen(bytes.c_str()));
  std::memset(buffer, 0, N);
  std::memcpy(buffer, bytes.data(), bytes.size());
  return static_cast<std::int32_t>(bytes.size());
}

void StoreDate(std::u16string_view text, std::int32_t& year, std::int32_t& month,
               std::int32_t& day) {
  if (const auto date = ParseDate(text)) {
    year = date->year;
    month = date->month;
    day = date->day;
  }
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

// Position k (from 0) of the text stands for voice k. Missing positions of a
// short text play; characters after the eighth are ignored.
std::int32_t VoiceMask(std::u16string_view text) {
  std::int32_t mask = 0;
  for (std::size_t k = 0; k < text.size() && k < 8; ++k) {
    if (text[k] == kMutedVoice) mask |= 1 << k;
  }
  return mask;
}

void FillId666(const RowTexts& row, const CodePage& cp, cID666& rec) {
  StoreText<32>(rec.id666_songtitle, row[kColId6SongTitle], cp);
  StoreText<32>(rec.id666_gametitle, row[kColId6GameTitle], cp);
  StoreText<16>(rec.id666_dumper, row[kColId6Dumper], cp);
  StoreText<32>(rec.id666_comment, row[kColId6Comment], cp);
  StoreDate(row[kColId6DumpDate], rec.id666_dumpdate_y, rec.id666_dumpdate_m, rec.id666_dumpdate_d);
  rec.id666_songtime = ParseInteger(row[kColId6SongTime]);
  rec.id666_fadelength = ParseInteger(row[kColId6FadeLength]);
  StoreText<32>(rec.id666_artist, row[kColId6Artist], cp);
  rec.id666_emulator = EmulatorCodeOf(row[kColId6Emulator]);
  rec.id666_tagformat = TagFormatOf(row[kColId6TagFormat]);
}

// Returns whether any column held something the xid6 chunk can carry.
bool FillXid6(const RowTexts& row, const CodePage& cp, cID666& rec) {
  bool content = false;
  auto text = [&](int column, auto& buffer, std::int32_t& length) {
    if (row[column].empty()) return;
    length = StoreText<kXid6TextWidth>(buffer, row[column], cp);
    content = true;
  };
  auto integer = [&](int column, std::int32_t& field) {
    if (row[column].empty()) return;
    field = ParseInteger(row[column]);
    content = true;
  };
  auto time = [&](int column, std::int32_t& field) {
    if (row[column].empty()) return;
    if (const auto ticks = TimeToTicks(row[column])) {
      field = *ticks;
      content = true;
    }
  };

  text(kColXid6SongTitle, rec.xid6_songtitle, rec.xid6_songtitle_len);
  text(kColXid6GameTitle, rec.xid6_gametitle, rec.xid6_gametitle_len);
  text(kColXid6Dumper, rec.xid6_dumper, rec.xid6_dumper_len);
  text(kColXid6Comment, rec.xid6_comment, rec.xid6_comment_len);
  text(kColXid6Artist, rec.xid6_artist, rec.xid6_artist_len);
  // A date alone is no reason to write a chunk.
  StoreDate(row[kColXid6DumpDate], rec.xid6_dumpdate_y, rec.xid6_dumpdate_m, rec.xid6_dumpdate_d);
  text(kColXid6OstTitle, rec.xid6_osttitle, rec.xid6_osttitle_len);
  integer(kColXid6OstDisc, rec.xid6_ostdisc);
  integer(kColXid6OstTrack, rec.xid6_osttrack);
  if (!row[kColXid6OstTrackSuffix].empty()) {
    const std::string bytes = cp.Encode(row[kColXid6OstTrackSuffix]);
    rec.xid6_osttrack_opt[0] = bytes.empty() ? '\0' : bytes[0];
    rec.xid6_osttrack_opt[1] = '\0';
    content = true;
  }
  integer(kColXid6CopyrightYear, rec.xid6_copyrightyear);
  text(kColXid6Publisher, rec.xid6_publisher, rec.xid6_publisher_len);

  if (!row[kColXid6Emulator].empty()) {
    rec.xid6_emulator = EmulatorCodeOf(row[kColXid6Emulator]);
    if (rec.xid6_emulator >= 0) content = true;
  }
  if (!row[kColXid6Mute].empty()) {
    const std::int32_t mask = VoiceMask(row[kColXid6Mute]);
    if (mask > 0) {
      rec.xid6_channeldis = mask;
      content = true;
    }
  }
  time(kColXid6Intro, rec.xid6_introduction_len);
  time(kColXid6Loop, rec.xid6_loop_len);
  if (!row[kColXid6LoopCount].empty()) {
    const std::int32_t count = ParseInteger(row[kColXid6LoopCount]);
    if (count >= 2) {
      rec.xid6_loopcount = count;
      content = true;
    }
  }
  time(kColXid6End, rec.xid6_end_len);
  if (!row[kColXid6Fade].empty()) {
    const std::int32_t seconds = ParseInteger(row[kColXid6Fade]);
    if (seconds > 0) {
      if (const auto ticks = FitTicks(seconds * kTicksPerSecond)) {
        rec.xid6_fade_len = *ticks;
        content = true;
      }
    }
  }
  if (!row[kColXid6Amp].empty()) {
    rec.xid6_amp = ParseInteger(row[kColXid6Amp]);
    if (rec.xid6_amp > 0) content = true;
  }
  return content;
}

}  // namespace

void RowToRecord(const RowTexts& row, const CodePage& cp, cID666& rec) {
  rec.filePath = TextToPath(row[kColFullPath]);

  if (row[kColId6Valid] == kPresenceMarker) {
    rec.id666_exists = true;
    FillId666(row, cp, rec);
  } else {
    rec.id666_exists = false;
    rec.id666_tagformat = kNoId666Tag;
  }

  rec.xid6_exists = row[kColXid6Valid] == kPresenceMarker && FillXid6(row, cp, rec);
}

bool WriteRow(const RowTexts& row, const CodePage& cp, FileOps& ops) {
  cID666 rec;
  RowToRecord(row, cp, rec);
  return rec.WriteTag(rec.filePath, ops);
}

std::vector<bool> WriteRows(std::span<const RowTexts* const> rows, const CodePage& cp,
                            FileOps& ops) {
  // Enough files per group to share the waits for the disk; few enough to
  // keep the new files' bytes and open temporary files within bounds.
  constexpr std::size_t kGroupSize = 64;
  std::vector<bool> written(rows.size(), false);
  std::vector<Replacement> group;
  std::vector<std::size_t> groupRows;
  const auto flush = [&] {
    ReplaceFiles(group, ops);
    for (std::size_t k = 0; k < group.size(); ++k) written[groupRows[k]] = group[k].replaced;
    group.clear();
    groupRows.clear();
  };
  for (std::size_t r = 0; r < rows.size(); ++r) {
    cID666 rec;
    RowToRecord(*rows[r], cp, rec);
    Replacement next;
    if (!rec.PrepareWrite(rec.filePath, ops, next.target, next.bytes)) continue;
    const bool again = std::any_of(group.begin(), group.end(),
                                   [&](const Replacement& g) { return g.target == next.target; });
    if (again) {
      // A file met again is read once the group before it is written, as
      // it would be when written one after another.
      flush();
      if (!rec.PrepareWrite(rec.filePath, ops, next.target, next.bytes)) continue;
    } else if (group.size() == kGroupSize) {
      flush();
    }
    group.push_back(std::move(next));
    groupRows.push_back(r);
  }
  flush();
  return written;
}

std::vector<std::size_t> RowsToWrite(const TagList& list, bool checkedOnly) {
  std::vector<std::size_t> rows;
  for (std::size_t r = 0; r < list.size(); ++r) {
    if (!checkedOnly || list.row(r).checked) rows.push_back(r);
  }
  return rows;
}

std::vector<bool> WriteListRows(TagList& list, std::span<const std::size_t> rows,
                                const CodePage& cp, FileOps& ops) {
  std::vector<const RowTexts*> texts;
  texts.reserve(rows.size());
  for (std::size_t r : rows) texts.push_back(&list.row(r).texts);
  // The rows are not touched until the whole batch is written.
  const std::vector<bool> written = WriteRows(texts, cp, ops);
  TagList::Batch batch(list);
  for (std::size_t k = 0; k < rows.size(); ++k) {
    if (written[k]) list.SetChecked(rows[k], false);
  }
  return written;
}

}  // namespace quenda
