// What the command-line tool gets from the system: its arguments and its
// standard output.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quenda {

// The program's arguments: elsewhere the bytes the system gave; on Windows
// the wide command line as UTF-8, so that names outside the ANSI code page
// pass too.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// The path an argument of ProgramArguments names.
std::filesystem::path ArgumentPath(std::string_view argument);

// Standard output takes bytes as they are: no carriage return is put before
// a line feed on Windows, so the output is the same on every system.
void UseBinaryStandardOutput();

}  // namespace quenda
