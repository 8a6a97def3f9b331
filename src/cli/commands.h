// The quenda-cli commands that live in files of their own: each one's help
// text and its run, for the command table in main.cpp.
#pragma once

#include "cli/cli_support.h"

namespace quenda {

// check PATH...: the tag check of the rows loaded (check_command.cpp).
extern const char kCheckUsage[];
int RunCheck(const Args& args);

}  // namespace quenda
