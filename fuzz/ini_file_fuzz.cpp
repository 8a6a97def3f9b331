// Arbitrary bytes as a settings file. Nothing may crash; bytes that decode
// give lines that survive a save and a reload; an integer and its boolean
// agree; and a key written reads back as written while every other key
// keeps its value.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "text/codepage.h"
#include "text/ini_file.h"

namespace {

using namespace quenda;

// Names that the settings file uses, and spellings of them that must find
// the same entry, so writes land on lines the input may already hold.
constexpr std::u16string_view kSections[] = {u"Main", u"main", u" Main ", u"Other", u"[x]"};
constexpr std::u16string_view kKeys[] = {u"X", u"x", u"Dir", u"DarkMode", u"Column33", u" W "};

// Names compare without the spaces around them and without regard to the
// case of ASCII letters.
std::u16string Canonical(std::u16string_view name) {
  while (!name.empty() && name.front() == u' ') name.remove_prefix(1);
  while (!name.empty() && name.back() == u' ') name.remove_suffix(1);
  std::u16string out(name);
  for (char16_t& c : out)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 6) return 0;
  const std::u16string_view section = kSections[data[0] % std::size(kSections)];
  const std::u16string_view key = kKeys[data[1] % std::size(kKeys)];
  const auto number = static_cast<std::int32_t>(
      static_cast<std::uint32_t>(data[2]) | static_cast<std::uint32_t>(data[3]) << 8 |
      static_cast<std::uint32_t>(data[4]) << 16 | static_cast<std::uint32_t>(data[5]) << 24);
  static const auto cp = CodePage::System();
  const std::optional<IniFile> read = IniFile::FromBytes(std::span(data + 6, size - 6), *cp);
  if (!read) return 0;
  const IniFile& ini = *read;

  // What the program saves, it reads back as it was.
  const std::optional<IniFile> again = IniFile::FromBytes(ini.ToBytes(), *cp);
  if (!again || again->lines() != ini.lines()) std::abort();

  for (std::u16string_view s : kSections) {
    for (std::u16string_view k : kKeys) {
      const std::int32_t a = ini.ReadInteger(s, k, 0);
      const std::int32_t b = ini.ReadInteger(s, k, 1);
      if (a == b && ini.ReadBool(s, k, false) != (a != 0)) std::abort();
      if (a != b && (a != 0 || b != 1)) std::abort();
    }
  }

  // The value to write: the first line of the input, which can hold any
  // unit but a line break.
  const std::u16string value = ini.lines().empty() ? std::u16string() : ini.lines().front();
  IniFile written = ini;
  written.WriteString(section, key, value);
  const std::optional<IniFile> reread = IniFile::FromBytes(written.ToBytes(), *cp);
  if (!reread) std::abort();
  const IniFile& reloaded = *reread;
  if (reloaded.Value(section, key) != value) std::abort();
  for (std::u16string_view s : kSections) {
    for (std::u16string_view k : kKeys) {
      // Another spelling of the same section and key reads the new value;
      // every other key keeps its own.
      const bool sameEntry = Canonical(s) == Canonical(section) && Canonical(k) == Canonical(key);
      if (reloaded.Value(s, k) != (sameEntry ? std::optional(value) : ini.Value(s, k)))
        std::abort();
    }
  }

  written.WriteInteger(section, key, number);
  if (written.ReadInteger(section, key, number == 0 ? 1 : 0) != number) std::abort();
  if (written.ReadBool(section, key, number == 0) != (number != 0)) std::abort();
  return 0;
}
