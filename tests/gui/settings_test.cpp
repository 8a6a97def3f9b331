// The settings file: defaults, round trips, other content kept whatever its
// encoding, the bytes on disk, and where the file lives.
#include <QTest>

#include <filesystem>
#include <string>
#include <utility>

#include "app/settings.h"
#include "core_support.h"
#include "spc_image.h"
#include "text/utf.h"

namespace quenda {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::Cp932;

// Builds the exact UTF-16LE image a save is expected to write: the FF FE mark, then each code unit
// low byte first, so u"X=1" becomes FF FE 58 00 3D 00 31 00.
Bytes WithBom(std::u16string_view text) {
  Bytes bytes{0xFF, 0xFE};
  for (char16_t c : text) {
    bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  return bytes;
}

// Converts a path to QString through its UTF-16 form, so QCOMPARE can print both paths on a
// mismatch and non-ASCII folder names compare unit by unit.
QString Text(const fs::path& path) {
  return QString::fromStdU16String(path.u16string());
}

// Widens each char to one char16_t. This holds only for ASCII, which is all that key names and
// std::to_string hand it here.
std::u16string U16(const std::string& ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

// Copies a narrow string byte for byte, so escaped literals and encoder output become file
// contents unchanged.
Bytes ByteString(std::string_view bytes) {
  return Bytes(bytes.begin(), bytes.end());
}

// The keys after the column widths, as a save writes them by default.
const std::u16string kLastKeys =
    u"FrameLeft=0\r\nFrameTop=0\r\nFrameRight=0\r\nFrameBottom=0\r\nColumnOrder=\r\n";

// Section Main as a save writes it for the default settings but x.
std::u16string DefaultMainSection(int x) {
  // Only X varies, so a test can tell its own save from a default one; x=7 gives
  // "[Main]\r\nX=7\r\nY=100…", then one Column line per column, then kLastKeys.
  std::u16string text = u"[Main]\r\nX=" + U16(std::to_string(x)) +
                        u"\r\nY=100\r\nW=1000\r\nH=300\r\nDir=\r\nDirRecursive=1\r\n"
                        u"DarkMode=0\r\nPreviewWrites=0\r\n";
  // Columns run from 0 to kColumnCount-1, each at width 120, in index order; the tests compare
  // bytes, so this order must match what SaveSettings writes.
  for (int i = 0; i < kColumnCount; ++i) text += U16("Column" + std::to_string(i) + "=120\r\n");
  return text + kLastKeys;
}

// Flattens every field into one string, so a round trip is checked with a single QCOMPARE that
// shows all fields on failure. Each array item is followed by a comma, so margins {1,20,1,5} print
// as "1,20,1,5,".
QString Describe(const MainSettings& s) {
  QString text = QStringLiteral("x=%1 y=%2 w=%3 h=%4 dir=%5 rec=%6 dark=%7 preview=%8 columns=")
                     .arg(s.x)
                     .arg(s.y)
                     .arg(s.w)
                     .arg(s.h)
                     .arg(QString::fromStdU16String(s.dir))
                     .arg(s.dirRecursive)
                     .arg(s.darkMode)
                     .arg(s.previewWrites);
  for (int width : s.columns) text += QString::number(width) + QLatin1Char(',');
  text += QStringLiteral(" frame=");
  for (int m : s.frameMargins) text += QString::number(m) + QLatin1Char(',');
  text += QStringLiteral(" order=");
  for (int c : s.columnOrder) text += QString::number(c) + QLatin1Char(',');
  return text;
}

// Restores an environment variable when the test ends.
class EnvGuard {
 public:
  // Records whether the variable existed, since an unset variable and an empty one differ; the old
  // value is kept only when it did.
  explicit EnvGuard(const char* name) : name_(name), had_(qEnvironmentVariableIsSet(name)) {
    if (had_) old_ = qgetenv(name);
  }
  // Restores the old value, or unsets the variable if it had none, so a test that points
  // XDG_CONFIG_HOME elsewhere leaves the environment as it found it.
  ~EnvGuard() {
    if (had_) {
      qputenv(name_, old_);
    } else {
      qunsetenv(name_);
    }
  }
  // Copying is deleted so exactly one destructor restores the variable.
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;

 private:
  // Points at the caller's string, which must outlive the guard; the string literal used here
  // does.
  const char* name_;
  bool had_;
  QByteArray old_;
};

// The per-user configuration folder set to folder while this lives.
struct ConfigHome {
  // The guard member is built before this body runs, so it records the previous XDG_CONFIG_HOME
  // before the body overwrites it. The folder itself need not exist yet.
  explicit ConfigHome(fs::path where) : folder(std::move(where)) {
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(folder.string()));
  }
  EnvGuard guard{"XDG_CONFIG_HOME"};
  fs::path folder;
};

}  // namespace

// Each slot makes its own TempDir, so files written by one test never reach another.
class SettingsTest : public QObject {
  Q_OBJECT

