// quenda-cli extract: the SPC members of archives written out as files.
#pragma once

#include "cli/cli_support.h"

namespace quenda {

extern const char kExtractUsage[];
int RunExtract(const Args& args);

}  // namespace quenda
