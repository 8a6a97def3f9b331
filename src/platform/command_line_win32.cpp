/*
 * Rebuilds the arguments from the wide command line as UTF-8, turns such UTF-8 arguments back into
 * paths, and puts standard output into binary mode.
 */
#include "platform/command_line.h"

#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
// After windows.h: CommandLineToArgvW.
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "text/utf.h"

namespace quenda {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  // When the wide command line cannot be split, the narrow argv passes through as given.
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i)
    arguments.push_back(Utf16ToUtf8(reinterpret_cast<const char16_t*>(wide[i])));
  LocalFree(wide);
  return arguments;
}

std::filesystem::path ArgumentPath(std::string_view argument) {
  // Read as UTF-8 through u8string, not in the ANSI code page that a plain string would be read
  // in.
  return std::filesystem::path(std::u8string(argument.begin(), argument.end()));
}

void UseBinaryStandardOutput() {
  // Flushed first, so output already buffered is written before the mode changes.
  std::fflush(stdout);
  _setmode(_fileno(stdout), _O_BINARY);
}

}  // namespace quenda
