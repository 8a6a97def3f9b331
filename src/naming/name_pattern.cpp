/*
 * Reads pattern text into parts, reads file stems by a pattern, and builds stems from a row's
 * texts. ParseNamePattern checks each field name against the kFields table and turns the text into
 * literal parts and field parts, where each field part holds an index into that table. MatchName
 * runs a Matcher that backtracks over the parts and remembers each failed (part, position) pair.
 * The Matcher collects field texts as the recursion unwinds, and MatchName reverses them into
 * pattern order. BuildStem walks the same parts and fills each field from the row's xid6 cell, or
 * from its ID666 cell when the xid6 cell is empty.
 */
#include "naming/name_pattern.h"

#include <algorithm>

#include "naming/file_names.h"
#include "platform/path_text.h"
#include "text/format.h"
#include "text/parse.h"
#include "text/utf.h"

namespace quenda {

namespace {

using K = NameFieldKind;

// clang-format off
constexpr NameField kFields[] = {
    {u"title",     K::Text,   kColId6SongTitle, kColXid6SongTitle, 0, u"曲名", u""},
    {u"game",      K::Text,   kColId6GameTitle, kColXid6GameTitle, 0, u"ゲーム名", u""},
    {u"artist",    K::Text,   kColId6Artist,    kColXid6Artist,    0, u"作曲者", u""},
    {u"dumper",    K::Text,   kColId6Dumper,    kColXid6Dumper,    0, u"SPC作成者", u""},
    {u"comment",   K::Text,   kColId6Comment,   kColXid6Comment,   0, u"コメント", u""},
    {u"date",      K::Date,   kColId6DumpDate,  kColXid6DumpDate,  0, u"作成月日",
     u"名前では 2019-05-11 の形です (2019.5.11 なども読めます)。"},
    {u"ost",       K::Text,   -1, kColXid6OstTitle,      0,     u"サントラ名", u""},
    {u"publisher", K::Text,   -1, kColXid6Publisher,     0,     u"発売元", u""},
    {u"year",      K::Number, -1, kColXid6CopyrightYear, 65535, u"発売年",
     u"数字だけに合います。%year:4% のように桁数を付けると 0 で埋めます。"},
    {u"disc",      K::Number, -1, kColXid6OstDisc,       255,   u"ディスク番号",
     u"数字だけに合います。%disc:2% のように桁数を付けると 0 で埋めます。"},
    {u"track",     K::Number, -1, kColXid6OstTrack,      255,   u"トラック番号",
     u"数字だけに合います。%track:2% のように桁数を付けると 0 で埋めます。"},
    {u"abbr",      K::Abbreviation, -1, -1, 0, u"略称",
     u"名前から読むときは読み飛ばします。名前を付けるときは、今のファイル名の最初の「-」より前、"
     u"「-」がなければフォルダー名になります。"},
    {u"skip",      K::Skip,   -1, -1, 0, u"読み飛ばし",
     u"名前から読むときは、どんな文字列にも、空の文字列にも合い、何も書きません。"
     u"名前を付けるときは何も入りません。"},
};
// clang-format on

constexpr NamePreset kPresets[] = {
    {u"略称-トラック番号 (例: abc-01.spc)", u"%abbr%-%track:2%"},
    {u"トラック番号 曲名 (例: 01 Title.spc)", u"%track:2% %title%"},
    {u"ゲーム名 - トラック番号 曲名", u"%game% - %track:2% %title%"},
};

// The longest date a name holds: "yyyy-mm-dd".
constexpr std::size_t kMaxDateLength = 10;

// Lowers only the ASCII capitals A to Z; every other unit, including full-width letters, comes
// back unchanged.
constexpr char16_t FoldAscii(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// A linear search that compares lengths first, then each unit of name, folded to lower case,
// against the table's names, which are written in lower case. So "TITLE" finds index 0, and
// "titles" or an empty name gives -1.
int FieldNamed(std::u16string_view name) {
  for (std::size_t f = 0; f < std::size(kFields); ++f) {
    const std::u16string_view known = kFields[f].name;
    if (known.size() == name.size() &&
        std::equal(known.begin(), known.end(), name.begin(),
                   [](char16_t a, char16_t b) { return a == FoldAscii(b); }))
      return static_cast<int>(f);
  }
  return -1;
}

constexpr bool IsDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}

PatternError Problem(std::size_t position, PatternProblem problem, std::u16string message) {
  return {position, problem, std::move(message)};
}

// Precondition: part.field is a real index, never -1, so literal parts must be handled before
// calling this.
const NameField& FieldOf(const NamePart& part) {
  return kFields[static_cast<std::size_t>(part.field)];
}

// The value of a number field read from a name, as the list shows it.
std::optional<std::u16string> NumberText(std::u16string_view digits, std::int32_t max) {
  // Stops as soon as the value passes max, so a long run of digits cannot overflow. With max 255,
  // "0300" goes 0, 0, 3, 30, then fails at 300. Leading zeros keep the value at 0, so they are
  // allowed.
  std::int64_t value = 0;
  for (const char16_t c : digits) {
    value = value * 10 + (c - u'0');
    if (value > max) return std::nullopt;
  }
  // Zero is refused, whether written as "0" or "00", so a read number is always 1 to max.
  if (value < 1) return std::nullopt;
  // Decimal drops the leading zeros, so "007" gives "7".
  return Decimal(value);
}

std::optional<std::u16string> DateTextOf(std::u16string_view text) {
  // Demanding digits at both ends keeps a prefix that ends on a separator, such as "2019-05-",
  // from matching.
  if (text.empty() || !IsDigit(text.front()) || !IsDigit(text.back())) return std::nullopt;
  const auto date = ParseDate(text);
  if (!date) return std::nullopt;
  return DateText(date->year, date->month, date->day);
}

// Matches the parts from one on against the stem from a position on, trying
// each field's candidates in its order. A failed (part, position) is
// remembered, so a pattern costs at most parts × length² steps however the
// name is made.
class Matcher {
 public:
  // failed_ has one flag for each part index from 0 to parts_.size() and each position from 0 to
  // stem.size(), laid out part by part. parts_ refers to the pattern's own vector, so the pattern
  // must outlive the matcher.
  Matcher(const NamePattern& pattern, std::u16string_view stem)
      : parts_(pattern.parts), stem_(stem), failed_((parts_.size() + 1) * (stem.size() + 1)) {}

