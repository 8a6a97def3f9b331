// The names of archive members, written by strangers: which of them may
// become a path below a folder of the user's.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quenda {

// The member's path with its folders separated by '/', as the list shows it
// and extraction writes it below its folder; nullopt when the name could
// leave that folder or name something else on some system: an absolute
// path, a part "." or "..", a drive letter or any ':', a character that
// Windows refuses in names (control characters, < > " | ? *), a part that
// ends in a dot or a space (Windows drops them, so two names would meet) or
// that is a device of Windows (CON, NUL, COM1 ..., with any extension), an
// empty name. '\' separates folders as '/' does, as archives made on
// Windows use it; empty parts between separators are dropped.
std::optional<std::u16string> SafeMemberPath(std::u16string_view name);

// Whether a name (a member's, a file's) ends in the extension of an archive
// that is read: .rsn .rar .7z .zip, in any case.
bool HasArchiveExtension(std::u16string_view name);

}  // namespace quenda
