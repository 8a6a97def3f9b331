// The settings file: section "Main" of a UTF-16LE ini file with a
// byte-order mark.
#pragma once

#include <array>
#include <filesystem>
#include <string>

#include "tags/columns.h"

namespace quenda {

struct MainSettings {
  int x = 100;
  int y = 100;
  int w = 1000;
  int h = 300;
  std::u16string dir;
  bool dirRecursive = false;
  bool darkMode = false;
  std::array<int, kColumnCount> columns = MakeDefaultColumns();

  static constexpr std::array<int, kColumnCount> MakeDefaultColumns() {
    std::array<int, kColumnCount> widths{};
    for (int& w : widths) w = 120;
    return widths;
  }
};

// Every key missing or unreadable takes its default; a missing or
// unreadable file gives all defaults.
MainSettings LoadSettings(const std::filesystem::path& iniPath);
// Writes the keys in their order into section "Main", keeping the rest of
// the file. False when the file cannot be written, and when something is at
// iniPath that cannot be read (it is left alone rather than lose its content).
bool SaveSettings(const std::filesystem::path& iniPath, const MainSettings& settings);

// Beside the executable (its name with ".ini") when that folder is writable;
// otherwise $XDG_CONFIG_HOME/quenda/quenda.ini (~/.config/quenda/quenda.ini;
// on Windows the local application data folder), the folder made if needed.
std::filesystem::path SettingsPath(const std::filesystem::path& executable);

}  // namespace quenda
