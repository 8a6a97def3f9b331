/*
 * Builds one path from the UTF-16 units of each of Qt's arguments after the first and ignores argc
 * and argv. The units are copied into a wstring as they are, with no conversion.
 */
#include "platform/gui/start_arguments.h"

#include <string>

namespace quenda {

std::vector<std::filesystem::path> StartArguments(int /*argc*/, const char* const* /*argv*/,
                                                  const QStringList& arguments) {
  std::vector<std::filesystem::path> paths;
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& text = arguments[i];
    paths.emplace_back(std::wstring(reinterpret_cast<const wchar_t*>(text.utf16()),
                                    static_cast<std::size_t>(text.size())));
  }
  return paths;
}

}  // namespace quenda
