// What the playlist and tab-separated imports share: reading their file
// within a bounded size, and the error that tells why a file was not
// imported.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace quenda {

// The largest playlist or tab-separated text an import reads: a list of
// 50,000 rows exports to about 10 MiB, and a file of this size still
// imports within a few hundred MiB of memory (its bytes and its text).
// A larger file is refused before any of it is read.
inline constexpr std::uint64_t kMaxImportBytes = std::uint64_t{64} << 20;
inline constexpr std::string_view kMaxImportText = "64 MiB";
static_assert(kMaxImportBytes == std::uint64_t{64} << 20, "kMaxImportText tells the limit");

// Why an import did not take its file. what() is a message in English
// holding the path; the window words its own from the fields.
class ImportError : public std::runtime_error {
 public:
  enum class Reason {
    CannotRead,         // no readable regular file
    TooLarge,           // larger than kMaxImportBytes, not read
    LineCountMismatch,  // tab-separated text whose line count is not the row count
  };

  ImportError(Reason reason, std::filesystem::path path, const std::string& message,
              std::size_t lines = 0, std::size_t rows = 0)
      : std::runtime_error(message),
        reason_(reason),
        path_(std::move(path)),
        lines_(lines),
        rows_(rows) {}

  Reason reason() const { return reason_; }
  const std::filesystem::path& path() const { return path_; }
  // For LineCountMismatch: the lines of the file and the rows of the list.
  std::size_t lines() const { return lines_; }
  std::size_t rows() const { return rows_; }

 private:
  Reason reason_;
  std::filesystem::path path_;
  std::size_t lines_;
  std::size_t rows_;
};

// The whole file at path, for an import of what (a noun for the message:
// "playlist"). Throws ImportError, CannotRead or TooLarge.
std::string ReadImportFile(const std::filesystem::path& path, std::string_view what);

}  // namespace quenda