 private slots:
  void missingFileGivesEveryDefault() {
    test::TempDir dir;
    // A path with no file gives MainSettings filled with defaults: position 100,100, size
    // 1000×300, empty dir, subfolders searched, dark mode off, every width 120.
    const MainSettings s = LoadSettings(dir.path() / "quenda.ini", Cp932());
    QCOMPARE(s.x, 100);
    QCOMPARE(s.y, 100);
    QCOMPARE(s.w, 1000);
    QCOMPARE(s.h, 300);
    QVERIFY(s.dir.empty());
    QVERIFY(s.dirRecursive);
    QVERIFY(!s.darkMode);
    for (int width : s.columns) QCOMPARE(width, 120);
    QVERIFY(!fs::exists(dir.path() / "quenda.ini"));  // loading never writes
  }

  void everyValueSurvivesARoundTrip() {
    test::TempDir dir;
    const fs::path path = dir.path() / "quenda.ini";
    MainSettings saved;
    saved.x = -1280;  // a monitor left of the primary one
    saved.y = -3;
    saved.w = 1001;
    saved.h = 212;
    saved.dir = u" /home/\u97f3\u697d/spc set/ ";  // spaces at both ends, Japanese
    saved.dirRecursive = true;
    saved.darkMode = true;
    saved.previewWrites = true;
    // Widths 0, 10, 20 and so on differ column by column, so a shifted or swapped column shows up
    // in Describe, and width 0 must also survive the trip.
    for (int i = 0; i < kColumnCount; ++i) saved.columns[i] = 10 * i;
    saved.frameMargins = {1, 20, 1, 5};
    // Counts down from kColumnCount-1 to 0, giving the reversed order: a full permutation that
    // differs from the default, so a load that dropped it would be seen.
    for (int i = kColumnCount; i-- > 0;) saved.columnOrder.push_back(i);
    QVERIFY(SaveSettings(path, saved, Cp932()));
    QCOMPARE(Describe(LoadSettings(path, Cp932())), Describe(saved));
    // Nothing but quenda.ini is left in the folder, so the save leaves no extra file behind.
    QVERIFY(test::ListFolder(dir.path()) == std::vector<std::string>{"quenda.ini"});
  }

  void theFileIsUtf16WithMarkKeysInOrderAndBooleansAsDigits() {
    test::TempDir dir;
    const fs::path path = dir.path() / "quenda.ini";
    MainSettings s;
    s.dir = u"D:\\spc";
    s.dirRecursive = true;
    QVERIFY(SaveSettings(path, s, Cp932()));

    // The key order is fixed: X, Y, W, H, Dir, then the three booleans as 1 or 0, then the
    // columns, the frame and the order, each line ended by CRLF.
    std::u16string expected =
        u"[Main]\r\nX=100\r\nY=100\r\nW=1000\r\nH=300\r\nDir=D:\\spc\r\n"
        u"DirRecursive=1\r\nDarkMode=0\r\nPreviewWrites=0\r\n";
    for (int i = 0; i < kColumnCount; ++i) {
      expected += U16("Column" + std::to_string(i) + "=120\r\n");
    }
    expected += kLastKeys;
    // Compares the whole file byte for byte, mark included, so any change of encoding, line ending
    // or key order fails here.
    QVERIFY(test::ReadAll(path) == WithBom(expected));
  }

