// Tests of the Qt implementations of the platform interfaces.

#include <QAbstractItemView>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <string>

#include "platform/qt/cursor_picture.h"
#include "platform/qt/qt_file_dialogs.h"
#include "platform/qt/qt_message_boxes.h"
#include "platform/qt/qt_settings_store.h"
#include "platform/qt/qt_text.h"

namespace brindlemoor {
namespace {

// main sets this to a private temporary folder before any test runs. ConfigFile is the ini path
// the store is expected to use under it.
QTemporaryDir* g_config_home = nullptr;

QString ConfigFile() { return g_config_home->path() + QStringLiteral("/Tarvelle/Brindlemoor.ini"); }

// Gives empty bytes when the file cannot be opened, so a missing file compares as empty.
QByteArray ReadAll(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

// A 16x16 cursor file: Qt writes the picture as an icon, and the header is
// turned into a cursor's with the hotspot in its directory entry.
QByteArray CursorFileBytes(int hotspot_x, int hotspot_y) {
  QImage image(16, 16, QImage::Format_ARGB32);
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "ico");
  // Byte 2 is the low byte of the type field; 2 marks a cursor, which LoadCursorPicture checks
  // before it reads the hotspot.
  bytes[2] = 2;  // type: cursor
  // The high bytes are zeroed, so the hotspot must fit in one byte; offsets 10 and 12 are read
  // back as little-endian x and y.
  bytes[10] = static_cast<char>(hotspot_x);
  bytes[11] = 0;
  bytes[12] = static_cast<char>(hotspot_y);
  bytes[13] = 0;
  return bytes;
}

}  // namespace

class PlatformQtTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs before each test slot, so every test starts without saved settings.
  void init() { QFile::remove(ConfigFile()); }

  void settingsLiveInTheUsersIniFileUnderTheGroup() {
    QtSettingsStore store;
    QCOMPARE(store.FileName(), ConfigFile());
    store.SaveSetting("Option1", "True");
    // Written at once, in the group "Brindlemoor".
    QCOMPARE(ReadAll(ConfigFile()), QByteArray("[Brindlemoor]\nOption1=True\n"));
  }