  // On success, the fields' texts from part on are in found, the last first.
  bool Match(std::size_t part, std::size_t pos) {
    // Past the last part, the match succeeds only if the whole stem has been used.
    if (part == parts_.size()) return pos == stem_.size();
    const std::size_t key = part * (stem_.size() + 1) + pos;
    // Only failures are cached. A success returns straight up the recursion, so the same pair is
    // never asked again after it.
    if (failed_[key]) return false;
    if (MatchPart(parts_[part], part, pos)) return true;
    failed_[key] = true;
    return false;
  }

  std::vector<NameMatch> found;

 private:
  bool MatchPart(const NamePart& p, std::size_t part, std::size_t pos) {
    const std::u16string_view rest = stem_.substr(pos);
    // A literal must appear exactly, letter case included.
    if (p.field < 0) return rest.starts_with(p.literal) && Match(part + 1, pos + p.literal.size());
    const NameField& field = FieldOf(p);
    // Whether the rest matches after the field took [pos, end) as text.
    const auto take = [&](std::size_t end, std::u16string text) {
      if (!Match(part + 1, end)) return false;
      found.push_back({p.field, std::move(text)});
      return true;
    };
    switch (field.kind) {
      case K::Text:
      case K::Abbreviation:
      case K::Skip: {
        // The shortest first; never half of a surrogate pair.
        const bool writes = field.kind == K::Text;
        // Text and abbr start one unit past pos, so they never match empty; skip starts at pos and
        // may take nothing. For "%game% - %title%" on "A - B - C", end 1 gives game "A", and title
        // then matches "B - C".
        for (std::size_t end = field.kind == K::Skip ? pos : pos + 1; end <= stem_.size(); ++end) {
          if (end > pos && IsPairAt(stem_, end - 1)) continue;
          if (!Match(part + 1, end)) continue;
          // Only Text adds a NameMatch. Abbr and skip consume text but write nothing, and entries
          // are pushed only after the rest has matched.
          if (writes) found.push_back({p.field, std::u16string(stem_.substr(pos, end - pos))});
          return true;
        }
        return false;
      }
      case K::Number: {
        // The longest first: a number is never split.
        std::size_t run = 0;
        while (run < rest.size() && IsDigit(rest[run])) ++run;
        // Tries the whole digit run first. A shorter prefix is tried only when a longer one is out
        // of range or leaves a rest that fails. For track (max 255) on "300", "300" is refused,
        // and "30" is tried next.
        for (std::size_t n = run; n > 0; --n) {
          auto text = NumberText(rest.substr(0, n), field.maxValue);
          if (text && take(pos + n, std::move(*text))) return true;
        }
        return false;
      }
      case K::Date:
        // Tries at most kMaxDateLength units, longest first.
        for (std::size_t n = std::min(rest.size(), kMaxDateLength); n > 0; --n) {
          auto text = DateTextOf(rest.substr(0, n));
          if (text && take(pos + n, std::move(*text))) return true;
        }
        return false;
    }
    return false;
  }