  void unreadableValuesTakeTheirDefaults() {
    test::TempDir dir;
    const fs::path path =
        dir.Write("quenda.ini", WithBom(u"[Main]\r\nX=abc\r\nY=\r\nW=12.5\r\nH=99999999999\r\n"
                                        u"DirRecursive=yes\r\nDarkMode=on\r\nColumn0=wide\r\n"
                                        u"Column1=-7\r\nColumn2= 55 \r\nColumn33=0x40\r\n"));
    // "abc", an empty value, "12.5" and a number too large for an int each fail to parse and keep
    // their defaults; "yes" and "on" are not integers either.
    const MainSettings s = LoadSettings(path, Cp932());
    QCOMPARE(s.x, 100);
    QCOMPARE(s.y, 100);
    QCOMPARE(s.w, 1000);
    QCOMPARE(s.h, 300);
    QVERIFY(s.dirRecursive);
    QVERIFY(!s.darkMode);
    QCOMPARE(s.columns[0], 120);
    QCOMPARE(s.columns[1], -7);  // an integer, even if no useful width
    // " 55 " reads as 55, so spaces around a number are allowed.
    QCOMPARE(s.columns[2], 55);
    // "0x40" is not taken as hexadecimal, so the width stays at 120.
    QCOMPARE(s.columns[33], 120);
  }

  void booleansAreTrueForAnyNonZeroInteger_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("expected");
    QTest::newRow("1") << "1" << true;
    QTest::newRow("0") << "0" << false;
    QTest::newRow("-1") << "-1" << true;
    QTest::newRow("2") << "2" << true;
    // For this row the expected column is ignored: the test compares each field with its default,
    // because a non-integer is not read at all.
    QTest::newRow("true is no integer: each takes its default") << "true" << false;
  }
  void booleansAreTrueForAnyNonZeroInteger() {
    QFETCH(QString, value);
    QFETCH(bool, expected);
    test::TempDir dir;
    const std::u16string v = value.toStdU16String();
    const fs::path path =
        dir.Write("quenda.ini", WithBom(u"[Main]\r\nDirRecursive=" + v + u"\r\nDarkMode=" + v +
                                        u"\r\nPreviewWrites=" + v + u"\r\n"));
    const MainSettings s = LoadSettings(path, Cp932());
    // Only the "true" row is no integer; every other row must give expected for all three
    // booleans.
    const bool integer = value != QStringLiteral("true");
    QCOMPARE(s.dirRecursive, integer ? expected : MainSettings{}.dirRecursive);
    QCOMPARE(s.darkMode, integer ? expected : MainSettings{}.darkMode);
    QCOMPARE(s.previewWrites, integer ? expected : MainSettings{}.previewWrites);
  }

  void aMissingSubfolderKeyMeansSubfoldersAreSearched() {
    test::TempDir dir;
    const fs::path path = dir.Write("quenda.ini", WithBom(u"[Main]\r\nDarkMode=1\r\n"));
    // A file without the DirRecursive key and no file at all both give a recursive search.
    QVERIFY(LoadSettings(path, Cp932()).dirRecursive);
    QVERIFY(LoadSettings(dir.path() / "none.ini", Cp932()).dirRecursive);
  }

