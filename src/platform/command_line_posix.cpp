/*
 * On POSIX the arguments are the system's bytes unchanged, paths are built from them as they are,
 * and standard output needs no change.
 */
#include "platform/command_line.h"

namespace quenda {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

std::filesystem::path ArgumentPath(std::string_view argument) {
  return std::filesystem::path(std::string(argument));
}

void UseBinaryStandardOutput() {}

}  // namespace quenda
