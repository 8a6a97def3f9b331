/*
 * Keeps an ini file as decoded lines and answers every read or write by scanning them. FindSection
 * finds a header and the lines up to the next header, and Value and WriteString parse key lines
 * inside that span; lines that are no key or header are never changed. Load reads the bytes in
 * chunks and passes them to FromBytes, and Save encodes through ToBytes and passes the bytes to
 * SaveFile. lines_ is the only state, so a Load throws away whatever WriteString added before it.
 */
#include "text/ini_file.h"

#include "io/byte_source.h"
#include "io/file_ops.h"
#include "io/safe_replace.h"
#include "text/codepage.h"
#include "text/format.h"
#include "text/parse.h"
#include "text/utf.h"

namespace quenda {

namespace fs = std::filesystem;

namespace {

// A settings file is a few kilobytes; anything this large is not one, and
// reading it whole would only cost memory.
constexpr std::size_t kMaxFileBytes = 16u << 20;

bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t';
}

std::u16string_view Trim(std::u16string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

char16_t AsciiLower(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// Only A to Z are folded, so " Sound " matches "sound" but other letters must match exactly.
bool SameName(std::u16string_view a, std::u16string_view b) {
  a = Trim(a);
  b = Trim(b);
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

// "[name]" gives name; any other line gives nothing.
std::optional<std::u16string_view> SectionName(std::u16string_view line) {
  line = Trim(line);
  // "[]" passes and gives an empty name; "[ x ]" gives "x".
  if (line.size() < 2 || line.front() != u'[' || line.back() != u']') return std::nullopt;
  return Trim(line.substr(1, line.size() - 2));
}

struct KeyLine {
  std::u16string_view key;
  std::u16string_view value;  // raw, as it stands after the "="
};

// "key=value"; comments, headers and lines without "=" give nothing.
std::optional<KeyLine> ParseKeyLine(std::u16string_view line) {
  line = Trim(line);
  // A line starting with "[" is never a key, even when it is no valid header, such as "[a=b".
  if (line.empty() || line.front() == u';' || line.front() == u'#' || line.front() == u'[') {
    return std::nullopt;
  }
  // The first "=" splits the line, so "a=b=c" gives key "a" and value "b=c".
  const std::size_t eq = line.find(u'=');
  if (eq == std::u16string_view::npos) return std::nullopt;
  const std::u16string_view key = Trim(line.substr(0, eq));
  if (key.empty()) return std::nullopt;
  return KeyLine{key, line.substr(eq + 1)};
}

bool IsQuoted(std::u16string_view text) {
  return text.size() >= 2 && text.front() == u'"' && text.back() == u'"';
}

std::u16string DecodeValue(std::u16string_view raw) {
  raw = Trim(raw);
  // Only one pair of quotes is removed: a stored value "x" with two quotes on each side reads back
  // as "x" with one quote on each side.
  if (IsQuoted(raw)) raw = raw.substr(1, raw.size() - 2);
  return std::u16string(raw);
}

// The inverse of DecodeValue for every text without line breaks.
std::u16string EncodeValue(std::u16string_view value) {
  std::u16string text;
  text.reserve(value.size() + 2);
  for (char16_t c : value) {
    // Each line is one entry of lines_, so a line break would split the value across lines on the
    // next load.
    if (c != u'\r' && c != u'\n') text.push_back(c);
  }
  // Quotes are added exactly when DecodeValue would otherwise trim blanks or strip quotes. For
  // example, " a" is written as " a" in quotes, and a value that is already quoted gets a second
  // pair, which reading removes again.
  const bool needsQuotes =
      !text.empty() && (IsBlank(text.front()) || IsBlank(text.back()) || IsQuoted(text));
  return needsQuotes ? u"\"" + text + u"\"" : text;
}

}  // namespace

std::optional<IniFile> IniFile::FromBytes(std::span<const std::uint8_t> bytes, const CodePage& cp) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  IniFile ini;
  if (text.starts_with(kUtf16LeMark)) {
    // An odd byte count leaves half a UTF-16 unit at the end.
    if (text.size() % 2 != 0) return std::nullopt;
    ini.lines_ = Utf16LeLines(text, /*stopAtZero=*/false);
    return ini;
  }
  // Checked on the raw bytes, so the zero-byte rule applies to the UTF-8 and the code-page paths
  // alike.
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  std::u16string decoded;
  // Only the part after a UTF-8 mark is tested. If it is not valid UTF-8, the code page decodes
  // the whole text, the mark's bytes included.
  if (const std::string_view body = text.substr(text.starts_with(kUtf8Mark) ? kUtf8Mark.size() : 0);
      IsUtf8(body)) {
    decoded = Utf8ToUtf16(body);
  } else {
    decoded = cp.Decode(text);
    // A U+FFFD means the code page met bytes it cannot read; saving such text would write the
    // replacement character instead of the original bytes.
    if (decoded.find(u'\uFFFD') != std::u16string::npos) return std::nullopt;
  }
  ForEachLine(decoded, [&ini](std::u16string_view line) { ini.lines_.emplace_back(line); });
  return ini;
}

std::vector<std::uint8_t> IniFile::ToBytes() const {
  // Always UTF-16LE with a mark, whatever encoding the file was read in, so saving converts a
  // UTF-8 or code-page file.
  std::string text(kUtf16LeMark);
  for (const std::u16string& line : lines_) {
    AppendUtf16Le(text, line);
    AppendUtf16Le(text, u"\r\n");
  }
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

IniFile::LoadResult IniFile::Load(const fs::path& path, const CodePage& cp) {
  // Cleared first, so every early return leaves the ini empty.
  lines_.clear();
  std::error_code ec;
  // The error_code form does not throw. A failed status other than a missing file gives a type
  // that is not regular, so Unreadable is returned.
  const fs::file_status status = fs::status(path, ec);
  if (status.type() == fs::file_type::not_found) return LoadResult::Missing;
  if (status.type() != fs::file_type::regular) return LoadResult::Unreadable;

  const std::unique_ptr<ByteSource> source = OpenFileSource(path);
  if (!source) return LoadResult::Unreadable;
  std::vector<std::uint8_t> bytes;
  constexpr std::size_t kChunk = 64 * 1024;
  // With the 16 MiB limit, a file of exactly 16 MiB fills 256 chunks; a 257th read then returns 0
  // and the file is accepted. One more byte is refused by the check after the loop.
  for (;;) {
    const std::size_t have = bytes.size();
    if (have > kMaxFileBytes) return LoadResult::Unreadable;
    bytes.resize(have + kChunk);
    const std::size_t got = source->ReadAt(have, std::span(bytes).subspan(have));
    bytes.resize(have + got);
    if (got < kChunk) break;
  }
  if (bytes.size() > kMaxFileBytes) return LoadResult::Unreadable;
  std::optional<IniFile> read = FromBytes(bytes, cp);
  if (!read) return LoadResult::Undecodable;
  *this = std::move(*read);
  return LoadResult::Read;
}

bool IniFile::Save(const fs::path& path) const {
  return Save(path, SystemFileOps());
}

bool IniFile::Save(const fs::path& path, FileOps& ops) const {
  const std::vector<std::uint8_t> bytes = ToBytes();
  return SaveFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                  ops);
}

// Only the first header with this name is found. Its span runs until the next line that parses as
// a header, or to the end of the file.
std::optional<IniFile::Span> IniFile::FindSection(std::u16string_view section) const {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const auto name = SectionName(lines_[i]);
    if (!name || !SameName(*name, section)) continue;
    std::size_t end = i + 1;
    while (end < lines_.size() && !SectionName(lines_[end])) ++end;
    return Span{i, end};
  }
  return std::nullopt;
}

std::optional<std::u16string> IniFile::Value(std::u16string_view section,
                                             std::u16string_view key) const {
  const auto span = FindSection(section);
  if (!span) return std::nullopt;
  // The scan starts below the header, and the first key that matches wins.
  for (std::size_t i = span->header + 1; i < span->end; ++i) {
    const auto line = ParseKeyLine(lines_[i]);
    if (line && SameName(line->key, key)) return DecodeValue(line->value);
  }
  return std::nullopt;
}

std::u16string IniFile::ReadString(std::u16string_view section, std::u16string_view key,
                                   std::u16string_view fallback) const {
  auto value = Value(section, key);
  return value ? std::move(*value) : std::u16string(fallback);
}

std::int32_t IniFile::ReadInteger(std::u16string_view section, std::u16string_view key,
                                  std::int32_t fallback) const {
  const auto value = Value(section, key);
  if (!value) return fallback;
  // Text such as "12abc", " 5" or "3000000000" gives the fallback.
  return ParseInteger(*value).value_or(fallback);
}

bool IniFile::ReadBool(std::u16string_view section, std::u16string_view key, bool fallback) const {
  const auto value = Value(section, key);
  if (!value) return fallback;
  const auto number = ParseInteger(*value);
  return number ? *number != 0 : fallback;
}

void IniFile::WriteString(std::u16string_view section, std::u16string_view key,
                          std::u16string_view value) {
  // Encoded once, so the same text goes into a new section, a rewritten line or an inserted line.
  const std::u16string encoded = EncodeValue(value);
  const auto span = FindSection(section);
  if (!span) {
    // A blank line sets the new section apart, as ini files usually look.
    if (!lines_.empty() && !Trim(lines_.back()).empty()) lines_.emplace_back();
    lines_.push_back(u"[" + std::u16string(Trim(section)) + u"]");
    lines_.push_back(std::u16string(Trim(key)) + u"=" + encoded);
    return;
  }
  // A new key goes after the section's last non-blank line, so the blank line
  // before the next section stays where it is.
  std::size_t insertAt = span->header + 1;
  for (std::size_t i = span->header + 1; i < span->end; ++i) {
    const auto line = ParseKeyLine(lines_[i]);
    // The line keeps the file's own spelling of the key, but blanks before it and the old value's
    // spacing are lost.
    if (line && SameName(line->key, key)) {
      std::u16string rewritten = std::u16string(line->key) + u"=" + encoded;
      lines_[i] = std::move(rewritten);
      return;
    }
    // With a header at 3, a key at 4, a blank line at 5 and the next header at 6, insertAt ends at
    // 5, so the blank line moves to 6. A section holding only blank lines gets the key right below
    // its header.
    if (!Trim(lines_[i]).empty()) insertAt = i + 1;
  }
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt),
                std::u16string(Trim(key)) + u"=" + encoded);
}

void IniFile::WriteInteger(std::u16string_view section, std::u16string_view key,
                           std::int32_t value) {
  // Width 1 means no padding: -5 is written as "-5", which ReadInteger reads back.
  WriteString(section, key, Decimal(value));
}

void IniFile::WriteBool(std::u16string_view section, std::u16string_view key, bool value) {
  WriteString(section, key, value ? u"1" : u"0");
}

}  // namespace quenda
