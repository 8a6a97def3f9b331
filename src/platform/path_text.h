// Paths as the texts the list shows (UTF-16) and back, without loss.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quenda {

// On Windows the native UTF-16 path. Elsewhere the path's bytes read as
// UTF-8, where a byte that is not valid UTF-8 becomes U+DC80 + byte, so that
// TextToPath gives the same bytes back.
std::u16string PathToText(const std::filesystem::path& path);
std::filesystem::path TextToPath(std::u16string_view text);

// The file name: the text after the last path delimiter.
std::u16string FileNameText(const std::filesystem::path& path);

}  // namespace quenda
