// The settings file: section "Main" of an ini file, read in the encoding
// its bytes tell and saved as UTF-16LE with a byte-order mark.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "tags/columns.h"

namespace quenda {

class CodePage;

struct MainSettings {
  int x = 100;
  int y = 100;
  int w = 1000;
  int h = 300;
  std::u16string dir;
  // A set is usually a folder of subfolders: a load finds its files at once.
  bool dirRecursive = true;
  bool darkMode = false;
  bool previewWrites = false;
  // A width of 0 hides the column.
  std::array<int, kColumnCount> columns = MakeDefaultColumns();
  // What the window system's frame added around the window when it was
  // saved (left, top, right, bottom): the window is placed by its inner
  // area before the frame is there to measure.
  std::array<int, 4> frameMargins{};
  // The columns from left to right as the user arranged them, by number;
  // empty for their own order. Their numbers (and what the exports and
  // imports see) never change.
  std::vector<int> columnOrder;

  static constexpr std::array<int, kColumnCount> MakeDefaultColumns() {
    std::array<int, kColumnCount> widths{};
    for (int& w : widths) w = 120;
    return widths;
  }
};

// Every key missing or unreadable takes its default; a missing, unreadable
// or undecodable file gives all defaults. 8-bit text that is not UTF-8 is
// read in cp.
MainSettings LoadSettings(const std::filesystem::path& iniPath, const CodePage& cp);
// Writes the keys in their order into section "Main", keeping every other
// line of the file, and saves it as UTF-16LE. False when the file cannot be
// written, and when something is at iniPath that cannot be read or decoded
// (it is left alone rather than lose its content).
bool SaveSettings(const std::filesystem::path& iniPath, const MainSettings& settings,
                  const CodePage& cp);

// Beside the executable (its name with ".ini") when that folder is writable
// and no file is there that cannot be read or decoded in cp, and, for a
// program installed into a prefix (share/doc/quenda beside its bin folder),
// only when that file is there already; otherwise
// $XDG_CONFIG_HOME/quenda/quenda.ini (~/.config/quenda/quenda.ini; on
// Windows the local application data folder), the folder made if needed.
std::filesystem::path SettingsPath(const std::filesystem::path& executable, const CodePage& cp);

}  // namespace quenda
