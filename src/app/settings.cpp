#include "app/settings.h"

#include <QStandardPaths>
#include <QString>

#include <cstdint>
#include <optional>

#include "io/file_ops.h"
#include "platform/path_text.h"
#include "text/format.h"
#include "text/ini_file.h"
#include "text/parse.h"

namespace quenda {

namespace fs = std::filesystem;

namespace {

constexpr std::u16string_view kSection = u"Main";

std::u16string ColumnKey(int column) {
  const std::string digits = std::to_string(column);
  return u"Column" + std::u16string(digits.begin(), digits.end());
}

// Whether a file can be created in folder. Asking the file system beats
// reading permission bits, which say nothing for an administrator, a
// read-only mount or an access control list.
bool CanCreateFileIn(const fs::path& file) {
  FileOps& ops = SystemFileOps();
  std::unique_ptr<TempFile> probe = ops.CreateTempBeside(file);
  if (!probe) return false;
  const fs::path probePath = probe->path();
  probe.reset();
  ops.Remove(probePath);
  return true;
}

// Whether a file loaded so can be saved again without losing anything.
bool Usable(IniFile::LoadResult result) {
  return result == IniFile::LoadResult::Read || result == IniFile::LoadResult::Missing;
}

constexpr std::u16string_view kFrameKeys[] = {u"FrameLeft", u"FrameTop", u"FrameRight",
                                               u"FrameBottom"};
constexpr int kMaxFrameMargin = 200;

// "3,0,1,..." as the column numbers in that order; empty unless it names
// every column once.
std::vector<int> ParseColumnOrder(std::u16string_view text) {
  std::vector<int> order;
  std::vector<bool> seen(kColumnCount, false);
  while (!text.empty()) {
    const std::size_t comma = text.find(u',');
    const std::optional<std::int32_t> c = ParseInteger(text.substr(0, comma));
    if (!c || *c < 0 || *c >= kColumnCount || seen[static_cast<std::size_t>(*c)]) return {};
    seen[static_cast<std::size_t>(*c)] = true;
    order.push_back(static_cast<int>(*c));
    text = comma == std::u16string_view::npos ? std::u16string_view() : text.substr(comma + 1);
  }
  if (order.size() != static_cast<std::size_t>(kColumnCount)) return {};
  return order;
}

}  // namespace

MainSettings LoadSettings(const fs::path& iniPath, const CodePage& cp) {
  IniFile ini;
  ini.Load(iniPath, cp);
  MainSettings s;
  s.x = ini.ReadInteger(kSection, u"X", s.x);
  s.y = ini.ReadInteger(kSection, u"Y", s.y);
  s.w = ini.ReadInteger(kSection, u"W", s.w);
  s.h = ini.ReadInteger(kSection, u"H", s.h);
  s.dir = ini.ReadString(kSection, u"Dir", s.dir);
  s.dirRecursive = ini.ReadBool(kSection, u"DirRecursive", s.dirRecursive);
  s.darkMode = ini.ReadBool(kSection, u"DarkMode", s.darkMode);
  s.previewWrites = ini.ReadBool(kSection, u"PreviewWrites", s.previewWrites);
  for (int i = 0; i < kColumnCount; ++i) {
    s.columns[i] = ini.ReadInteger(kSection, ColumnKey(i), s.columns[i]);
  }
  for (std::size_t k = 0; k < s.frameMargins.size(); ++k) {
    // A frame is a few pixels; anything else is no frame this window had.
    const int m = ini.ReadInteger(kSection, kFrameKeys[k], 0);
    s.frameMargins[k] = m >= 0 && m <= kMaxFrameMargin ? m : 0;
  }
  s.columnOrder = ParseColumnOrder(ini.ReadString(kSection, u"ColumnOrder", u""));
  return s;
}

bool SaveSettings(const fs::path& iniPath, const MainSettings& s, const CodePage& cp) {
  IniFile ini;
  // A file that is there but cannot be read or decoded would lose whatever
  // else it holds; leave it alone.
  if (!Usable(ini.Load(iniPath, cp))) return false;
  ini.WriteInteger(kSection, u"X", s.x);
  ini.WriteInteger(kSection, u"Y", s.y);
  ini.WriteInteger(kSection, u"W", s.w);
  ini.WriteInteger(kSection, u"H", s.h);
  ini.WriteString(kSection, u"Dir", s.dir);
  ini.WriteBool(kSection, u"DirRecursive", s.dirRecursive);
  ini.WriteBool(kSection, u"DarkMode", s.darkMode);
  ini.WriteBool(kSection, u"PreviewWrites", s.previewWrites);
  for (int i = 0; i < kColumnCount; ++i) ini.WriteInteger(kSection, ColumnKey(i), s.columns[i]);
  for (std::size_t k = 0; k < s.frameMargins.size(); ++k)
    ini.WriteInteger(kSection, kFrameKeys[k], s.frameMargins[k]);
  std::u16string order;
  for (int c : s.columnOrder) {
    if (!order.empty()) order += u',';
    AppendDecimal(order, c);
  }
  ini.WriteString(kSection, u"ColumnOrder", order);
  return ini.Save(iniPath);
}

fs::path SettingsPath(const fs::path& executable, const CodePage& cp) {
  fs::path beside = executable;
  beside.replace_extension(".ini");
  // A program installed into a prefix (bin/ beside share/doc/quenda) sits in
  // a system folder, which holds no user's settings even where the user may
  // write it (an administrator): a file there is only used when it is there
  // already.
  std::error_code ec;
  const bool installed =
      fs::exists(executable.parent_path().parent_path() / "share" / "doc" / "quenda", ec) &&
      !fs::exists(beside, ec);
  IniFile there;
  if (!installed && CanCreateFileIn(beside) && Usable(there.Load(beside, cp))) return beside;

  // An installed program's folder is not the user's to write, and a file
  // there that is no settings file we can read is not ours to replace: the
  // per-user configuration folder ($XDG_CONFIG_HOME or ~/.config; on
  // Windows the local application data) takes the file.
  const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  if (config.isEmpty()) return beside;  // no home folder: the save will fail quietly
  const fs::path folder = TextToPath(config.toStdU16String()) / "quenda";
  fs::create_directories(folder, ec);
  return folder / "quenda.ini";
}

}  // namespace quenda
