/*
 * Builds SPC test images with chained setters, encodes xid6 sub-chunks, and provides file helpers:
 * UTF-8 path conversion, per-test temporary folders, whole-file reads and sorted listings.
 * SpcImage keeps its content in the public bytes vector, and setters that write past the end grow
 * it with zeros first. Files open through Open and close when their File handle leaves scope.
 */
#include "spc_image.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <stdexcept>

namespace quenda::test {

namespace fs = std::filesystem;

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The streams of MinGW's library open by narrow names only; Windows' wide
// open takes any name.
File Open(const fs::path& path, bool write) {
#ifdef _WIN32
  return File(_wfopen(path.c_str(), write ? L"wb" : L"rb"));
#else
  return File(std::fopen(path.c_str(), write ? "wb" : "rb"));
#endif
}

}  // namespace

// Offset 0 gives 3, offset 1 gives 10, and offset 0x100 gives 0x703 ^ 1 cut to 0x02; the shifted
// term changes the pattern at each 256-byte step.
std::uint8_t PatternByte(std::size_t offset) {
  return static_cast<std::uint8_t>((offset * 7 + 3) ^ (offset >> 8));
}

SpcImage::SpcImage() : bytes(0x10200) {
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = PatternByte(i);
  const char sig[] = "SNES-SPC700 Sound File Data v0.30";
  // 33 bytes copy the signature without its terminator, so the 0x1A bytes follow at 0x21; bytes
  // 0x25 to 0x2B keep the pattern.
  std::memcpy(bytes.data(), sig, 33);
  bytes[0x21] = 0x1A;
  bytes[0x22] = 0x1A;
  bytes[0x23] = 0x1A;
  bytes[0x24] = 30;
  std::fill(bytes.begin() + 0x2C, bytes.begin() + 0x100, 0);
}

// Text(0x2E, "Song", 32) puts "Song" at 0x2E to 0x31 and zeros up to 0x4D; longer text is cut at
// width.
SpcImage& SpcImage::Text(std::size_t offset, std::string_view text, std::size_t width) {
  if (bytes.size() < offset + width) bytes.resize(offset + width);
  for (std::size_t i = 0; i < width; ++i)
    bytes[offset + i] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0;
  return *this;
}

SpcImage& SpcImage::Byte(std::size_t offset, std::uint8_t value) {
  if (bytes.size() <= offset) bytes.resize(offset + 1);
  bytes[offset] = value;
  return *this;
}

// Little-endian through Byte, so it can grow the file: 0x1234 with width 3 writes 34 12 00.
SpcImage& SpcImage::LE(std::size_t offset, std::uint32_t value, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i)
    Byte(offset + i, static_cast<std::uint8_t>(value >> (8 * i)));
  return *this;
}

SpcImage& SpcImage::Xid6(const Bytes& body, std::size_t gap) {
  // Resizing to image size plus gap also drops anything beyond, so a second call with the same gap
  // replaces the first chunk rather than adding another.
  bytes.resize(0x10200 + gap, 0);
  Bytes head = {'x', 'i', 'd', '6'};
  for (int i = 0; i < 4; ++i) head.push_back(static_cast<std::uint8_t>(body.size() >> (8 * i)));
  bytes.insert(bytes.end(), head.begin(), head.end());
  bytes.insert(bytes.end(), body.begin(), body.end());
  return *this;
}

SpcImage& SpcImage::Append(const Bytes& tail) {
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  return *this;
}

SpcImage& SpcImage::Resize(std::size_t size) {
  bytes.resize(size, 0);
  return *this;
}

static void Pad(Bytes& b) {
  while (b.size() % 4 != 0) b.push_back(0);
}

SpcImage FullTextTag() {
  SpcImage img;
  img.Text(0x2E, "Song", 32)
      .Text(0x4E, "Game", 32)
      .Text(0x6E, "Dumper", 16)
      .Text(0x7E, "Comment", 32)
      .Text(0x9E, "05/11/2019", 11)
      .Text(0xA9, "180", 3)
      .Text(0xAC, "10000", 5)
      .Text(0xB1, "Artist", 32)
      .Byte(0xD2, '1');
  return img;
}

