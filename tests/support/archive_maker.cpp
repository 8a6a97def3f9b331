/*
 * Builds 7z and ZIP archives in memory through libarchive's writer, decodes uuencoded test data
 * through its reader, and computes CRC-32 for tests that patch headers. MakeArchive sets the
 * format and options, opens the writer onto a byte vector through Append, then writes each item's
 * header and any content in the order given before closing. Each status goes through Check, and
 * the handle is freed on both the normal and the thrown path.
 */
#include "archive_maker.h"

#include <archive.h>
#include <archive_entry.h>

#include <stdexcept>

#include "platform/archive_locale.h"

namespace quenda::test {

namespace {

// Only statuses below ARCHIVE_WARN throw, so warnings pass while ARCHIVE_FAILED and ARCHIVE_FATAL
// throw with the handle's error string, or "?" when it has none.
void Check(archive* a, int status, const char* what) {
  if (status < ARCHIVE_WARN) {
    const char* text = archive_error_string(a);
    throw std::runtime_error(std::string(what) + ": " + (text ? text : "?"));
  }
}

// Write callback for archive_write_open2: data is the vector given as client data, and returning
// the full length tells libarchive every byte was taken.
la_ssize_t Append(archive*, void* data, const void* buffer, size_t length) {
  auto& out = *static_cast<Bytes*>(data);
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  out.insert(out.end(), bytes, bytes + length);
  return static_cast<la_ssize_t>(length);
}

}  // namespace

ArchiveItem File(std::string name, Bytes bytes) {
  return {std::move(name), std::move(bytes), ArchiveItem::Kind::File, {}};
}

ArchiveItem Folder(std::string name) {
  return {std::move(name), {}, ArchiveItem::Kind::Folder, {}};
}

ArchiveItem Symlink(std::string name, std::string target) {
  return {std::move(name), {}, ArchiveItem::Kind::Symlink, std::move(target)};
}

Bytes MakeArchive(ArchiveFormat format, const std::vector<ArchiveItem>& items,
                  const ArchiveOptions& options) {
  // Names are given as UTF-8; the writer converts them by the locale.
  const ArchiveNameLocale locale;
  Bytes out;
  archive* a = archive_write_new();
  try {
    if (format == ArchiveFormat::SevenZip) {
      Check(a, archive_write_set_format_7zip(a), "7z");
    } else {
      Check(a, archive_write_set_format_zip(a), "zip");
      if (options.store) Check(a, archive_write_set_options(a, "zip:compression=store"), "store");
      if (options.passphrase) {
        Check(a, archive_write_set_options(a, "zip:encryption=zipcrypt"), "encryption");
        Check(a, archive_write_set_passphrase(a, options.passphrase->c_str()), "passphrase");
      }
    }
    // Written as one stream, so that the bytes are the archive's whole.
    Check(a, archive_write_set_bytes_in_last_block(a, 1), "last block");
    Check(a, archive_write_open2(a, &out, nullptr, Append, nullptr, nullptr), "open");
    for (const ArchiveItem& item : items) {
      archive_entry* entry = archive_entry_new();
      archive_entry_set_pathname_utf8(entry, item.name.c_str());
      archive_entry_set_mtime(entry, 1557532800, 0);
      switch (item.kind) {
        case ArchiveItem::Kind::File:
          archive_entry_set_filetype(entry, AE_IFREG);
          archive_entry_set_perm(entry, 0644);
          archive_entry_set_size(entry, static_cast<la_int64_t>(item.bytes.size()));
          break;
        case ArchiveItem::Kind::Folder:
          archive_entry_set_filetype(entry, AE_IFDIR);
          archive_entry_set_perm(entry, 0755);
          break;
        case ArchiveItem::Kind::Symlink:
          archive_entry_set_filetype(entry, AE_IFLNK);
          archive_entry_set_perm(entry, 0777);
          archive_entry_set_symlink_utf8(entry, item.target.c_str());
          break;
      }
      // The entry is freed before Check may throw, so a failed header does not leak it.
      const int status = archive_write_header(a, entry);
      archive_entry_free(entry);
      Check(a, status, "header");
      // Folders, links and empty files write no data; a short write is turned into a forced
      // ARCHIVE_FATAL so that Check throws with libarchive's error text.
      if (!item.bytes.empty() && archive_write_data(a, item.bytes.data(), item.bytes.size()) !=
                                     static_cast<la_ssize_t>(item.bytes.size()))
        Check(a, ARCHIVE_FATAL, "data");
    }
    Check(a, archive_write_close(a), "close");
  } catch (...) {
    archive_write_free(a);
    throw;
  }
  archive_write_free(a);
  return out;
}

// The uu filter and the raw format present the decoded content as one entry, read in 4096-byte
// blocks until archive_read_data returns 0 at the end or a negative value on error.
Bytes DecodeUu(const std::filesystem::path& uuFile) {
  archive* a = archive_read_new();
  archive_read_support_filter_uu(a);
  archive_read_support_format_raw(a);
  Bytes out;
  archive_entry* entry = nullptr;
  if (archive_read_open_filename(a, uuFile.string().c_str(), 4096) != ARCHIVE_OK ||
      archive_read_next_header(a, &entry) != ARCHIVE_OK) {
    archive_read_free(a);
    throw std::runtime_error("cannot decode " + uuFile.string());
  }
  std::uint8_t buffer[4096];
  la_ssize_t n;
  while ((n = archive_read_data(a, buffer, sizeof buffer)) > 0)
    out.insert(out.end(), buffer, buffer + n);
  archive_read_free(a);
  if (n < 0) throw std::runtime_error("cannot decode " + uuFile.string());
  return out;
}

std::filesystem::path TestData() {
  return QUENDA_TEST_DATA_DIR;
}

// Bitwise reflected CRC-32 with polynomial 0xEDB88320: 0u - (crc & 1u) is all ones when the low
// bit is set and zero otherwise, so the polynomial is XORed in without a branch. Starting at all
// ones and inverting at the end, an empty input gives 0.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

}  // namespace quenda::test
