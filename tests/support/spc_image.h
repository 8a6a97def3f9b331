// Builds SPC files with chosen fields for tests, and gives each test its own
// temporary folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quenda::test {

using Bytes = std::vector<std::uint8_t>;

// An SPC file of 66048 bytes: the signature, 0x1A 0x1A at 0x21, an ID666
// presence byte of 0x1A, minor version 30, an empty tag area, and image bytes
// that follow a pattern, so a test can prove they stay untouched.
class SpcImage {
 public:
  SpcImage();

  // Writes text at offset, zero-padded (or cut) to width bytes.
  SpcImage& Text(std::size_t offset, std::string_view text, std::size_t width);
  SpcImage& Byte(std::size_t offset, std::uint8_t value);
  SpcImage& LE(std::size_t offset, std::uint32_t value, std::size_t width);
  // Appends "xid6", the size of body, then body, gap zero bytes after the image.
  SpcImage& Xid6(const Bytes& body, std::size_t gap = 0);
  // Appends raw bytes at the end of the file.
  SpcImage& Append(const Bytes& tail);
  // Cuts or zero-extends the file.
  SpcImage& Resize(std::size_t size);

  Bytes bytes;
};

// A text-layout tag with every field set: "Song", "Game", "Dumper",
// "Comment", dumped 05/11/2019, 180 seconds, a fade of 10000 ms, "Artist",
// emulator 1; no xid6 chunk.
SpcImage FullTextTag();

// One xid6 sub-chunk, padded to four bytes: a text with its terminator...
Bytes Xid6Text(std::uint8_t id, std::string_view text);
// ...a value held in the 16-bit field...
Bytes Xid6Data(std::uint8_t id, std::uint16_t value);
// ...and a 32-bit integer.
Bytes Xid6Int(std::uint8_t id, std::uint32_t value);
Bytes Concat(std::initializer_list<Bytes> parts);

// The byte the image holds at offset when nobody changed it.
std::uint8_t PatternByte(std::size_t offset);

// A path from UTF-8 text, and the UTF-8 text of a path with "/" between
// its names: a plain char string is the system's ANSI code page on Windows,
// so names beyond ASCII go through these on every system.
std::filesystem::path U8(std::string_view utf8);
std::string Utf8(const std::filesystem::path& path);

// A fresh folder for one test, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Writes a file (folders created as needed) and returns its path.
  std::filesystem::path Write(const std::filesystem::path& relative, const Bytes& bytes) const;
  std::filesystem::path Write(const std::filesystem::path& relative, std::string_view text) const;

 private:
  std::filesystem::path path_;
};

Bytes ReadAll(const std::filesystem::path& path);
// Names of the files in a folder, sorted; for checking that nothing was left.
std::vector<std::string> ListFolder(const std::filesystem::path& folder);

}  // namespace quenda::test
