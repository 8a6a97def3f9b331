/*
 * Builds one path from the raw bytes of each argv entry after the program's name and ignores Qt's
 * argument texts, so names that are not UTF-8 keep their bytes.
 */
#include "platform/gui/start_arguments.h"

#include <string>

namespace quenda {

std::vector<std::filesystem::path> StartArguments(int argc, const char* const* argv,
                                                  const QStringList& /*arguments*/) {
  std::vector<std::filesystem::path> paths;
  for (int i = 1; i < argc; ++i) paths.emplace_back(std::string(argv[i]));
  return paths;
}

}  // namespace quenda
