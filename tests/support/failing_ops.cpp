/*
 * Wraps the real file operations so that the step chosen by FailStep reports failure while the
 * others run for real. Each guarded method tests the step first, and the && short-circuit keeps
 * the real operation from running at that step, so nothing on disk changes there. Temporary and
 * journal files are wrapped in FailingTemp so that Write and Flush failures reach the files a
 * rewrite writes into.
 */
#include "failing_ops.h"

namespace quenda::test {

namespace fs = std::filesystem;

namespace {

class FailingTemp : public TempFile {
 public:
  FailingTemp(std::unique_ptr<TempFile> inner, FailStep fail)
      : inner_(std::move(inner)), fail_(fail) {}
  const fs::path& path() const override { return inner_->path(); }
  // In Write mode half the span is written (5 of 10 bytes) and false is returned whatever the
  // inner write did, leaving a partial file behind.
  bool Write(std::span<const std::uint8_t> bytes) override {
    if (fail_ != FailStep::Write) return inner_->Write(bytes);
    inner_->Write(bytes.first(bytes.size() / 2));
    return false;
  }
  // The inner file is flushed and closed first, so a Flush failure still leaves it closed.
  bool FlushAndClose() override { return inner_->FlushAndClose() && fail_ != FailStep::Flush; }

 private:
  std::unique_ptr<TempFile> inner_;
  FailStep fail_;
};

}  // namespace

bool FailingOps::ResolveLinks(const fs::path& path, fs::path& target) {
  return fail_ != FailStep::ResolveLinks && real_.ResolveLinks(path, target);
}

bool FailingOps::IsWritable(const fs::path& path) {
  return fail_ != FailStep::IsWritable && real_.IsWritable(path);
}

bool FailingOps::ReadPrefix(const fs::path& path, std::size_t limit, std::vector<std::uint8_t>& out,
                            std::optional<FileStamp>* stamp) {
  return fail_ != FailStep::ReadPrefix && real_.ReadPrefix(path, limit, out, stamp);
}

std::unique_ptr<TempFile> FailingOps::CreateTempBeside(const fs::path& target) {
  if (fail_ == FailStep::CreateTemp) return nullptr;
  auto inner = real_.CreateTempBeside(target);
  return inner ? std::make_unique<FailingTemp>(std::move(inner), fail_) : nullptr;
}

bool FailingOps::CopyPermissions(const fs::path& from, const fs::path& to) {
  return fail_ != FailStep::Permissions && real_.CopyPermissions(from, to);
}

bool FailingOps::SetNewFilePermissions(const fs::path& path) {
  return fail_ != FailStep::Permissions && real_.SetNewFilePermissions(path);
}

bool FailingOps::Rename(const fs::path& from, const fs::path& to) {
  return fail_ != FailStep::Rename && real_.Rename(from, to);
}

// Removal, the identity check and journal listing and reading always pass through, so cleanup and
// recovery after a failed step run for real.
bool FailingOps::Remove(const fs::path& path) {
  return real_.Remove(path);
}

RenameResult FailingOps::RenameNoReplace(const fs::path& from, const fs::path& to) {
  return fail_ == FailStep::Rename ? RenameResult::Failed : real_.RenameNoReplace(from, to);
}

bool FailingOps::ReplacementKeepsIdentity(const fs::path& target) {
  return real_.ReplacementKeepsIdentity(target);
}

std::unique_ptr<TempFile> FailingOps::CreateJournal(const fs::path& target) {
  // CreateTemp fails journals as well as temporary files, while Journal fails only journals.
  if (fail_ == FailStep::Journal || fail_ == FailStep::CreateTemp) return nullptr;
  auto inner = real_.CreateJournal(target);
  return inner ? std::make_unique<FailingTemp>(std::move(inner), fail_) : nullptr;
}

bool FailingOps::OverwriteInPlace(const fs::path& target, std::span<const std::uint8_t> bytes,
                                  const FileStamp& identity) {
  return fail_ != FailStep::Overwrite && real_.OverwriteInPlace(target, bytes, identity);
}

std::vector<fs::path> FailingOps::ListJournals(const fs::path& folder) {
  return real_.ListJournals(folder);
}

std::optional<std::vector<std::uint8_t>> FailingOps::ReadJournal(const fs::path& journal) {
  return real_.ReadJournal(journal);
}

}  // namespace quenda::test
