// The file types of the installed tree as a desktop resolves them: the
// installed database first, then the system's (the environment is set by
// the test's registration).
#include <QMimeDatabase>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>

#include "spc_image.h"

namespace quenda {

class MimeTypesTest : public QObject {
  Q_OBJECT

 private slots:
  void typeOfFile_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("type");

    const test::Bytes image = test::SpcImage().bytes;
    const QByteArray spc(reinterpret_cast<const char*>(image.data()),
                         static_cast<qsizetype>(image.size()));
    // Certificate bundles claim *.spc as well: the signature decides.
    QTest::newRow("SPC file") << "song.spc" << spc << "audio/x-spc";
    QTest::newRow("numbered SPC file, capitals") << "SONG.SP5" << spc << "audio/x-spc";
    QTest::newRow("SPC file without an extension") << "song" << spc << "audio/x-spc";
    // An old animation format used the extension too.
    QTest::newRow("SPL playlist") << "list.spl"
                                  << QByteArray(
                                         "\xFF\xFE"
                                         "a\0.\0s\0p\0c\0",
                                         12)
                                  << "audio/x-spc-playlist";
    // The playlists the desktop entry lists by the system's names.
    QTest::newRow("M3U playlist") << "list.m3u" << QByteArray("a.spc\n") << "audio/x-mpegurl";
    QTest::newRow("PLS playlist") << "list.pls" << QByteArray("[playlist]\nFile1=a.spc\n")
                                  << "audio/x-scpls";
  }
  void typeOfFile() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, type);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
    file.close();
    QCOMPARE(QMimeDatabase().mimeTypeForFile(file.fileName()).name(), type);
  }
};

}  // namespace quenda

QTEST_GUILESS_MAIN(quenda::MimeTypesTest)
#include "mime_types_test.moc"