  const std::vector<NamePart>& parts_;
  std::u16string_view stem_;
  std::vector<bool> failed_;
};

// For the file name "abc-01.spc" this gives "abc". For "song.spc" with no dash, it gives the name
// of the folder in the full path.
std::u16string AbbreviationOf(const PackedTexts& row) {
  const std::u16string_view stem = SplitFileName(row[kColFileName]).stem;
  const std::size_t dash = stem.find(u'-');
  if (dash != std::u16string_view::npos) return std::u16string(stem.substr(0, dash));
  return FileNameText(TextToPath(row[kColFullPath]).parent_path());
}

// A column of -1 gives an empty view, which BuildStem treats like an empty cell.
std::u16string_view CellOf(const PackedTexts& row, int column) {
  return column < 0 ? std::u16string_view() : row[static_cast<std::size_t>(column)];
}

}  // namespace

std::span<const NameField> NameFields() {
  return kFields;
}

std::span<const NamePreset> NamePresets() {
  return kPresets;
}

// Scans once from left to right. The first problem found ends parsing, and its position is a
// UTF-16 offset into text.
std::variant<NamePattern, PatternError> ParseNamePattern(std::u16string_view text) {
  if (text.empty()) return Problem(0, PatternProblem::Empty, u"パターンが空です。");
  if (text.size() > kMaxPatternLength) {
    return Problem(kMaxPatternLength, PatternProblem::TooLong,
                   u"パターンが長すぎます (1000 文字まで)。");
  }
  NamePattern pattern;
  std::vector<bool> used(std::size(kFields), false);
  // Adds to the last part when that part is already literal, so single characters and "%%" merge
  // into one part, and no two literal parts ever follow each other.
  const auto literal = [&pattern](std::u16string_view part) {
    if (pattern.parts.empty() || pattern.parts.back().field >= 0) pattern.parts.emplace_back();
    pattern.parts.back().literal += part;
  };
  bool anyField = false;
  for (std::size_t i = 0; i < text.size();) {
    const char16_t c = text[i];
    if (c != u'%') {
      // Checked one unit at a time; any unit below 0x20, and either slash, is refused at its own
      // position.
      if (c < 0x20 || c == u'/' || c == u'\\') {
        return Problem(i, PatternProblem::ForbiddenCharacter,
                       u"「/」と「\\」、制御文字はファイル名に使えません。");
      }
      literal(text.substr(i, 1));
      ++i;
      continue;
    }
    // "%%" is recognised before a closing "%" is looked for, so it never opens a field.
    if (i + 1 < text.size() && text[i + 1] == u'%') {
      literal(u"%");
      i += 2;
      continue;
    }
    // The next "%" closes the field, whatever lies between. In "50% %title%", the "%" at 2 closes
    // at 4 with the name " ", which gives UnknownField at position 3.
    const std::size_t close = text.find(u'%', i + 1);
    if (close == std::u16string_view::npos) {
      return Problem(i, PatternProblem::Unclosed,
                     u"「%」が閉じていません。文字の % は %% と書きます。");
    }
    const std::u16string_view inside = text.substr(i + 1, close - i - 1);
    const std::size_t colon = inside.find(u':');
    // Without a colon, colon is npos, so substr takes the whole inside as the name.
    const std::u16string_view name = inside.substr(0, colon);
    const int field = FieldNamed(name);
    if (field < 0) {
      return Problem(i + 1, PatternProblem::UnknownField,
                     u"「%" + std::u16string(name) +
                         u"%」という項目はありません。文字の % は %% と書きます。");
    }
    NamePart part{field, 0, {}};
    if (colon != std::u16string_view::npos) {
      const std::size_t at = i + 1 + colon;
      if (kFields[static_cast<std::size_t>(field)].kind != K::Number) {
        return Problem(at, PatternProblem::DigitsOnNonNumber,
                       u"桁数を付けられるのは数の項目 track、disc、year だけです。");
      }
      const std::u16string_view digits = inside.substr(colon + 1);
      // Exactly one digit from 1 to 9. "%track:2%" gives 2, while "%track:0%", "%track:10%" and
      // "%track:%" are refused.
      if (digits.size() != 1 || digits[0] < u'1' || digits[0] > u'9') {
        return Problem(at, PatternProblem::BadDigits,
                       u"桁数は 1 から 9 の数字一つで書きます (例: %track:2%)。");
      }
      part.digits = digits[0] - u'0';
    }
    // Skip may repeat; any other field is marked as used, and a second use is refused.
    if (kFields[static_cast<std::size_t>(field)].kind != K::Skip) {
      if (used[static_cast<std::size_t>(field)]) {
        return Problem(i, PatternProblem::RepeatedField,
                       u"「%" + std::u16string(kFields[static_cast<std::size_t>(field)].name) +
                           u"%」が二度あります。一つの項目は一度だけ使えます。");
      }
      used[static_cast<std::size_t>(field)] = true;
    }
    // Set for skip too, so a pattern that holds only "%skip%" passes the NoField check.
    anyField = true;
    pattern.parts.push_back(std::move(part));
    i = close + 1;
  }
  if (!anyField) {
    return Problem(0, PatternProblem::NoField, u"パターンに項目がありません (例: %title%)。");
  }
  return pattern;
}

std::optional<std::vector<NameMatch>> MatchName(const NamePattern& pattern,
                                                std::u16string_view stem) {
  Matcher matcher(pattern, stem);
  if (!matcher.Match(0, 0)) return std::nullopt;
  // Each text was pushed after the later parts had matched, so found runs from the last field to
  // the first; reversing it gives pattern order.
  std::reverse(matcher.found.begin(), matcher.found.end());
  return std::move(matcher.found);
}

std::u16string BuildStem(const NamePattern& pattern, const PackedTexts& row) {
  std::u16string stem;
  for (const NamePart& part : pattern.parts) {
    if (part.field < 0) {
      // Literal text is copied as written. Fitting the result for a file system is left to the
      // caller.
      stem += part.literal;
      continue;
    }
    const NameField& field = FieldOf(part);
    const std::u16string_view xid6 = CellOf(row, field.xid6Column);
    // A non-empty xid6 cell wins. A field whose column is -1 reads as empty.
    const std::u16string_view text = xid6.empty() ? CellOf(row, field.id666Column) : xid6;
    switch (field.kind) {
      case K::Text:
        stem += text;
        break;
      case K::Number:
        // Pads only a cell made entirely of digits that is shorter than the count. "7" with
        // %track:2% gives "07", and "123" stays "123". A cell such as "7a" is copied unpadded, and
        // a count of 0 never pads.
        if (!text.empty() && std::all_of(text.begin(), text.end(), IsDigit)) {
          const auto digits = static_cast<std::size_t>(part.digits);
          if (digits > text.size()) stem.append(digits - text.size(), u'0');
        }
        stem += text;
        break;
      case K::Date: {
        std::u16string date(text);
        // Slashes become dashes, so "2019/05/11" gives "2019-05-11".
        std::replace(date.begin(), date.end(), u'/', u'-');
        stem += date;
        break;
      }
      case K::Abbreviation:
        stem += AbbreviationOf(row);
        break;
      case K::Skip:
        break;
    }
  }
  return stem;
}

}  // namespace quenda