  // The order must name every column once, or the columns keep their own
  // order; a frame is a few pixels, or none.
  void aColumnOrderOrFrameThatCannotBeIsIgnored_data() {
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("frame");
    QTest::addColumn<bool>("orderKept");
    QTest::addColumn<QString>("frameRead");
    QString all;
    // Builds "N-1,…,1,0" with commas only between items; section(',', 1) then drops the leading,
    // highest column. With three columns, "2,1,0" becomes "1,0".
    for (int c = kColumnCount; c-- > 0;) all += QString::number(c) + (c > 0 ? "," : "");
    QTest::newRow("both good") << all << "3" << true << "3,3,3,3,";
    QTest::newRow("a column missing") << all.section(',', 1) << "0" << false << "0,0,0,0,";
    // Appends 5, which the list already holds, so one column is named twice and the highest one
    // not at all.
    QTest::newRow("a column twice") << all.section(',', 1) + ",5"
                                    << "-1" << false << "0,0,0,0,";
    // The list lacks its highest column and ends in 34, which the test counts as past the last
    // column, so the order as a whole is rejected.
    QTest::newRow("a column past the last") << all.section(',', 1) + ",34"
                                            << "201" << false << "0,0,0,0,";
    QTest::newRow("not numbers") << "a,b"
                                 << "x" << false << "0,0,0,0,";
  }
  void aColumnOrderOrFrameThatCannotBeIsIgnored() {
    QFETCH(QString, order);
    QFETCH(QString, frame);
    QFETCH(bool, orderKept);
    QFETCH(QString, frameRead);
    test::TempDir dir;
    const std::u16string f = frame.toStdU16String();
    const fs::path path = dir.Write(
        "quenda.ini",
        WithBom(u"[Main]\r\nColumnOrder=" + order.toStdU16String() + u"\r\nFrameLeft=" + f +
                u"\r\nFrameTop=" + f + u"\r\nFrameRight=" + f + u"\r\nFrameBottom=" + f + u"\r\n"));
    const MainSettings s = LoadSettings(path, Cp932());
    // The order is taken whole, with kColumnCount entries, or dropped to empty; it is never partly
    // applied.
    QCOMPARE(s.columnOrder.size(), orderKept ? std::size_t{kColumnCount} : std::size_t{0});
    QString read;
    // Margins accepted here are 3 and 0. The rows show -1, 201 and "x" all read as 0.
    for (int m : s.frameMargins) read += QString::number(m) + QLatin1Char(',');
    QCOMPARE(read, frameRead);
  }

  void garbageFileGivesDefaultsAndIsLeftAlone() {
    test::TempDir dir;
    // Bytes that no decoder reads as text: loading gives pure defaults, and saving reports failure
    // without touching the file.
    const Bytes garbage{0x00, 0xD8, 0x5B, 0x00, 0x0A, 0x0D, 0xFF};
    const fs::path path = dir.Write("quenda.ini", garbage);
    QCOMPARE(Describe(LoadSettings(path, Cp932())), Describe(MainSettings{}));
    MainSettings s;
    s.x = 7;
    QVERIFY(!SaveSettings(path, s, Cp932()));
    QVERIFY(test::ReadAll(path) == garbage);
  }

