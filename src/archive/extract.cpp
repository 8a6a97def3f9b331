#include "archive/extract.h"

#include <algorithm>
#include <map>
#include <memory>
#include <system_error>
#include <utility>

#include "archive/archive_rows.h"
#include "archive/member_names.h"
#include "platform/path_text.h"
#include "tags/id666.h"

namespace quenda {

namespace fs = std::filesystem;

namespace {

Extracted Failed(ExtractFailure failure, const ArchiveMember& member) {
  return {
      {}, failure, MemberPathText(member) + u": " + std::u16string(ExtractFailureText(failure))};
}

// Makes the folders of relative below base, one by one: each one there
// already must be a folder itself, not a link to one, so that nothing is
// written outside base whatever its subfolders are.
bool MakeFolders(const fs::path& base, const fs::path& relative) {
  fs::path at = base;
  for (const fs::path& part : relative) {
    at /= part;
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(at, ec);
    if (status.type() == fs::file_type::not_found) {
      if (!fs::create_directory(at, ec) && ec) return false;
      // Made by someone else meanwhile: looked at again.
      if (!fs::is_directory(fs::symlink_status(at, ec))) return false;
    } else if (status.type() != fs::file_type::directory) {
      return false;
    }
  }
  return true;
}

// Writes bytes as a new file at target, never over anything: a temporary
// file beside it, flushed, then renamed without replacing.
ExtractFailure WriteNewFile(const fs::path& target, std::span<const std::uint8_t> bytes,
                            FileOps& ops) {
  std::unique_ptr<TempFile> temp = ops.CreateTempBeside(target);
  if (!temp) return ExtractFailure::CannotWrite;
  const fs::path tempPath = temp->path();
  const bool written = temp->Write(bytes);
  const bool closed = temp->FlushAndClose();
  temp.reset();
  if (!written || !closed || !ops.SetNewFilePermissions(tempPath)) {
    ops.Remove(tempPath);
    return ExtractFailure::CannotWrite;
  }
  switch (ops.RenameNoReplace(tempPath, target)) {
    case RenameResult::Renamed:
      return ExtractFailure::None;
    case RenameResult::NameTaken:
      ops.Remove(tempPath);
      return ExtractFailure::NameTaken;
    case RenameResult::SourceGone:
    case RenameResult::Failed:
      break;
  }
  ops.Remove(tempPath);
  return ExtractFailure::CannotWrite;
}

// The folder name an archive's members go into; nullopt when the archive's
// name without its extension is none (".." of "...rsn"). The archive's name
// is the user's, not a stranger's: it is taken as the system took it.
std::optional<fs::path> FolderName(const fs::path& archive) {
  const fs::path stem = archive.stem();
  if (stem.empty() || stem == "." || stem == "..") return std::nullopt;
  return stem;
}

}  // namespace

std::u16string_view ExtractFailureText(ExtractFailure failure) {
  switch (failure) {
    case ExtractFailure::None:
      break;
    case ExtractFailure::NotInArchive:
      return u"アーカイブから読み込んだ行ではありません";
    case ExtractFailure::CannotRead:
      return u"アーカイブを開けないか、途中が壊れています";
    case ExtractFailure::MemberMissing:
      return u"アーカイブにこのSPCファイルが見つかりません (読み込んだ後に変更されています)";
    case ExtractFailure::UnsafeName:
      return u"名前が展開先のフォルダーの外を指すか、ファイル名にできません";
    case ExtractFailure::FolderFailed:
      return u"展開先のフォルダーを作れません (同じ名前のファイルかリンクがあります)";
    case ExtractFailure::NameTaken:
      return u"展開先に同じ名前のファイルがあります (上書きしません)";
    case ExtractFailure::CannotWrite:
      return u"書き込めませんでした (ディスクの空き不足など)";
  }
  return {};
}

fs::path ExtractFolder(const fs::path& destination, const fs::path& archive) {
  return destination / archive.stem();
}

std::vector<Extracted> ExtractMembers(std::span<const ArchiveMember> members,
                                      const fs::path& destination, const CodePage& namesCp,
                                      FileOps& ops, const ArchiveLimits& limits) {
  std::vector<Extracted> results(members.size());
  std::vector<bool> done(members.size(), false);
  // Each archive once, its members by entry.
  std::map<fs::path, std::multimap<std::uint32_t, std::size_t>> byArchive;
  for (std::size_t k = 0; k < members.size(); ++k) {
    const ArchiveMember& m = members[k];
    const std::optional<std::u16string> safe = SafeMemberPath(m.member);
    if (!safe || *safe != m.member || !FolderName(m.archive)) {
      results[k] = Failed(ExtractFailure::UnsafeName, m);
      done[k] = true;
      continue;
    }
    byArchive[m.archive].emplace(m.entry, k);
  }

  // Not a structured binding: lambdas may not capture those in every
  // compiler yet.
  for (auto& group : byArchive) {
    const fs::path& archive = group.first;
    const auto& wanted = group.second;
    const fs::path folderName = *FolderName(archive);
    const fs::path folder = destination / folderName;
    std::vector<fs::path> written;
    std::size_t left = wanted.size();
    const ArchiveReport report = WalkArchive(
        archive, namesCp,
        [&](const FoundMember& found) {
          const auto [first, last] = wanted.equal_range(found.entry);
          for (auto it = first; it != last; ++it) {
            const std::size_t k = it->second;
            if (done[k] || members[k].member != found.path) continue;
            done[k] = true;
            --left;
            // Member paths keep "/" between names; the file's path takes the
            // system's own separator.
            const fs::path relative = TextToPath(found.path).make_preferred();
            const fs::path target = folder / relative;
            const fs::path parent = relative.parent_path();
            if (!MakeFolders(destination, parent.empty() ? folderName : folderName / parent)) {
              results[k] = Failed(ExtractFailure::FolderFailed, members[k]);
              continue;
            }
            const ExtractFailure failure = WriteNewFile(target, found.bytes, ops);
            if (failure != ExtractFailure::None) {
              results[k] = Failed(failure, members[k]);
              continue;
            }
            results[k] = {target, ExtractFailure::None, {}};
            if (std::find(written.begin(), written.end(), target.parent_path()) == written.end())
              written.push_back(target.parent_path());
          }
          return left > 0;
        },
        limits);
    for (const fs::path& f : written) ops.SyncFolder(f);
    // Members the walk did not reach: gone from the archive, or beyond a
    // place it could not be read past.
    const ExtractFailure missing = report.stop == ArchiveStop::None ? ExtractFailure::MemberMissing
                                                                    : ExtractFailure::CannotRead;
    for (const auto& [entry, k] : wanted) {
      if (!done[k]) results[k] = Failed(missing, members[k]);
    }
  }
  return results;
}

std::vector<Extracted> ExtractListRows(TagList& list, std::span<const std::size_t> rows,
                                       const fs::path& destination, const CodePage& cp,
                                       FileOps& ops) {
  std::vector<ArchiveMember> members;
  std::vector<std::size_t> at;  // index into members per row, or none
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  for (std::size_t r : rows) {
    const ArchiveMember* member = list.row(r).InArchive();
    at.push_back(member ? members.size() : kNone);
    if (member) members.push_back(*member);
  }
  const std::vector<Extracted> extracted = ExtractMembers(members, destination, cp, ops);
  std::vector<Extracted> results;
  results.reserve(rows.size());
  TagList::Batch changes(list);
  for (std::size_t k = 0; k < rows.size(); ++k) {
    if (at[k] == kNone) {
      const std::u16string_view path = list.row(rows[k]).texts[kColFullPath];
      results.push_back({{},
                         ExtractFailure::NotInArchive,
                         std::u16string(path) + u": " +
                             std::u16string(ExtractFailureText(ExtractFailure::NotInArchive))});
      continue;
    }
    results.push_back(extracted[at[k]]);
    if (!results.back().file.empty())
      list.MoveOutOfArchive(rows[k], results.back().file, ops.StampOf(results.back().file));
  }
  return results;
}

}  // namespace quenda
