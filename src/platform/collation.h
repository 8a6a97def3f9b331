// Texts in the order a language sorts them, as sort keys: a key is made once
// per text, and two keys compare as bytes (std::string's own comparison,
// which compares unsigned) in the order the texts collate. Sorting tens of
// thousands of rows then costs one key per cell instead of a collation
// call per comparison.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace quenda {

class Collator {
 public:
  // The collation of locale, a name such as "ja_JP" (or "ja-JP"); "" for
  // the user's. A locale the system does not know gets the Unicode default
  // order, and so does a user whose locale names no language (the C or
  // POSIX locale), rather than plain code-unit order. Never fails: without
  // any collation service, keys order by code units (CodeUnitKey).
  explicit Collator(std::string_view locale = {});
  ~Collator();
  Collator(Collator&&) noexcept;
  Collator& operator=(Collator&&) noexcept;
  Collator(const Collator&) = delete;
  Collator& operator=(const Collator&) = delete;

  // The key of text. Unpaired surrogates and other ill-formed text give a
  // key too.
  std::string SortKey(std::u16string_view text) const;
  // SortKey into out, reusing its memory.
  void SortKey(std::u16string_view text, std::string& out) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A key that orders by UTF-16 code units: each unit high byte first. The
// fallback where no collation service answers.
inline void CodeUnitKey(std::u16string_view text, std::string& out) {
  out.clear();
  out.reserve(text.size() * 2);
  for (const char16_t unit : text) {
    out.push_back(static_cast<char>(unit >> 8));
    out.push_back(static_cast<char>(unit & 0xFF));
  }
}

}  // namespace quenda
