/*
 * Connects a TagList to the open driver. Load makes a Target that forwards each row to the list
 * and each report to the hooks, then runs OpenPath through it. Every listed check compares the
 * path's text form, so a path already in the list is never appended twice. AddFile reads one file
 * without the driver.
 */
#include "intake/list_loader.h"

#include <memory>
#include <utility>

#include "intake/playlist_import.h"
#include "intake/tab_import.h"
#include "platform/path_text.h"
#include "tags/row_texts.h"

namespace quenda {

namespace fs = std::filesystem;

class ListLoader::Target : public OpenTarget {
 public:
  explicit Target(ListLoader& loader) : loader_(loader) {}

  const CodePage& RowCodePage() const override { return loader_.cp_; }
  bool IsPathListed(const fs::path& path) override {
    return loader_.list_.IsPathListed(PathToText(path));
  }
  // Looks up the row's own full-path text, which skips the conversion that IsPathListed does.
  bool IsRowListed(const fs::path&, std::u16string_view pathText) override {
    return loader_.list_.IsPathListed(pathText);
  }
  void AddRow(const fs::path&, PackedTexts texts, std::optional<FileStamp> stamp) override {
    loader_.list_.AppendRead(std::move(texts), stamp);
  }
  void AddArchiveRow(ArchiveMember member, PackedTexts texts,
                     std::optional<FileStamp> archiveStamp) override {
    loader_.list_.AppendArchived(std::move(texts), archiveStamp, std::move(member));
  }
  void ArchivePassedOver(const ArchiveReport& report) override {
    if (loader_.hooks_.archivePassedOver) loader_.hooks_.archivePassedOver(report);
  }
  void LoadPlaylist(const fs::path& path) override {
    Import(path, [&] { quenda::LoadPlaylist(path, *this); });
  }
  // Applied to the rows loaded so far; with none, the file is not opened.
  void LoadTabText(const fs::path& path) override {
    // A set replaceTexts hook that returns false skips this file; with no hook set, the texts are
    // replaced.
    if (loader_.hooks_.replaceTexts && !loader_.hooks_.replaceTexts(path)) return;
    Import(path, [&] { LoadTabTextFile(path, loader_.list_, loader_.cp_); });
  }
  bool Progress(std::size_t done, std::size_t total) override {
    // An unset hook means the load goes on, so only a hook can stop it.
    return !loader_.hooks_.progress || loader_.hooks_.progress(done, total);
  }
  bool Scanning(std::size_t found) override {
    return !loader_.hooks_.scanning || loader_.hooks_.scanning(found);
  }
  void Expect(std::size_t paths) override { loader_.list_.Reserve(paths); }
  void SubfoldersPassedOver(std::size_t count) override {
    if (loader_.hooks_.subfoldersPassedOver) loader_.hooks_.subfoldersPassedOver(count);
  }
  void Recovered(const RecoveredJournal& journal) override {
    if (loader_.hooks_.recovered) loader_.hooks_.recovered(journal);
  }

 private:
  template <typename Run>
  void Import(const fs::path& path, Run run) {
    // Without importFailed, run is called unguarded and its exceptions pass through Load. With it,
    // any std::exception is reported and the load moves on to the next path.
    if (!loader_.hooks_.importFailed) return run();
    try {
      run();
    } catch (const std::exception& e) {
      loader_.hooks_.importFailed(path, e);
    }
  }

  ListLoader& loader_;
};

ListLoader::ListLoader(TagList& list, const CodePage& cp, Hooks hooks)
    : list_(list), cp_(cp), hooks_(std::move(hooks)) {}

bool ListLoader::Load(const fs::path& path, bool recursive) {
  Target target(*this);
  return OpenPath(path, target, recursive);
}

bool ListLoader::AddFile(const fs::path& path) {
  // A path that is already listed counts as success, and no file is opened.
  if (list_.IsPathListed(PathToText(path))) return true;
  const std::unique_ptr<ByteSource> source = OpenFileSource(path);
  if (!source) {
    if (hooks_.cannotOpen) hooks_.cannotOpen(path);
    return false;
  }
  // The row and its stamp come from the same open source, so the file is opened only once.
  list_.AppendRead(BuildRow(path, *source, cp_), source->Stamp());
  return true;
}

}  // namespace quenda
