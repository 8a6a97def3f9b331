// Paths as the texts the list shows (UTF-16) and back, without loss.
#pragma once

#include <filesystem>
#include <optional>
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

// Whether two drive or folder names name the same thing on this system: on
// Windows regardless of letter case, elsewhere byte for byte.
bool SameNameHere(const std::filesystem::path& a, const std::filesystem::path& b);

// A path a Windows program wrote (a playlist line) as a path of this system;
// nullopt when it cannot name a file here. Outside Windows a backslash
// separates folders, and a path beginning with a drive letter or a network
// share names nothing.
std::optional<std::filesystem::path> PathFromWindowsText(std::u16string_view text);

}  // namespace quenda