// "Hi" gives id, 1, count 3 as 03 00, then 'H' 'i' 0, plus one zero of padding to make 8 bytes.
Bytes Xid6Text(std::uint8_t id, std::string_view text) {
  const std::size_t count = text.size() + 1;
  Bytes b;
  b.reserve(4 + count + 3);
  for (std::uint8_t v : {id, std::uint8_t{1}, static_cast<std::uint8_t>(count),
                         static_cast<std::uint8_t>(count >> 8)})
    b.push_back(v);
  for (char c : text) b.push_back(static_cast<std::uint8_t>(c));
  b.push_back(0);
  Pad(b);
  return b;
}

// No body follows: the value sits in the length field, after a second byte of 0.
Bytes Xid6Data(std::uint8_t id, std::uint16_t value) {
  return {id, 0, static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
}

Bytes Xid6Int(std::uint8_t id, std::uint32_t value) {
  return {id,
          4,
          4,
          0,
          static_cast<std::uint8_t>(value),
          static_cast<std::uint8_t>(value >> 8),
          static_cast<std::uint8_t>(value >> 16),
          static_cast<std::uint8_t>(value >> 24)};
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

fs::path U8(std::string_view utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8(const fs::path& path) {
  const std::u8string text = path.generic_u8string();
  return std::string(text.begin(), text.end());
}

// Names mix a random number with a process-wide atomic counter; create_directory reports false
// when the name exists, so up to 100 names are tried before throwing.
TempDir::TempDir() {
  static std::atomic<unsigned> counter{0};
  std::random_device rd;
  const fs::path base = fs::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path p = base / ("quenda-test-" + std::to_string(rd()) + "-" + std::to_string(counter++));
    std::error_code ec;
    if (fs::create_directory(p, ec)) {
      path_ = p;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

// Every call takes an error code, so the destructor never throws; the walk stops at its first
// error and symlinked folders are left alone.
TempDir::~TempDir() {
  std::error_code ec;
  // Tests may leave read-only folders behind; make them writable again first.
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    if (it->is_directory(ec) && !it->is_symlink(ec))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::remove_all(path_, ec);
}

fs::path TempDir::Write(const fs::path& relative, const Bytes& bytes) const {
  const fs::path p = path_ / relative;
  fs::create_directories(p.parent_path());
  // A failed open, a short write or a failed fflush all throw; fflush surfaces buffered write
  // errors while the file is still open.
  const File out = Open(p, true);
  // An empty vector's data() may be null, which fwrite must not get.
  const bool ok =
      out != nullptr &&
      (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), out.get()) == bytes.size()) &&
      std::fflush(out.get()) == 0;
  if (!ok) throw std::runtime_error("cannot write " + Utf8(p));
  return p;
}

fs::path TempDir::Write(const fs::path& relative, std::string_view text) const {
  return Write(relative, Bytes(text.begin(), text.end()));
}

Bytes ReadAll(const fs::path& path) {
  const File in = Open(path, false);
  if (in == nullptr) throw std::runtime_error("cannot read " + Utf8(path));
  Bytes bytes;
  std::uint8_t block[65536];
  std::size_t n = 0;
  while ((n = std::fread(block, 1, sizeof block, in.get())) > 0)
    bytes.insert(bytes.end(), block, block + n);
  // fread returns 0 both at the end and on error; ferror tells them apart.
  if (std::ferror(in.get())) throw std::runtime_error("cannot read " + Utf8(path));
  return bytes;
}

std::vector<std::string> ListFolder(const fs::path& folder) {
  std::vector<std::string> names;
  // Only direct entries, folders included; sorting makes the result independent of the system's
  // listing order.
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(Utf8(e.path().filename()));
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace quenda::test