  // A file beside the executable in each encoding people leave, or linked
  // to another text file: every line it holds survives a save, which writes
  // UTF-16LE with a mark; a file that is no text we can read is left as it
  // is and the settings go to the user's configuration folder.
  void eachSettingsFileIsKeptWholeOrLeftAlone() {
#if !defined(Q_OS_UNIX) || defined(Q_OS_MACOS)
    QSKIP("the per-user configuration folder follows XDG_CONFIG_HOME only on X11 desktops");
#endif
    // ; メモ / [Player] / Name=曲
    const std::u16string notes = u"; \u30e1\u30e2\r\n[Player]\r\nName=\u66f2\r\n";
    const std::u16string notesLf = u"; \u30e1\u30e2\n[Player]\n\nName=\u66f2";
    const struct {
      const char* label;
      Bytes bytes;
      bool link;  // beside the executable a link to another file holding bytes
      bool decodable;
      std::u16string before;  // what a save keeps of the file
    } cases[] = {
        {"UTF-16LE with mark", WithBom(notes), false, true, notes},
        {"UTF-8 with mark", ByteString("\xEF\xBB\xBF" + Utf16ToUtf8(notes)), false, true, notes},
        {"UTF-8 without mark, LF line ends", ByteString(Utf16ToUtf8(notesLf)), false, true,
         u"; \u30e1\u30e2\r\n[Player]\r\n\r\nName=\u66f2\r\n"},
        {"CP932", ByteString(Cp932().Encode(notes)), false, true, notes},
        {"a link to a UTF-8 text file", ByteString(Utf16ToUtf8(notes)), true, true, notes},
        {"undecodable", ByteString("[Player]\r\nName=\x81\x20\r\n"), false, false, {}},
        {"UTF-16 without its mark", ByteString(Utf16LeBytes(notes)), false, false, {}},
        {"a link to an undecodable file", ByteString("\x81\x20"), true, false, {}},
    };
    // Each case has its own TempDir and ConfigHome, destroyed when the iteration ends, so
    // XDG_CONFIG_HOME is restored before the next case.
    for (const auto& c : cases) {
      const QByteArray label(c.label);
      test::TempDir dir;
      const ConfigHome home(dir.path() / "config");
      const fs::path& config = home.folder;
      const fs::path beside = dir.path() / "bin" / "quenda.ini";
      fs::path file = beside;
      if (c.link) {
        // In a link case the bytes live in notes/readme.txt and bin/quenda.ini is a symlink to it;
        // a decodable save must write through the link into that file and keep the link.
        file = dir.Write("notes/readme.txt", c.bytes);
        fs::create_directory(dir.path() / "bin");
        fs::create_symlink(file, beside);
      } else {
        dir.Write("bin/quenda.ini", c.bytes);
      }

      // SettingsPath is given the program path without an extension and chooses between the file
      // beside it and the per-user folder.
      const fs::path path = SettingsPath(dir.path() / "bin" / "quenda", Cp932());
      MainSettings s;
      s.x = 7;
      QVERIFY2(SaveSettings(path, s, Cp932()), label);
      if (c.decodable) {
        QCOMPARE(Text(path), Text(beside));
        // The kept lines come back with CRLF endings, then a blank line, then a fresh Main section
        // with X=7, all as UTF-16LE with a mark; the LF case also gains a final line end.
        QVERIFY2(test::ReadAll(file) == WithBom(c.before + u"\r\n" + DefaultMainSection(7)), label);
        QVERIFY2(fs::is_symlink(beside) == c.link, label);
        QVERIFY2(!fs::exists(config / "quenda" / "quenda.ini"), label);
      } else {
        // When the file cannot be decoded, the settings go to config/quenda/quenda.ini, and the
        // file or link target beside the program keeps its bytes unchanged.
        QCOMPARE(Text(path), Text(config / "quenda" / "quenda.ini"));
        QVERIFY2(test::ReadAll(file) == c.bytes, label);
        QVERIFY2(test::ReadAll(path) == WithBom(DefaultMainSection(7)), label);
      }
      // Whichever path was chosen, reading it back gives the saved X.
      QCOMPARE(LoadSettings(path, Cp932()).x, 7);
    }
  }

  void savingKeepsOtherSectionsAndLines() {
    test::TempDir dir;
    const fs::path path = dir.Write("quenda.ini", WithBom(u"; kept\r\n[Player]\r\nVolume=80\r\n\r\n"
                                                          u"[main]\r\nx=5\r\nExtra=keep me\r\n\r\n"
                                                          u"[Tail]\r\nA=1\r\n"));
    MainSettings s;
    s.x = 6;
    // The existing "[main]" section and its "x" key are matched despite their case and keep their
    // spelling. x is updated in place, Extra stays, and missing keys follow it.
    QVERIFY(SaveSettings(path, s, Cp932()));

    std::u16string main =
        u"[main]\r\nx=6\r\nExtra=keep me\r\nY=100\r\nW=1000\r\nH=300\r\n"
        u"Dir=\r\nDirRecursive=1\r\nDarkMode=0\r\nPreviewWrites=0\r\n";
    for (int i = 0; i < kColumnCount; ++i) main += U16("Column" + std::to_string(i) + "=120\r\n");
    main += kLastKeys;
    const Bytes expected =
        WithBom(u"; kept\r\n[Player]\r\nVolume=80\r\n\r\n" + main + u"\r\n[Tail]\r\nA=1\r\n");
    QVERIFY(test::ReadAll(path) == expected);
  }

