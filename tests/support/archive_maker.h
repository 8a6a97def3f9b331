// Archives built in code for tests and benchmarks, through libarchive's own
// writer: 7z and ZIP as archivers write them, and hostile ones (names that
// climb out of their folder, links, encrypted members, claims that lie).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "spc_image.h"

namespace quenda::test {

enum class ArchiveFormat { SevenZip, Zip };

struct ArchiveItem {
  enum class Kind { File, Folder, Symlink };
  std::string name;  // stored as given (UTF-8), hostile names too
  Bytes bytes;       // a file's content
  Kind kind = Kind::File;
  std::string target;  // a link's
};

// A file member; a folder; a symbolic link.
ArchiveItem File(std::string name, Bytes bytes);
ArchiveItem Folder(std::string name);
ArchiveItem Symlink(std::string name, std::string target);

struct ArchiveOptions {
  // Members encrypted with this passphrase (ZIP: the traditional method).
  std::optional<std::string> passphrase;
  // ZIP only: members stored as they are, with their sizes in the local
  // headers, so that a test can find and change them.
  bool store = false;
};

// The bytes of an archive of the items, in order.
Bytes MakeArchive(ArchiveFormat format, const std::vector<ArchiveItem>& items,
                  const ArchiveOptions& options = {});

// A file of libarchive's test data as it is kept, uuencoded (tests/data),
// decoded through libarchive's own filter.
Bytes DecodeUu(const std::filesystem::path& uuFile);

// The folder of the committed test data.
std::filesystem::path TestData();

// The CRC-32 of ZIP and 7z, for mending a header a test changed.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t size);

}  // namespace quenda::test
