// The tag check of one row's texts, as the columns show them: dates, the
// lengths a player needs, and the ID666 block against the xid6 block.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "check/check_kinds.h"
#include "tags/columns.h"
#include "text/codepage.h"

namespace quenda::check {

// Appends the findings of texts to out. cp is the code page of the tags, for
// the bytes an ID666 text takes.
void CheckRowTexts(const PackedTexts& texts, const CodePage& cp, std::vector<Raised>& out);

// The seconds of a Time column's "hh:mm:ss" (hours of any number of
// digits); nullopt for any other text.
std::optional<std::int64_t> TimeSeconds(std::u16string_view text);

// Whether an ID666 text is the start of the xid6 text (a cut through a
// double-byte character included, which decodes as U+FFFD at its end).
bool IsCutOf(std::u16string_view id666, std::u16string_view xid6);

}  // namespace quenda::check