  void whatCannotBeReadOrWrittenIsLeftAlone() {
    test::TempDir dir;
    // Something at the path that is no file: saving must not replace it.
    fs::create_directory(dir.path() / "quenda.ini");
    fs::create_directory(dir.path() / "quenda.ini" / "inside");
    // Saving onto a directory fails and leaves the directory and its contents in place.
    QVERIFY(!SaveSettings(dir.path() / "quenda.ini", MainSettings{}, Cp932()));
    QVERIFY(fs::is_directory(dir.path() / "quenda.ini" / "inside"));
    // Loading from a directory gives the defaults.
    QCOMPARE(LoadSettings(dir.path() / "quenda.ini", Cp932()).w, 1000);

    // Saving does not create missing folders; it just fails.
    QVERIFY(!SaveSettings(dir.path() / "missing" / "quenda.ini", MainSettings{}, Cp932()));
    QVERIFY(!fs::exists(dir.path() / "missing"));
  }

  void settingsLiveBesideAWritableExecutable() {
    test::TempDir dir;
    fs::create_directory(dir.path() / "bin");
    const QString expected = Text(dir.path() / "bin" / "quenda.ini");
    // With or without ".exe", the settings file is the program's stem plus ".ini" in the program's
    // folder.
    QCOMPARE(Text(SettingsPath(dir.path() / "bin" / "quenda.exe", Cp932())), expected);
    QCOMPARE(Text(SettingsPath(dir.path() / "bin" / "quenda", Cp932())), expected);
    // The probe that found the folder writable is gone.
    QVERIFY(test::ListFolder(dir.path() / "bin").empty());
  }

  void otherwiseInTheUsersConfigFolder() {
#if !defined(Q_OS_UNIX) || defined(Q_OS_MACOS)
    QSKIP("the per-user configuration folder follows XDG_CONFIG_HOME only on X11 desktops");
#endif
    test::TempDir dir;
    const ConfigHome home(dir.path() / "config");
    const fs::path& config = home.folder;
    // A folder nothing can be created in, even by an administrator: it does
    // not exist.
    const fs::path path = SettingsPath(dir.path() / "gone" / "quenda", Cp932());
    // The program's folder does not exist, so the file goes under config/quenda, which
    // SettingsPath creates, while the missing folder stays uncreated.
    QCOMPARE(Text(path), Text(config / "quenda" / "quenda.ini"));
    QVERIFY(fs::is_directory(config / "quenda"));
    QVERIFY(!fs::exists(dir.path() / "gone"));

    MainSettings s;
    s.h = 444;
    QVERIFY(SaveSettings(path, s, Cp932()));
    QCOMPARE(LoadSettings(path, Cp932()).h, 444);
  }

  void anInstalledProgramKeepsItsFolderClean() {
#if !defined(Q_OS_UNIX) || defined(Q_OS_MACOS)
    QSKIP("the per-user configuration folder follows XDG_CONFIG_HOME only on X11 desktops");
#endif
    test::TempDir dir;
    const ConfigHome home(dir.path() / "config");
    const fs::path& config = home.folder;
    // bin/ writable, as an administrator finds /usr/bin, beside the
    // installation's documents.
    fs::create_directories(dir.path() / "usr" / "bin");
    dir.Write("usr/share/doc/quenda/README.TXT", "read me");
    const fs::path program = dir.path() / "usr" / "bin" / "quenda";
    // Even though usr/bin is writable, the share/doc/quenda folder beside it sends the settings to
    // the per-user folder, and no probe file is left in bin.
    QCOMPARE(Text(SettingsPath(program, Cp932())), Text(config / "quenda" / "quenda.ini"));
    QVERIFY(test::ListFolder(dir.path() / "usr" / "bin").empty());
    // A settings file put beside it on purpose is still used.
    dir.Write("usr/bin/quenda.ini", WithBom(DefaultMainSection(5)));
    // An existing quenda.ini beside the program takes precedence over the per-user folder.
    QCOMPARE(Text(SettingsPath(program, Cp932())), Text(dir.path() / "usr" / "bin" / "quenda.ini"));
  }
};

}  // namespace quenda

// Generates main, which creates the application object and runs each private slot in turn; the moc
// include supplies the meta-object, since the class is declared in this .cpp file.
QTEST_MAIN(quenda::SettingsTest)
#include "settings_test.moc"
