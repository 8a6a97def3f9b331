// Patterns of fields and literal text that file names are read by and built
// from, such as "%game% - %track:2% %title%" or "%abbr%-%track:2%".
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tags/columns.h"
#include "tags/packed_texts.h"

namespace quenda {

// What a field of a pattern stands for, and so what it matches in a name.
enum class NameFieldKind : std::uint8_t {
  // A tag text: any text of one character or more; the shortest that lets
  // the rest of the pattern match (so "%game% - %title%" reads "A - B - C"
  // as "A" and "B - C").
  Text,
  // A tag number: ASCII digits only, read as a whole (never split, so
  // "%track%%title%" reads "01Intro" as 1 and "Intro"), whose value is 1 to
  // NameField::maxValue; leading zeros are allowed. The list takes the value
  // in decimal ("007" gives "7").
  Number,
  // A dump date: a date ParseDate reads ("2019-05-11", "2019.5.11", also
  // with "/"), read as a whole, with digits at both ends. The list takes
  // "yyyy/mm/dd"; a built name holds "yyyy-mm-dd", as no file name can hold
  // "/".
  Date,
  // A set's abbreviation: matched as a Text field, and never written into
  // the tags. A name built takes the row's file name up to its first "-"
  // (the archives' naming "abbr-01.spc"), or without one the name of the
  // file's folder.
  Abbreviation,
  // Any text, also none; never written. A name built takes nothing.
  Skip,
};

// A field the patterns know, and the list columns it reads and writes.
struct NameField {
  std::u16string_view name;  // as written between the percent signs
  NameFieldKind kind;
  int id666Column;            // -1 for none
  int xid6Column;             // -1 for none
  std::int32_t maxValue;      // Number: the largest value its column stores
  std::u16string_view label;  // Japanese: what it stands for
  // Japanese: what it matches and builds beyond a text field's way (the
  // shortest text of one character or more); empty for a text field.
  std::u16string_view help;
};

// Every field, in the order the window's help shows them:
//   title      ID666 and xid6 song title        Text
//   game       ID666 and xid6 game title        Text
//   artist     ID666 and xid6 artist            Text
//   dumper     ID666 and xid6 dumper            Text
//   comment    ID666 and xid6 comment           Text
//   date       ID666 and xid6 dump date         Date
//   ost        xid6 soundtrack title            Text
//   publisher  xid6 publisher                   Text
//   year       xid6 copyright year (1-65535)    Number
//   disc       xid6 soundtrack disc (1-255)     Number
//   track      xid6 soundtrack track (1-255)    Number
//   abbr       the set's abbreviation           Abbreviation
//   skip       anything                         Skip
// Names are ASCII and compare in either letter case ("%Title%" is title).
std::span<const NameField> NameFields();

// One part of a pattern: literal text or a field.
struct NamePart {
  int field = -1;  // index into NameFields(); -1 for literal text
  // Number fields: zero padded to this many digits in a built name (the
  // N of "%track:N%"); 0 for none. A read name takes any number of digits.
  int digits = 0;
  std::u16string literal;  // the text of a literal part

  bool operator==(const NamePart&) const = default;
};

// A parsed pattern. Literal parts are never empty and never follow each
// other; every field but skip appears at most once, and at least one field
// appears.
struct NamePattern {
  std::vector<NamePart> parts;

  bool operator==(const NamePattern&) const = default;
};

enum class PatternProblem : std::uint8_t {
  Empty,               // no text at all
  Unclosed,            // a "%" with no "%" after it
  UnknownField,        // "%name%" names no field ("50% %title%" reads "% " as one)
  DigitsOnNonNumber,   // ":N" after a field that is no number
  BadDigits,           // ":N" whose N is not 1 to 9
  RepeatedField,       // a field given twice: a name read would give it two texts
  NoField,             // only literal text: every name built would be the same
  ForbiddenCharacter,  // "/", "\" or a control character: no name holds them
  TooLong,             // more than kMaxPatternLength units
};

// The longest pattern read: far more than a file name holds, and few
// enough fields that reading a name stays cheap.
inline constexpr std::size_t kMaxPatternLength = 1000;

struct PatternError {
  // Where the problem is, in UTF-16 units from the pattern's start: the
  // "%" of a field, the start of an unknown name, the ":" of a count of
  // digits, the character refused, kMaxPatternLength for TooLong; 0 for
  // Empty and NoField.
  std::size_t position = 0;
  PatternProblem problem = PatternProblem::Empty;
  std::u16string message;  // Japanese, for the window

  bool operator==(const PatternError&) const = default;
};

// Reads a pattern: literal text with fields "%name%" and "%name:N%" (N
// digits, for number fields), and "%%" for a literal percent sign.
std::variant<NamePattern, PatternError> ParseNamePattern(std::u16string_view text);

// Patterns the window offers, with a Japanese label each. The first is the
// naming of the large archives ("%abbr%-%track:2%").
struct NamePreset {
  std::u16string_view label;
  std::u16string_view pattern;
};
std::span<const NamePreset> NamePresets();

// The text a field read from a name gives its columns, as the list shows
// it (a number in decimal, a date as "yyyy/mm/dd").
struct NameMatch {
  int field = 0;  // index into NameFields()
  std::u16string text;

  bool operator==(const NameMatch&) const = default;
};

// Reads stem (a file name without its extension) by pattern: the whole of
// stem must match, literal text exactly (letter case too). The texts of the
// fields that write tags, in pattern order; abbr and skip give none. nullopt
// when stem does not match. No field reads an empty text but skip, so a
// name read never empties a cell.
std::optional<std::vector<NameMatch>> MatchName(const NamePattern& pattern,
                                                std::u16string_view stem);

// The stem pattern builds from a row's texts, not yet made fit for a file
// system (PortableFileName does that). A field reads its xid6 column when
// that is not empty, else its ID666 column. A number with digits is zero
// padded; a number cell holding anything but digits is taken as it is. An
// empty cell gives nothing (no padding either).
std::u16string BuildStem(const NamePattern& pattern, const PackedTexts& row);

}  // namespace quenda
