// quenda-cli rename: the rows' files named by a pattern of their tags.
#pragma once

#include "cli/cli_support.h"

namespace quenda {

extern const char kRenameUsage[];
int RunRename(const Args& args);

}  // namespace quenda
