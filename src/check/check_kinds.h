// The codes of the tag check, described once: each with its severity and
// title, in the order the help text lists them. The parts of the check raise
// them by their Id; CheckKinds() hands out the table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "check/check.h"

namespace quenda::check {

enum class Id : std::uint8_t {
  Unreadable,
  ShortFile,
  PresenceByte,
  TextNumber,
  EmulatorCode,
  BadDate,
  NoLength,
  NoFade,
  TextCut,
  TextDiffers,
  DateDiffers,
  EmulatorDiffers,
  LengthDiffers,
  FadeDiffers,
  FolderDiffers,
  DefaultLength,
  Xid6Size,
  Xid6Overrun,
  Xid6UnknownId,
  Xid6Padding,
  ExtraBytes,
  Duplicate,
};

// clang-format off
inline constexpr std::array<CheckKind, 22> kKinds = {{
//   code                 severity            title
    {"unreadable",        Severity::Error,    u"ファイルを読めない"},
    {"short-file",        Severity::Error,    u"ファイルがサウンドイメージの途中で終わる"},
    {"presence-byte",     Severity::Error,    u"タグの有無を示すバイト(0x23)が26でも27でもない"},
    {"text-number",       Severity::Error,    u"テキスト形式のID666の数値欄が数値でない"},
    {"emulator-code",     Severity::Warning,  u"SPC作成元の番号が0〜8の範囲外"},
    {"bad-date",          Severity::Warning,  u"作成月日が暦にない日付"},
    {"no-length",         Severity::Warning,  u"曲の長さがID666にもxid6にもない"},
    {"no-fade",           Severity::Warning,  u"フェードの長さがID666にもxid6にもない"},
    {"text-cut",          Severity::Note,     u"ID666のテキストがxid6のテキストを切り詰めたもの"},
    {"text-differs",      Severity::Warning,  u"ID666とxid6でテキストが異なる"},
    {"date-differs",      Severity::Warning,  u"ID666とxid6で作成月日が異なる"},
    {"emulator-differs",  Severity::Warning,  u"ID666とxid6でSPC作成元が異なる"},
    {"length-differs",    Severity::Warning,  u"ID666とxid6で曲の長さが異なる"},
    {"fade-differs",      Severity::Warning,  u"ID666とxid6でフェードの長さが異なる"},
    {"folder-differs",    Severity::Warning,  u"同じフォルダの大多数のファイルと値が異なる"},
    {"default-length",    Severity::Note,     u"長さが0か既定値のまま(同じフォルダに長さの違う曲がある)"},
    {"xid6-size",         Severity::Error,    u"xid6チャンクのサイズ欄がファイルと合わない"},
    {"xid6-overrun",      Severity::Error,    u"xid6の項目がチャンクの終わりを越える"},
    {"xid6-unknown-id",   Severity::Warning,  u"xid6に不明なサブチャンクIDがある"},
    {"xid6-padding",      Severity::Warning,  u"xid6のサブチャンクが4バイト境界に揃っていない"},
    {"extra-bytes",       Severity::Warning,  u"サウンドイメージの後にxid6チャンクでないバイトがある"},
    {"duplicate",         Severity::Warning,  u"サウンドイメージが別のファイルと同じ"},
}};
// clang-format on

constexpr const CheckKind& KindOf(Id id) {
  return kKinds[static_cast<std::size_t>(id)];
}

// What the rows must agree on, so that a slip in the table fails the build:
// the last Id has the last row, codes are lower-case ASCII words joined by
// "-", and no code comes twice.
constexpr bool KindsAgree() {
  if (static_cast<std::size_t>(Id::Duplicate) + 1 != kKinds.size()) return false;
  for (std::size_t i = 0; i < kKinds.size(); ++i) {
    const std::string_view code = kKinds[i].code;
    if (code.empty() || code.front() == '-' || code.back() == '-') return false;
    for (char c : code) {
      if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (kKinds[j].code == code) return false;
    }
    if (kKinds[i].title.empty()) return false;
  }
  return true;
}
static_assert(KindsAgree());

// A finding of one row before it knows its row: what the parts of the check
// raise.
struct Raised {
  Id id;
  std::vector<int> columns;
  std::u16string message;
};

}  // namespace quenda::check
