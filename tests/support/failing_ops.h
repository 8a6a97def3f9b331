// The real file system, failing at one chosen step of a safe rewrite, for
// tests that prove a failure at any step leaves the old file as it was.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "io/file_ops.h"

namespace quenda::test {

enum class FailStep {
  None,
  ResolveLinks,
  IsWritable,
  ReadPrefix,
  CreateTemp,
  Write,  // half the bytes are written, as a full disk leaves them
  Flush,
  Permissions,  // copying the old file's bits or giving a new file its own
  Rename,       // replacing a file, and renaming one without replacing
  Journal,      // making the journal of an in-place write
  Overwrite,    // writing the content into the file itself
};

class FailingOps : public FileOps {
 public:
  explicit FailingOps(FailStep fail) : fail_(fail) {}

  bool ResolveLinks(const std::filesystem::path& path, std::filesystem::path& target) override;
  bool IsWritable(const std::filesystem::path& path) override;
  bool ReadPrefix(const std::filesystem::path& path, std::size_t limit,
                  std::vector<std::uint8_t>& out, std::optional<FileStamp>* stamp) override;
  std::unique_ptr<TempFile> CreateTempBeside(const std::filesystem::path& target) override;
  bool CopyPermissions(const std::filesystem::path& from, const std::filesystem::path& to) override;
  bool SetNewFilePermissions(const std::filesystem::path& path) override;
  bool Rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
  bool Remove(const std::filesystem::path& path) override;
  RenameResult RenameNoReplace(const std::filesystem::path& from,
                               const std::filesystem::path& to) override;
  bool ReplacementKeepsIdentity(const std::filesystem::path& target) override;
  std::unique_ptr<TempFile> CreateJournal(const std::filesystem::path& target) override;
  bool OverwriteInPlace(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                        const FileStamp& identity) override;
  std::vector<std::filesystem::path> ListJournals(const std::filesystem::path& folder) override;
  std::optional<std::vector<std::uint8_t>> ReadJournal(
      const std::filesystem::path& journal) override;

 private:
  FailStep fail_;
  FileOps& real_ = SystemFileOps();
};

}  // namespace quenda::test