  // The last row holds each byte value from 1 to 255, including bytes that are not valid UTF-8, so
  // the store must keep raw bytes exactly.
  void settingsRoundTrip_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("plain") << QByteArray("/home/user/out/");
    QTest::newRow("empty") << QByteArray("");
    QTest::newRow("unicode") << QByteArray("/home/user/D\xC3\xBCsseldorf/\xE6\x97\xA5\xE6\x9C\xAC/");
    QTest::newRow("blanks and equals") << QByteArray(" a = b ; c ");
    QByteArray every_byte;
    for (int code = 1; code <= 255; ++code) every_byte += static_cast<char>(code);
    QTest::newRow("codes 1-255, not UTF-8") << every_byte;
  }
  void settingsRoundTrip() {
    QFETCH(QByteArray, value);
    {
      // The writer lives in its own block, so it is destroyed before the reader is built and reads
      // the file.
      QtSettingsStore writer;
      writer.SaveSetting("Text1", value.toStdString());
    }
    // Another store (as a later start would) reads exactly the same bytes.
    QtSettingsStore reader;
    QCOMPARE(QByteArray::fromStdString(reader.GetSetting("Text1", "default")), value);
  }

  // A saved empty value must not be confused with a missing key: the first read gets the default,
  // the second gets "".
  void missingKeyGivesTheDefaultButEmptyIsKept() {
    QtSettingsStore store;
    QCOMPARE(store.GetSetting("Text1", "/home/user/Desktop/"), std::string("/home/user/Desktop/"));
    store.SaveSetting("Text1", "");
    QCOMPARE(store.GetSetting("Text1", "/home/user/Desktop/"), std::string());
  }

  // Both stores point at the same file. first reads, second writes, and first's next read must
  // show the new value.
  void readsSeeWritesOfAnotherRunningCopy() {
    QtSettingsStore first;
    QtSettingsStore second;
    QCOMPARE(first.GetSetting("LastFolderDot", ""), std::string());
    second.SaveSetting("LastFolderDot", "/srv/data");
    QCOMPARE(first.GetSetting("LastFolderDot", ""), std::string("/srv/data"));
  }

  // A regular file stands where the ini's folder should be, so the write fails, and the reason
  // expected is the ENOTDIR text.
  void failedWriteThrowsWithFileAndReason() {
    QTemporaryDir dir;
    QFile blocker(dir.path() + QStringLiteral("/not-a-folder"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString ini = dir.path() + QStringLiteral("/not-a-folder/Brindlemoor.ini");
    QtSettingsStore store(ini);
    try {
      store.SaveSetting("Option1", "True");
      QFAIL("no error raised");
    } catch (const SettingsWriteError& e) {
      QCOMPARE(QString::fromUtf8(e.what()),
               QStringLiteral("Cannot save the setting \"Option1\" to ") + ini +
                   QStringLiteral(": Not a directory"));
    }
  }

  void cursorPictureTakesTheHotspotFromTheFile() {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/HAND-M.CUR");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(CursorFileBytes(5, 3));
    file.close();
    QCursor cursor;
    std::string err;
    QVERIFY2(LoadCursorPicture(ToStdString(path), &cursor, &err), err.c_str());
    QCOMPARE(cursor.shape(), Qt::BitmapCursor);
    QCOMPARE(cursor.hotSpot(), QPoint(5, 3));
    QCOMPARE(cursor.pixmap().size(), QSize(16, 16));
  }

  void cursorPictureFailures() {
    QTemporaryDir dir;
    const std::string missing = ToStdString(dir.path()) + "/drag.ico";
    QCursor cursor;
    std::string err;
    // The file is missing, so opening it sets ENOENT, whose text ends the message.
    QVERIFY(!LoadCursorPicture(missing, &cursor, &err));
    QCOMPARE(err, "Cannot read the cursor file " + missing + ": No such file or directory");

    const QString junk = dir.path() + QStringLiteral("/HAND-M.CUR");
    QFile file(junk);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    // Only the prefix is compared, because the reason after it comes from Qt's image reader.
    QVERIFY(!LoadCursorPicture(ToStdString(junk), &cursor, &err));
    QVERIFY2(err.rfind("Cannot load the cursor file " + ToStdString(junk) + ": ", 0) == 0,
             err.c_str());
  }

  void boxTextLineBreaks() {
    // The report's "\r\n" and each lone "\r" each become one "\n".
    QCOMPARE(BoxDisplayText("Disk full\r\nin X at line 100\r\rPlease email"),
             QStringLiteral("Disk full\nin X at line 100\n\nPlease email"));
  }

  // The folder dialog shows the caller's prompt as a line above the folder
  // view, opens at the start folder, lists folders only, and gives the
  // chosen folder without a trailing separator. Shown without waiting on it.
  void folderDialogPutsThePromptAboveTheFolders() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("chosen")));
    QFile file(dir.path() + QStringLiteral("/a.json"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const std::unique_ptr<QFileDialog> dialog =
        NewFolderDialog(nullptr, QStringLiteral("Please select folder:"), dir.path());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Select Folder"));
    QCOMPARE(dialog->fileMode(), QFileDialog::Directory);
    QVERIFY(dialog->testOption(QFileDialog::ShowDirsOnly));
    QCOMPARE(dialog->directory().absolutePath(), dir.path());

    dialog->show();
    auto* prompt = dialog->findChild<QLabel*>(QStringLiteral("prompt"));
    QVERIFY(prompt != nullptr);
    QCOMPARE(prompt->text(), QStringLiteral("Please select folder:"));
    QVERIFY(prompt->isVisible());
    // The dialog's folder view: its list or its detail view, as it opens.
    QAbstractItemView* folders = nullptr;
    for (const QString& name : {QStringLiteral("listView"), QStringLiteral("treeView")}) {
      auto* view = dialog->findChild<QAbstractItemView*>(name);
      if (view != nullptr && view->isVisible()) folders = view;
    }
    QVERIFY(folders != nullptr);
    const QRect prompt_box(prompt->mapTo(dialog.get(), QPoint(0, 0)), prompt->size());
    const QRect view_box(folders->mapTo(dialog.get(), QPoint(0, 0)), folders->size());
    // The prompt must end above the folder view and start at most 10 pixels right of its left
    // edge, while reaching past that edge.
    QVERIFY(prompt_box.bottom() < view_box.top());
    QVERIFY(prompt_box.left() <= view_box.left() + 10 && prompt_box.right() > view_box.left());
    // Folders only: the JSON file beside the folder is not offered.
    QTRY_COMPARE(folders->model()->rowCount(folders->rootIndex()), 1);

    // The user picks the subfolder and presses "Choose".
    folders->setCurrentIndex(folders->model()->index(0, 0, folders->rootIndex()));
    static_cast<QDialog*>(dialog.get())->accept();
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QCOMPARE(ToQString(ChosenFolder(*dialog)), dir.path() + QStringLiteral("/chosen"));
  }

  void folderWithoutTrailingSeparator_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << QStringLiteral("/home/user") << QStringLiteral("/home/user");
    QTest::newRow("trailing") << QStringLiteral("/home/user/") << QStringLiteral("/home/user");
    // The root keeps its only separator, since removing it would leave an empty path.
    QTest::newRow("root") << QStringLiteral("/") << QStringLiteral("/");
  }
  void folderWithoutTrailingSeparator() {
    QFETCH(QString, folder);
    QFETCH(QString, expected);
    QCOMPARE(ToQString(WithoutTrailingSeparator(ToStdString(folder))), expected);
  }
};

}  // namespace brindlemoor

int main(int argc, char** argv) {
  // Settings and runtime files go to a private folder, never the user's.
  QTemporaryDir config_home;
  // config_home lives until main returns, which covers every test run inside qExec.
  brindlemoor::g_config_home = &config_home;
  // The offscreen platform lets the dialog tests show widgets without a display, and it must be
  // set before the QApplication is created.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // XDG_CONFIG_HOME points settings into the temporary folder, which is where ConfigFile expects
  // the ini; XDG_RUNTIME_DIR is redirected there too.
  qputenv("XDG_CONFIG_HOME", config_home.path().toUtf8());
  qputenv("XDG_RUNTIME_DIR", config_home.path().toUtf8());
  QApplication app(argc, argv);
  brindlemoor::PlatformQtTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "platform_qt_test.moc"
