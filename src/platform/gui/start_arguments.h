// The arguments the program was started with, as the paths they name.
#pragma once

#include <QStringList>
#include <filesystem>
#include <vector>

namespace quenda {

// The arguments after the program's own name that QApplication left: it
// takes its options (-platform, -style and the like) out of both argc/argv
// and arguments(). argc and argv are main's after QApplication was made;
// arguments is QCoreApplication::arguments(). Each path is the one the
// system was given, whole: outside Windows the bytes of argv, since Qt's
// texts turn a name that is not UTF-8 into replacement characters; on
// Windows the UTF-16 texts of arguments, since argv there is in the ANSI
// code page.
std::vector<std::filesystem::path> StartArguments(int argc, const char* const* argv,
                                                  const QStringList& arguments);

}  // namespace quenda
