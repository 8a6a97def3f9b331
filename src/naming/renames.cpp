/*
 * Plans, runs and takes back renames of rows' files to names built from their tags. PlanRenames
 * builds each new name with BuildStem and PortableFileName. It then marks conflicts in three
 * passes: checks on each item alone, duplicates among items grouped by an ASCII-folded key, and
 * names already taken on the disk. RunRenames tries only the items without a conflict, through
 * FileOps, and records each file's stamp after its rename. RevertRenames walks those records from
 * last to first and refuses any file whose stamp has changed. Both flush each folder they touched
 * once, at the end.
 */
#include "naming/renames.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>
#include <unordered_map>

#include "naming/file_names.h"
#include "platform/path_text.h"

namespace quenda {

namespace fs = std::filesystem;

namespace {

constexpr char16_t FoldAscii(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// Paths that may be the same here fall into one group by this key; which
// of them are is SameNameHere's to say.
std::u16string GroupKey(const fs::path& path) {
  std::u16string key = PathToText(path);
  std::transform(key.begin(), key.end(), key.begin(), FoldAscii);
  return key;
}

// True for empty text too, since no unit other than a space is found.
bool OnlySpaces(std::u16string_view text) {
  return text.find_first_not_of(u' ') == std::u16string_view::npos;
}

// Whether anything but from's own entry has the name to.
bool NameTakenOnDisk(const fs::path& from, const fs::path& to) {
  // Errors go to ec instead of being thrown. A status of none counts like not_found, so a path
  // whose status cannot be read is treated as not taken.
  std::error_code ec;
  const fs::file_status there = fs::symlink_status(to, ec);
  if (there.type() == fs::file_type::not_found || there.type() == fs::file_type::none) return false;
  // A file system that ignores letter case shows the row's own entry under
  // a new spelling of its name: the same kind of entry and the same file.
  // Another name of the same file (a hard link) is taken all the same.
  if (GroupKey(from) != GroupKey(to)) return true;
  const fs::file_status own = fs::symlink_status(from, ec);
  // Taken unless both are the same kind of entry and equivalent reports one file without an error;
  // an error sets ec and so counts as taken.
  return own.type() != there.type() || !fs::equivalent(from, to, ec) || ec;
}

std::u16string Quoted(const fs::path& path) {
  return u"「" + FileNameText(path) + u"」";
}

// Gives no text for Changed or None; FailureOf never yields Changed, so a run never needs that
// text.
std::u16string RunError(RenameFailure failure, const RenamePlanItem& item) {
  switch (failure) {
    case RenameFailure::Gone:
      return Quoted(item.from) + u"が見つからないか、開けません";
    case RenameFailure::NameTaken:
      return Quoted(item.to) + u"という名前は既に使われています";
    case RenameFailure::Failed:
      return Quoted(item.from) +
             u"の名前を変えられませんでした (フォルダーに書き込めないか、ファイルが使用中です)";
    case RenameFailure::Changed:
    case RenameFailure::None:
      break;
  }
  return {};
}

std::u16string RevertError(RenameFailure failure, const RenameRecord& record) {
  switch (failure) {
    case RenameFailure::Gone:
      return Quoted(record.to) + u"が見つからないため、元の名前に戻せません";
    case RenameFailure::Changed:
      return Quoted(record.to) + u"は名前を変えた後に変更されたため、元の名前" +
             Quoted(record.from) + u"に戻しません";
    case RenameFailure::NameTaken:
      return u"元の名前" + Quoted(record.from) + u"が別のファイルに使われているため、" +
             Quoted(record.to) + u"を戻せません";
    case RenameFailure::Failed:
      return Quoted(record.to) + u"を元の名前" + Quoted(record.from) +
             u"に戻せませんでした (フォルダーに書き込めないか、ファイルが使用中です)";
    case RenameFailure::None:
      break;
  }
  return {};
}

// Failed, and any value not listed, maps to RenameFailure::Failed.
RenameFailure FailureOf(RenameResult result) {
  switch (result) {
    case RenameResult::Renamed:
      return RenameFailure::None;
    case RenameResult::SourceGone:
      return RenameFailure::Gone;
    case RenameResult::NameTaken:
      return RenameFailure::NameTaken;
    case RenameResult::Failed:
      break;
  }
  return RenameFailure::Failed;
}

// The folders of renamed files, each flushed once: a set renamed in one
// folder pays for one flush.
void SyncFolders(std::vector<fs::path> folders, FileOps& ops) {
  // Sorting brings equal paths together, so unique can drop the repeats.
  std::sort(folders.begin(), folders.end());
  folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
  for (const fs::path& folder : folders) ops.SyncFolder(folder);
}

}  // namespace

std::u16string_view RenameConflictText(RenameConflict conflict) {
  switch (conflict) {
    case RenameConflict::None:
      break;
    case RenameConflict::InArchive:
      return u"アーカイブ内のファイルの名前は変えられません";
    case RenameConflict::Unchanged:
      return u"名前は変わりません";
    case RenameConflict::Empty:
      return u"新しい名前が空になります";
    case RenameConflict::TooLong:
      return u"新しい名前が長すぎます (UTF-8 で 255 バイトまで)";
    case RenameConflict::Duplicate:
      return u"ほかの行と同じ名前になります";
    case RenameConflict::Exists:
      return u"同じ名前のファイルが既にあります";
  }
  return {};
}

std::vector<RenamePlanItem> PlanRenames(const TagList& list, std::span<const std::size_t> rows,
                                        const NamePattern& pattern, char16_t replacement) {
  // Checked before any work is done, so a bad replacement throws and no plan is returned.
  if (!IsValidReplacement(replacement))
    throw std::invalid_argument("PlanRenames: the replacement is no character a name can hold");
  std::vector<RenamePlanItem> plan;
  plan.reserve(rows.size());
  for (const std::size_t r : rows) {
    const PackedTexts& row = list.row(r).texts;
    RenamePlanItem& item = plan.emplace_back();
    item.row = r;
    item.from = TextToPath(row[kColFullPath]);
    // An InArchive item keeps an empty to.
    if (list.row(r).InArchive()) {
      item.conflict = RenameConflict::InArchive;
      continue;
    }
    const std::u16string stem = BuildStem(pattern, row);
    if (OnlySpaces(stem)) {
      item.conflict = RenameConflict::Empty;
      continue;
    }
    const std::u16string name =
        PortableFileName(stem, SplitFileName(FileNameText(item.from)).extension, replacement);
    item.to = item.from.parent_path() / TextToPath(name);
    // Measures the name alone in UTF-8 bytes, not the whole path. TooLong is judged before
    // Unchanged, and both items still carry their to.
    if (Utf8Length(name) > kMaxFileNameBytes) {
      item.conflict = RenameConflict::TooLong;
    } else if (item.to.native() == item.from.native()) {
      item.conflict = RenameConflict::Unchanged;
    }
  }

  std::unordered_map<std::u16string, std::vector<std::size_t>> groups;
  for (std::size_t k = 0; k < plan.size(); ++k) {
    // Only items still without a conflict are grouped, so an Unchanged or TooLong item never makes
    // another item a Duplicate.
    if (plan[k].conflict == RenameConflict::None) groups[GroupKey(plan[k].to)].push_back(k);
  }
  for (const auto& [key, items] : groups) {
    for (std::size_t a = 0; a < items.size(); ++a) {
      // Every pair within a group is compared, so three items with the same name all become
      // Duplicate. The cost is quadratic only within a group.
      for (std::size_t b = a + 1; b < items.size(); ++b) {
        RenamePlanItem& x = plan[items[a]];
        RenamePlanItem& y = plan[items[b]];
        if (!SameNameHere(x.to, y.to)) continue;
        x.conflict = RenameConflict::Duplicate;
        y.conflict = RenameConflict::Duplicate;
      }
    }
  }
  // Runs last and only on items still free, so a Duplicate is never also tested on the disk.
  for (RenamePlanItem& item : plan) {
    if (item.conflict == RenameConflict::None && NameTakenOnDisk(item.from, item.to))
      item.conflict = RenameConflict::Exists;
  }
  return plan;
}

std::vector<RenameOutcome> RunRenames(std::span<const RenamePlanItem> plan, FileOps& ops,
                                      std::vector<RenameRecord>& done) {
  std::vector<RenameOutcome> outcomes;
  std::vector<fs::path> folders;
  for (std::size_t k = 0; k < plan.size(); ++k) {
    const RenamePlanItem& item = plan[k];
    if (item.conflict != RenameConflict::None) continue;
    // outcome.item is the plan index k, not the row.
    RenameOutcome& outcome = outcomes.emplace_back(RenameOutcome{k, false, {}, {}});
    // The stamp first: a file that cannot be opened could not be told
    // apart from another one when the rename is taken back.
    const std::optional<FileStamp> before = ops.StampOf(item.from);
    // A file whose stamp cannot be read is reported as Gone, and the rename is not tried.
    const RenameFailure failure =
        before ? FailureOf(ops.RenameNoReplace(item.from, item.to)) : RenameFailure::Gone;
    if (failure != RenameFailure::None) {
      outcome.failure = failure;
      outcome.error = RunError(failure, item);
      continue;
    }
    outcome.done = true;
    // Keeps the stamp taken after the rename; if that cannot be read, the stamp from before is
    // kept instead.
    done.push_back({item.row, item.from, item.to, ops.StampOf(item.to).value_or(*before)});
    folders.push_back(item.to.parent_path());
  }
  SyncFolders(std::move(folders), ops);
  return outcomes;
}

std::vector<RenameOutcome> RevertRenames(std::span<const RenameRecord> done, FileOps& ops) {
  std::vector<RenameOutcome> outcomes;
  std::vector<fs::path> folders;
  // k-- > 0 walks from the last record down to index 0 without unsigned wrap-around.
  for (std::size_t k = done.size(); k-- > 0;) {
    const RenameRecord& record = done[k];
    RenameOutcome& outcome = outcomes.emplace_back(RenameOutcome{k, false, {}, {}});
    const std::optional<FileStamp> now = ops.StampOf(record.to);
    RenameFailure failure = RenameFailure::None;
    if (!now) {
      failure = RenameFailure::Gone;
    } else if (*now != record.stamp) {
      failure = RenameFailure::Changed;
    } else {
      failure = FailureOf(ops.RenameNoReplace(record.to, record.from));
    }
    if (failure != RenameFailure::None) {
      outcome.failure = failure;
      outcome.error = RevertError(failure, record);
      continue;
    }
    outcome.done = true;
    folders.push_back(record.from.parent_path());
  }
  SyncFolders(std::move(folders), ops);
  return outcomes;
}

}  // namespace quenda
