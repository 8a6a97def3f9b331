// An ini file kept as its lines, so that changing some keys leaves every other
// section, key, comment and blank line as it was. Read in whatever encoding
// its bytes tell; stored as UTF-16 little-endian text with a byte-order mark
// and CR LF line ends.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quenda {

class CodePage;
class FileOps;

class IniFile {
 public:
  enum class LoadResult {
    Read,         // the file was read
    Missing,      // there is no file: the ini is empty
    Unreadable,   // something is there but cannot be read: the ini is empty
    Undecodable,  // a file is there whose bytes are no text FromBytes reads
  };

  IniFile() = default;

  // Decodes the text by its byte-order mark: FF FE is UTF-16LE; otherwise
  // UTF-8 (its mark EF BB BF skipped) when the bytes are well-formed UTF-8,
  // else the code page cp, when it reads them without a replacement
  // character. The lines are split at CR LF, CR and LF (a line break at the
  // very end starts no further line); text that is no ini syntax is kept
  // and never read as a key. nullopt for bytes that are none of these, for
  // UTF-16LE with half a unit at its end and for 8-bit text holding a zero
  // byte (UTF-16 without its mark, most likely): saving such a file as read
  // would garble it.
  static std::optional<IniFile> FromBytes(std::span<const std::uint8_t> bytes, const CodePage& cp);
  // The byte-order mark, then every line followed by CR LF.
  std::vector<std::uint8_t> ToBytes() const;

  // Replaces the contents by the file at path, decoded as FromBytes does;
  // empty unless Read.
  LoadResult Load(const std::filesystem::path& path, const CodePage& cp);
  // Writes ToBytes as the whole file through SaveFile: a temporary file
  // renamed over path, so a failure never leaves a half-written file, and a
  // symbolic link at path written through to its target. False on any
  // failure.
  bool Save(const std::filesystem::path& path) const;
  bool Save(const std::filesystem::path& path, FileOps& ops) const;

  // Section and key names compare case-insensitively (ASCII letters), with
  // spaces around them ignored. The first section and the first key of a
  // name count. A value loses the spaces around it and one pair of double
  // quotes enclosing it.
  std::optional<std::u16string> Value(std::u16string_view section, std::u16string_view key) const;
  std::u16string ReadString(std::u16string_view section, std::u16string_view key,
                            std::u16string_view fallback) const;
  // A decimal integer with an optional sign that fits 32 bits; anything else
  // gives fallback.
  std::int32_t ReadInteger(std::u16string_view section, std::u16string_view key,
                           std::int32_t fallback) const;
  // True for any non-zero integer, false for zero, fallback for no integer.
  bool ReadBool(std::u16string_view section, std::u16string_view key, bool fallback) const;

  // An existing key's line is rewritten in place; a new key goes after the
  // last line of its section; a new section is added at the end of the file.
  // Line breaks cannot be stored in a value and are dropped; a value that
  // would lose spaces or quotes on reading is written in double quotes.
  void WriteString(std::u16string_view section, std::u16string_view key, std::u16string_view value);
  void WriteInteger(std::u16string_view section, std::u16string_view key, std::int32_t value);
  // Written as 1 or 0.
  void WriteBool(std::u16string_view section, std::u16string_view key, bool value);

  const std::vector<std::u16string>& lines() const { return lines_; }

 private:
  struct Span {
    std::size_t header;  // index of the section's header line
    std::size_t end;     // one past its last line
  };
  std::optional<Span> FindSection(std::u16string_view section) const;

  std::vector<std::u16string> lines_;
};

}  // namespace quenda
