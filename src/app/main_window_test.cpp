// Tests of the real window, offscreen, with message boxes, dialogs and the
// settings store answered by fakes.

#include "app/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/file_list_widget.h"
#include "app/startup_values.h"
#include "filelist/add_commands.h"
#include "platform/qt/qt_settings_store.h"
#include "platform/qt/qt_text.h"
#include "platform/testing/fakes.h"
#include "platform/testing/no_free_file_descriptors.h"
#include "samples/sample_files.h"

namespace brindlemoor {
namespace {

using testing::FakeFileDialogs;
using testing::FakeFolderOpener;
using testing::FakeMessageBoxes;
using testing::InMemorySettings;
using testing::TempFolder;
using testing::NoFreeFileDescriptors;

// Each error report these tests expect ends with this address, taken from the build's macro, so
// the expected texts follow whatever the build defines.
const std::string kEmail = BRINDLEMOOR_SUPPORT_EMAIL;
// Set by main before any test runs. startupWithNothingStored points HOME here when it needs a home
// folder that has a Desktop folder in it.
QString g_home;  // the test's home folder, with a Desktop folder in it

// The in-memory store, also recording the order of writes; reading the key
// `unreadable` fails, as a store that cannot be read would.
class RecordingSettings : public InMemorySettings {
 public:
  // Only the key equal to `unreadable` throws; every other key is answered by the in-memory base,
  // so one test can make a single read fail and leave the rest of start-up or a handler working.
  std::string GetSetting(const std::string& key, const std::string& fallback) override {
    if (key == unreadable) throw std::runtime_error("Cannot read the setting \"" + key + "\"");
    return InMemorySettings::GetSetting(key, fallback);
  }
  // The base store takes the value before the pair is recorded. If the base call throws, the pair
  // is never appended, so `writes` lists only the writes the store accepted.
  void SaveSetting(const std::string& key, const std::string& value) override {
    InMemorySettings::SaveSetting(key, value);
    writes.emplace_back(key, value);
  }
  // Key and value pairs in call order. Load moves the start-up part into startup_writes and leaves
  // this empty, so a test's comparisons see only the writes made after start-up.
  std::vector<std::pair<std::string, std::string>> writes;
  // The key whose read is made to fail; errorReportsOfTheCommands sets it to "Snapshot".
  std::string unreadable;
};

// Builds the text of an "Application Error" box: the description, CR LF, the form, procedure and
// statement, then CR CR and the request to email a screenshot. For example, Report("Cannot write
// the setting \"Text1\"", "Text1_Change", 100) gives the box of a failed write while typing.
// Statement 100 is where a handler without its own trap reports.
std::string Report(const std::string& description, const std::string& procedure, int line) {
  return description + "\r\nin Brindlemoor2021/08/31.Form1." + procedure + " at line " +
         std::to_string(line) + "\r\rPlease email screenshot of this message to " + kEmail;
}

// Binary mode keeps the CR LF line ends of the written YAML in the comparison. If the file cannot
// be opened, the iterators yield nothing and the result is an empty string.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Delivers the event through sendEvent, so the window's event filter and the list's handlers have
// run before this returns. `button` is the button that changed and `buttons` the ones held; with
// both left at NoButton the event is a plain move.
void SendMouse(QWidget* widget, QEvent::Type type, QPoint position,
               Qt::MouseButton button = Qt::NoButton, Qt::MouseButtons buttons = Qt::NoButton) {
  QMouseEvent event(type, QPointF(position), QPointF(widget->mapToGlobal(position)), button,
                    buttons, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

// A move with no button held, at the widget's centre. This is the event that drives the window's
// mouse-move pointer feedback.
void MoveOver(QWidget* widget) { SendMouse(widget, QEvent::MouseMove, widget->rect().center()); }

// One window with its fakes; settings may be filled before Load().
struct Rig {
  // "Snapshot" is present, so start-up finds the sample record and does not build it. Tests that
  // want the record built clear the values first.
  Rig() { settings.values["Snapshot"] = "recorded"; }

  // Results go beside their sources (the settings of the two options).
  void SaveBesideSources() {
    // Option1 off and Option2 on: the run writes each result beside its source, which is where
    // these tests look for the .yml files.
    settings.values["Option1"] = "False";
    settings.values["Option2"] = "True";
  }

  // The order of steps matters. The services are built from the fakes, FormLoad runs, then the
  // window is shown, and only then are the writes taken. Settings placed in the Rig before this
  // call are therefore the ones start-up reads.
  MainWindow& Load() {
    WindowServices services{boxes, dialogs, settings, folders, program_folder.path()};
    // The window calls this while it works, both during a run and during an Add All scan. After
    // the real event processing it calls on_process_events, which lets a test act in the middle of
    // either. With hold_events set, nothing is processed and the hook is skipped as well.
    services.process_events = [this] {
      if (hold_events) return;
      QCoreApplication::processEvents();
      if (on_process_events) on_process_events();
    };
    // With the recording pause, a run never waits: every requested length is appended to `pauses`
    // and control returns at once.
    if (!real_pause) services.pause = [this](double seconds) { pauses.push_back(seconds); };
    window = std::make_unique<MainWindow>(services);
    window->FormLoad();
    window->show();
    // std::exchange returns the start-up writes and leaves `writes` empty in a single step.
    startup_writes = std::exchange(settings.writes, {});
    return *window;
  }

  // Looks a control up by object name. A missing control stops the whole test program with qFatal
  // rather than failing one comparison, because no later step could run without it.
  template <typename T>
  T* Find(const char* name) const {
    T* found = window->findChild<T*>(QLatin1String(name));
    if (found == nullptr) qFatal("no control %s", name);
    return found;
  }
  FileListWidget* List() const { return Find<FileListWidget>("ListView1"); }
  // The text of column 0 of each top-level row, top to bottom. This is the order the run reads its
  // sources in.
  QStringList Rows() const {
    QStringList rows;
    for (int i = 0; i < List()->topLevelItemCount(); ++i) rows << List()->topLevelItem(i)->text(0);
    return rows;
  }
  // Adds rows straight through the list's AddItem, with no dialog, no add command and no check
  // that the files exist.
  void AddRows(const QStringList& rows) {
    for (const QString& row : rows) List()->AddItem(ToStdString(row));
  }
  // Viewport coordinates, which is where the list's mouse events are sent in these tests.
  QPoint RowCentre(int row) const {
    return List()->visualItemRect(List()->topLevelItem(row)).center();
  }
  // Makes the row current; the Delete key then acts on that row, as removingRows shows.
  void SelectRow(int row) { List()->setCurrentItem(List()->topLevelItem(row)); }

  FakeMessageBoxes boxes;
  FakeFileDialogs dialogs;
  RecordingSettings settings;
  FakeFolderOpener folders;
  // A temporary folder that serves as the program folder. The skin, the cursor files and "Samples"
  // are created in it before Load when a test needs them.
  TempFolder program_folder;
  // Set before Load; Load reads it when it builds the services.
  bool real_pause = false;  // the window's own half-second pause instead of a record
  // While true, the window's event processing lets nothing through (painting
  // would start a thread, which needs file descriptors).
  bool hold_events = false;
  // One entry per source that the run paused before, in seconds; convertingFromStartToDone expects
  // 0.5 for each of its two files.
  std::vector<double> pauses;
  // Runs after each processing of events, and stays silent while hold_events is set.
  std::function<void()> on_process_events;
  std::vector<std::pair<std::string, std::string>> startup_writes;
  // Owned by the Rig, so the window is destroyed with it at the end of each test.
  std::unique_ptr<MainWindow> window;
};

}  // namespace

// Each private slot is a test that QTest::qExec runs in declaration order. A slot ending in _data
// supplies the rows for the slot of the same name without the suffix, which then runs once per
// row.
class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // ---- Layout ----

  // Positions in pixels: the layout's twips at 15 to a pixel, rounded.
  void layout_data() {
    // One row per control: its object name, its parent's object name, its geometry in the parent's
    // pixels and the text it shows.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("container");
    QTest::addColumn<QRect>("pixels");
    QTest::addColumn<QString>("text");
    // The row tag and the expected object name come from the same string.
    auto row = [](const char* name, const char* container, QRect pixels, const char* text) {
      QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(container) << pixels
                          << QString::fromLatin1(text);
    };
    // A window's pixels come from twips through Twips((t * 2 + 15) / 30), which rounds t / 15. For
    // example, 120 twips gives (240 + 15) / 30 = 8.
    row("PushButton2", "Form1", {8, 8, 520, 27}, "Help");
    row("ListView1", "Form1", {8, 42, 520, 169}, "");
    row("PushButton8", "Form1", {8, 217, 256, 27}, "Add JSON File(s)");
    row("PushButton9", "Form1", {272, 217, 256, 27}, "Add All JSON File(s) In Folder");
    row("PushButton4", "Form1", {8, 251, 256, 27}, "Clear List");
    row("PushButton5", "Form1", {272, 251, 256, 27}, "Load Sample/Example Files");
    row("Frame1", "Form1", {8, 281, 520, 121}, "Save Option");
    // Geometry is relative to the parent widget, so Option1 at (16, 20) lies inside Frame1 and
    // Text1 lies inside Frame2.
    row("Option1", "Frame1", {16, 20, 241, 17}, "Save results to this folder:");
    row("Frame2", "Frame1", {32, 34, 456, 54}, "");
    row("Text1", "Frame2", {16, 20, 378, 23}, "");
    row("PushButton1", "Frame2", {400, 20, 40, 23}, "...");
    row("Option2", "Frame1", {16, 94, 241, 17}, "Save results in folder of original file");
    row("Check1", "Frame1", {272, 94, 241, 17}, "Exact conversion (standard YAML)");
    row("PushButton7", "Form1", {8, 411, 520, 27}, "Start Converting");
    row("ProgressBar1", "Form1", {8, 447, 520, 27}, "Progress Bar");
  }
  // For each row the test finds the control, checks its parent and geometry, then the text it
  // shows and its font.
  void layout() {
    QFETCH(QString, name);
    QFETCH(QString, container);
    QFETCH(QRect, pixels);
    QFETCH(QString, text);
    Rig rig;
    rig.Load();
    auto* control = rig.window->findChild<QWidget*>(name);
    QVERIFY(control != nullptr);
    QCOMPARE(control->parentWidget()->objectName(), container);
    QCOMPARE(control->geometry(), pixels);
    QString shown;
    // Option and check boxes are QAbstractButton too, so their captions are compared here. The
    // list, Frame2 and Text1 match none of the casts, so only an empty text matches for them, and
    // Text1's content is not checked.
    if (auto* button = qobject_cast<QAbstractButton*>(control)) shown = button->text();
    if (auto* frame = qobject_cast<QGroupBox*>(control)) shown = frame->title();
    // At rest the bar shows the caption "Progress Bar" rather than a percentage.
    if (auto* bar = qobject_cast<QProgressBar*>(control)) shown = bar->text();
    QCOMPARE(shown, text);
    // Only push buttons use 11.25 points; every other control uses 9. All of them are bold Arial.
    const double points = qobject_cast<QPushButton*>(control) ? 11.25 : 9;
    QCOMPARE(control->font().pointSizeF(), points);
    QVERIFY(control->font().bold());
    QCOMPARE(control->font().family(), QStringLiteral("Arial"));
  }

  // The window has a fixed size: its size, minimum size and maximum size are the same 536 by 481.
  // Without a skin it has a white background, fills it itself and carries no style sheet.
  void windowFacts() {
    Rig rig;
    MainWindow& window = rig.Load();
    QCOMPARE(window.objectName(), QStringLiteral("Form1"));
    QCOMPARE(window.size(), QSize(536, 481));
    QCOMPARE(window.minimumSize(), QSize(536, 481));
    QCOMPARE(window.maximumSize(), QSize(536, 481));
    QCOMPARE(window.windowTitle(), QStringLiteral("Brindlemoor"));
    QCOMPARE(window.ApplicationTitle(), std::string("Brindlemoor"));
    QCOMPARE(window.palette().color(QPalette::Window), QColor(Qt::white));
    QVERIFY(window.autoFillBackground());
    QVERIFY(window.styleSheet().isEmpty());
    // The program's icon, in every size it is drawn in.
    QCOMPARE(window.windowIcon().availableSizes(),
             QList<QSize>({QSize(32, 32), QSize(48, 48), QSize(128, 128), QSize(256, 256)}));
  }

  // After Load the list has the focus. The loop walks the focus chain once, all the way round back
  // to the list.
  void tabOrderStartsAtTheList() {
    Rig rig;
    MainWindow& window = rig.Load();
    QCOMPARE(window.focusWidget(), rig.List());
    QStringList order;
    QWidget* widget = rig.List();
    do {
      // Keeps only the widgets that take Tab focus and lie inside the window. The resulting order
      // is not the layout order: Help comes after Start Converting, and Option2 comes before
      // Option1.
      if ((widget->focusPolicy() & Qt::TabFocus) && window.isAncestorOf(widget)) {
        order << widget->objectName();
      }
      // nextInFocusChain wraps around, so the loop ends when it returns to the list.
      widget = widget->nextInFocusChain();
    } while (widget != rig.List());
    QCOMPARE(order, QStringList({QStringLiteral("ListView1"), QStringLiteral("PushButton8"),
                                 QStringLiteral("PushButton9"), QStringLiteral("PushButton4"),
                                 QStringLiteral("PushButton5"), QStringLiteral("PushButton7"),
                                 QStringLiteral("PushButton2"), QStringLiteral("Option2"),
                                 QStringLiteral("Check1"), QStringLiteral("Option1"),
                                 QStringLiteral("Text1"), QStringLiteral("PushButton1")}));
  }

  // One column, headed "JSON File(s)" and 467 pixels wide, with no tree decoration and at most one
  // row selected at a time.
  void listColumnAndLook() {
    Rig rig;
    rig.Load();
    FileListWidget* list = rig.List();
    QCOMPARE(list->columnCount(), 1);
    QCOMPARE(list->headerItem()->text(0), QStringLiteral("JSON File(s)"));
    QCOMPARE(list->columnWidth(0), 467);
    QVERIFY(!list->rootIsDecorated());
    QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(list->toolTip(),
             QStringLiteral("Drag and drop files here. Double-click item to remove it. Move | "
                            "line to right and out of window to reveal full names."));
  }

  // ---- Start-up ----

  // The folder box starts at the desktop folder, or at the home folder when
  // the user has no desktop folder.
  void startupWithNothingStored_data() {
    // The two rows run the same start-up with HOME pointing either at the prepared home, which has
    // a Desktop folder, or at a fresh folder without one.
    QTest::addColumn<bool>("has_desktop");
    QTest::newRow("desktop folder") << true;
    QTest::newRow("no desktop folder") << false;
  }
  // The expected folder text always ends in "/": home + "/Desktop/" when a Desktop folder exists,
  // and home + "/" otherwise.
  void startupWithNothingStored() {
    QFETCH(bool, has_desktop);
    QTemporaryDir bare_home;  // a home folder without "Desktop"
    const QByteArray home = has_desktop ? g_home.toUtf8() : bare_home.path().toUtf8();
    const QByteArray saved_home = qgetenv("HOME");
    // HOME is read during Load only, and is put back right afterwards so that later tests see the
    // private home again.
    qputenv("HOME", home);
    Rig rig;
    // This also removes "Snapshot", so start-up writes the sample record; with no Samples folder,
    // that record is "".
    rig.settings.values.clear();
    rig.Load();
    qputenv("HOME", saved_home);
    const std::string expected = home.toStdString() + (has_desktop ? "/Desktop/" : "/");
    QCOMPARE(rig.Find<QLineEdit>("Text1")->text(), ToQString(expected));
    QVERIFY(rig.Find<QRadioButton>("Option1")->isChecked());
    QVERIFY(!rig.Find<QRadioButton>("Option2")->isChecked());
    QVERIFY(rig.Find<QGroupBox>("Frame2")->isEnabled());
    QVERIFY(!rig.Find<QCheckBox>("Check1")->isChecked());
    // The sample record (no Samples folder: "") and the restored folder text.
    using Write = std::pair<std::string, std::string>;
    // The order is part of the check: the sample record is written first, then the restored folder
    // text.
    QCOMPARE(rig.startup_writes, (std::vector<Write>{{"Snapshot", ""}, {"Text1", expected}}));
    QVERIFY(rig.boxes.shown.empty());
  }

  // Each row gives the stored Option1 and Option2 texts and the states expected after start-up.
  // Words match in any letter case, and "-1" counts as true. "False" in both leaves both options
  // unchecked.
  void startupFromStoredSettings_data() {
    QTest::addColumn<QString>("option1");
    QTest::addColumn<QString>("option2");
    QTest::addColumn<bool>("expect_option1");
    QTest::addColumn<bool>("expect_option2");
    QTest::newRow("words, second option") << "False"
                                          << "True" << false << true;
    QTest::newRow("words, first option") << "True"
                                         << "False" << true << false;
    QTest::newRow("numbers") << "0"
                             << "-1" << false << true;
    QTest::newRow("any letter case") << "FALSE"
                                     << "true" << false << true;
    QTest::newRow("neither") << "False"
                             << "False" << false << false;
  }
  // A stored "" in Text1 is kept as it is rather than replaced by the desktop folder.
  // "ExactConversion" True ticks Check1, and a start-up that finds every key stored writes
  // nothing.
  void startupFromStoredSettings() {
    QFETCH(QString, option1);
    QFETCH(QString, option2);
    QFETCH(bool, expect_option1);
    QFETCH(bool, expect_option2);
    Rig rig;
    rig.settings.values["Option1"] = ToStdString(option1);
    rig.settings.values["Option2"] = ToStdString(option2);
    rig.settings.values["Text1"] = "";
    rig.settings.values["ExactConversion"] = "True";
    rig.Load();
    QCOMPARE(rig.Find<QRadioButton>("Option1")->isChecked(), expect_option1);
    QCOMPARE(rig.Find<QRadioButton>("Option2")->isChecked(), expect_option2);
    // Frame2 is enabled exactly when Option1 is checked.
    QCOMPARE(rig.Find<QGroupBox>("Frame2")->isEnabled(), expect_option1);
    // An emptied folder box stays empty; nothing is written at start-up.
    QCOMPARE(rig.Find<QLineEdit>("Text1")->text(), QString());
    QVERIFY(rig.Find<QCheckBox>("Check1")->isChecked());
    QVERIFY(rig.startup_writes.empty());
    QVERIFY(rig.boxes.shown.empty());
  }

  // "maybe" parses as no boolean. It gives one report at Form_Load statement 116, and start-up
  // then goes on to its next step.
  void startupReportsAStoredValueThatIsNoBoolean() {
    Rig rig;
    rig.settings.values["Option1"] = "maybe";
    rig.settings.values["Option2"] = "True";
    rig.Load();
    // Exactly one box, so no later start-up step reported anything.
    QCOMPARE(rig.boxes.shown.size(), std::size_t{1});
    const FakeMessageBoxes::Box& box = rig.boxes.shown[0];
    QCOMPARE(box.text, Report("The setting \"Option1\" holds \"maybe\", which is neither True, "
                              "False nor a number",
                              "Form_Load", 116));
    QCOMPARE(box.caption, std::string("Application Error"));
    QCOMPARE(box.icon, BoxIcon::Exclamation);
    QCOMPARE(box.buttons, BoxButtons::Ok);
    // Start-up went on: Option2 was restored and Frame2 follows it.
    QVERIFY(rig.Find<QRadioButton>("Option2")->isChecked());
    QVERIFY(!rig.Find<QGroupBox>("Frame2")->isEnabled());
  }

  // Writes a skin and builds a real picture file in memory with Qt's "ico" writer. The same bytes,
  // patched, become both the hand cursor file and drag.ico.
  void startupSkinAndHandPointerFiles() {
    Rig rig;
    rig.program_folder.MakeFile("x/o.cjs", "QPushButton { color: navy; }");
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(Qt::blue);
    QByteArray cursor_bytes;
    QBuffer buffer(&cursor_bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "ico");
    // Byte 2 is the type word of the icon file header (1 for an icon, 2 for a cursor). Bytes 10
    // and 12 lie in the first directory entry, where a cursor file keeps the hotspot's x and y.
    cursor_bytes[2] = 2;  // a cursor file
    cursor_bytes[10] = 4;
    cursor_bytes[12] = 6;  // hotspot (4, 6)
    rig.program_folder.MakeFile("HAND-M.CUR", cursor_bytes.toStdString());
    cursor_bytes[2] = 1;  // the same picture as an icon file
    rig.program_folder.MakeFile("drag.ico", cursor_bytes.toStdString());
    MainWindow& window = rig.Load();
    QVERIFY(rig.boxes.shown.empty());
    QCOMPARE(window.styleSheet(), QStringLiteral("QPushButton { color: navy; }"));
    // With a skin loaded, the window is no longer plain white. The test checks only that the
    // colour changed, not which colour it became.
    QVERIFY(window.palette().color(QPalette::Window) != QColor(Qt::white));
    MoveOver(rig.Find<QPushButton>("PushButton7"));
    // The state is Hand and the widget shows the loaded bitmap. Its hotspot, (4, 6), is the one
    // patched into the file above.
    QCOMPARE(window.CurrentPointer(), Pointer::Hand);
    const QCursor shown = rig.Find<QPushButton>("PushButton7")->cursor();
    QCOMPARE(shown.shape(), Qt::BitmapCursor);
    QCOMPARE(shown.hotSpot(), QPoint(4, 6));
    // drag.ico is the pointer over the list while a row is pressed.
    rig.AddRows({QStringLiteral("A")});
    QWidget* viewport = rig.List()->viewport();
    MoveOver(viewport);
    // The press sends no move, so the cursor checked below is set by the press itself.
    SendMouse(viewport, QEvent::MouseButtonPress, rig.RowCentre(0), Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(viewport->cursor().shape(), Qt::BitmapCursor);
    // drag.ico comes through at the picture's own 16 by 16 size.
    QCOMPARE(viewport->cursor().pixmap().size(), QSize(16, 16));
  }

  // A skin that cannot be read and a cursor file that is no picture are
  // reported, and the window opens in its plain look with the arrow.
  // (Reading /proc/self/mem from its start fails, for root too.)
  void startupReportsUnreadableOptionalFiles() {
    // Both files are found, so both reads are attempted and both are reported. Each report comes
    // from its own start-up statement, and start-up continues after each.
    Rig rig;
    rig.program_folder.MakeFolder("x");
    // The link resolves to a file, so it counts as a skin and a read is attempted. A folder under
    // the same name is skipped in silence, as startupIgnoresASkinFolder shows.
    std::filesystem::create_symlink("/proc/self/mem", rig.program_folder / "x/o.cjs");
    rig.program_folder.MakeFile("HAND-M.CUR", "not a picture");
    MainWindow& window = rig.Load();
    QCOMPARE(rig.boxes.shown.size(), std::size_t{2});
    QCOMPARE(rig.boxes.shown[0].text,
             Report("Cannot read the skin file " + rig.program_folder.path() +
                        "/x/o.cjs: Input/output error",
                    "Form_Load", 100));
    // Only the location part of the cursor report is pinned, statement 108 of Form_Load; the
    // description text is left to the picture loader.
    QVERIFY(QString::fromStdString(rig.boxes.shown[1].text)
                .contains(QStringLiteral(
                    "\r\nin Brindlemoor2021/08/31.Form1.Form_Load at line 108\r\r")));
    QCOMPARE(window.palette().color(QPalette::Window), QColor(Qt::white));
    QVERIFY(window.styleSheet().isEmpty());
    MoveOver(rig.Find<QPushButton>("PushButton2"));
    // The state still turns to Hand, but with no cursor file loaded the widget keeps the arrow
    // shape.
    QCOMPARE(window.CurrentPointer(), Pointer::Hand);
    QCOMPARE(rig.Find<QPushButton>("PushButton2")->cursor().shape(), Qt::ArrowCursor);
  }

  // Only a file is a skin: a folder named "x/o.cjs" is passed over in
  // silence, as a missing skin is.
  void startupIgnoresASkinFolder() {
    // The folder exists, yet no report is shown and the window keeps its plain look.
    Rig rig;
    rig.program_folder.MakeFolder("x/o.cjs");
    MainWindow& window = rig.Load();
    QVERIFY(rig.boxes.shown.empty());
    QCOMPARE(window.palette().color(QPalette::Window), QColor(Qt::white));
    QVERIFY(window.styleSheet().isEmpty());
  }

  // The column gives 1 for true, 0 for false and -1 for no value. Any nonzero number is true,
  // including 0.5 and -1, and blanks around the text are allowed. The empty text, a word such as
  // "yes" and "1x" all give no value.
  void startupValues_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");  // -1: not a boolean
    QTest::newRow("True") << "True" << 1;
    QTest::newRow("false") << "false" << 0;
    QTest::newRow("one") << "1" << 1;
    QTest::newRow("minus one") << "-1" << 1;
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("fraction") << "0.5" << 1;
    QTest::newRow("blanks") << " 0 " << 0;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("word") << "yes" << -1;
    QTest::newRow("trailing junk") << "1x" << -1;
  }
  void startupValues() {
    QFETCH(QString, text);
    QFETCH(int, expected);
    const std::optional<bool> value = BooleanFromText(ToStdString(text));
    // Maps the optional result onto the table's three codes.
    QCOMPARE(value.has_value() ? int(*value) : -1, expected);
  }

  // With no blank the text is kept whole. Otherwise the last word is always dropped, and further
  // words go while the title stays long: the 61-character row loses three words and ends at 39
  // characters.
  void applicationTitle_data() {
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("title");
    QTest::newRow("no blank") << "Brindlemoor"
                              << "Brindlemoor";
    QTest::newRow("last word cut") << "Brindlemoor JSON Converter"
                                   << "Brindlemoor JSON";
    QTest::newRow("cut while long")
        << "Brindlemoor converts many JSON files to YAML files in batches"
        << "Brindlemoor converts many JSON files to";
  }
  void applicationTitle() {
    QFETCH(QString, product);
    QFETCH(QString, title);
    QCOMPARE(ToQString(ApplicationTitleFrom(ToStdString(product))), title);
  }

  // ---- Output options ----

  void optionClicksStoreBothAndSetFrame2() {
    // A click writes both options, Option1 first, so the store never holds a stale partner value.
    // Frame2, and with it Text1 and PushButton1, is enabled only while Option1 is checked.
    Rig rig;
    rig.Load();
    using Write = std::pair<std::string, std::string>;
    rig.Find<QRadioButton>("Option2")->click();
    QVERIFY(!rig.Find<QGroupBox>("Frame2")->isEnabled());
    QVERIFY(!rig.Find<QLineEdit>("Text1")->isEnabled());
    QVERIFY(!rig.Find<QPushButton>("PushButton1")->isEnabled());
    // Option2's click stores Option1 "False" and then Option2 "True".
    QCOMPARE(rig.settings.writes, (std::vector<Write>{{"Option1", "False"}, {"Option2", "True"}}));
    rig.settings.writes.clear();
    rig.Find<QRadioButton>("Option1")->click();
    QVERIFY(rig.Find<QGroupBox>("Frame2")->isEnabled());
    QCOMPARE(rig.settings.writes, (std::vector<Write>{{"Option1", "True"}, {"Option2", "False"}}));
  }

  // These three handlers have no trap of their own. Each failed write gives one report at
  // statement 100 of that handler, and the change on screen stays in place.
  void untrappedHandlersReportFailedWrites() {
    Rig rig;
    rig.Load();
    rig.settings.fail_writes = true;
    // Typing one letter changes Text1, and that change triggers a write.
    QTest::keyClick(rig.Find<QLineEdit>("Text1"), Qt::Key_X);
    rig.Find<QRadioButton>("Option2")->click();
    rig.Find<QCheckBox>("Check1")->click();
    // Option2_Click reports the setting "Option1", its first write, and shows only one box, so the
    // handler stops at its first failed write.
    QCOMPARE(rig.boxes.Texts(),
             (std::vector<std::string>{
                 Report("Cannot write the setting \"Text1\"", "Text1_Change", 100),
                 Report("Cannot write the setting \"Option1\"", "Option2_Click", 100),
                 Report("Cannot write the setting \"ExactConversion\"", "Check1_Click", 100)}));
    // Nothing was undone.
    QVERIFY(rig.Find<QRadioButton>("Option2")->isChecked());
    QVERIFY(rig.Find<QCheckBox>("Check1")->isChecked());
    QVERIFY(rig.Find<QLineEdit>("Text1")->text().endsWith(QLatin1Char('x')));
  }

  // Eight characters give eight changes, and so eight writes. The store ends with the full text.
  void typingStoresEveryChange() {
    Rig rig;
    rig.settings.values["Text1"] = "";
    rig.Load();
    QTest::keyClicks(rig.Find<QLineEdit>("Text1"), QStringLiteral("/srv/out"));
    QCOMPARE(rig.settings.writes.size(), std::size_t{8});
    QCOMPARE(rig.settings.values["Text1"], std::string("/srv/out"));
  }

  // A chosen folder gets a trailing "/" unless it already ends in one, as the root does. An empty
  // row queues no answer, and the fake dialog treats that as a cancel.
  void browseButton_data() {
    QTest::addColumn<QString>("chosen");  // "" cancels
    QTest::addColumn<QString>("text1");
    QTest::newRow("folder") << "/srv/out"
                            << "/srv/out/";
    QTest::newRow("root") << "/"
                          << "/";
    QTest::newRow("cancel") << ""
                            << "/typed";
  }
  void browseButton() {
    QFETCH(QString, chosen);
    QFETCH(QString, text1);
    Rig rig;
    // The start folder of the dialog comes from "LastFolderDot", not from the text in the box.
    rig.settings.values["Text1"] = "/typed";
    rig.settings.values["LastFolderDot"] = "/srv/last";
    rig.Load();
    if (!chosen.isEmpty()) rig.dialogs.folder_answers.push_back(ToStdString(chosen));
    rig.Find<QPushButton>("PushButton1")->click();
    QCOMPARE(rig.dialogs.browse_calls.size(), std::size_t{1});
    QCOMPARE(rig.dialogs.browse_calls[0].prompt, std::string("Please select folder:"));
    QCOMPARE(rig.dialogs.browse_calls[0].start_folder, std::string("/srv/last"));
    QCOMPARE(rig.Find<QLineEdit>("Text1")->text(), text1);
    using Write = std::pair<std::string, std::string>;
    // A choice is remembered as chosen, without the slash, before the box is set. The box change
    // then stores Text1 with the slash. A cancel writes nothing.
    const std::vector<Write> expected =
        chosen.isEmpty() ? std::vector<Write>{}
                         : std::vector<Write>{{"LastFolderDot", ToStdString(chosen)},
                                              {"Text1", ToStdString(text1)}};
    QCOMPARE(rig.settings.writes, expected);
    QVERIFY(rig.boxes.shown.empty());
  }

  // ---- Help ----

  void helpShowsTheMessage() {
    // Each click shows the same box again, and Help stores nothing.
    Rig rig;
    rig.Load();
    rig.Find<QPushButton>("PushButton2")->click();
    rig.Find<QPushButton>("PushButton2")->click();
    QCOMPARE(rig.boxes.shown.size(), std::size_t{2});
    for (const FakeMessageBoxes::Box& box : rig.boxes.shown) {
      QCOMPARE(box.text,
               "Some files with complicated structure sometimes could not be "
               "converted and will require manual processing later. Please email " +
                   kEmail + " if you have any questions.");
      QCOMPARE(box.buttons, BoxButtons::Ok);
      QCOMPARE(box.icon, BoxIcon::None);
      // The caption is empty here.
      QCOMPARE(box.caption, std::string());  // the application title
    }
    QVERIFY(rig.settings.writes.empty());
  }

  // Failures of the trapped commands as the user sees them: an "Application
  // Error" box naming the failure, the procedure and its statement; the
  // command then goes on with its next statement.
  void errorReportsOfTheCommands_data() {
    // One row per command, with its button. Each branch of the test makes one step fail in a
    // different way.
    QTest::addColumn<QString>("button");
    QTest::newRow("Clear List") << QStringLiteral("PushButton4");
    QTest::newRow("...") << QStringLiteral("PushButton1");
    QTest::newRow("Load Sample/Example Files") << QStringLiteral("PushButton5");
    QTest::newRow("Add All, the scan") << QStringLiteral("PushButton9");
  }
  // Each branch makes one step fail, presses the button and lists the boxes expected. Every box
  // must be an "Application Error" with an exclamation mark and an OK button, and row "A" must
  // survive every case.
  void errorReportsOfTheCommands() {
    QFETCH(QString, button);
    Rig rig;
    rig.settings.values["Text1"] = "/typed";
    rig.Load();
    rig.AddRows({QStringLiteral("A")});
    // The button's object name is taken from the row's data.
    QPushButton* pressed = rig.Find<QPushButton>(ToStdString(button).c_str());
    TempFolder tree;
    std::vector<std::string> expected;
    if (button == QStringLiteral("PushButton4")) {
      // The busy check throws, so Clear List reports at statement 100 and removes nothing.
      rig.List()->SetBusyCheck([]() -> bool { throw std::runtime_error("The list is gone"); });
      pressed->click();
      expected = {Report("The list is gone", "PushButton4_Click", 100)};
    } else if (button == QStringLiteral("PushButton1")) {
      // A settings file that cannot be written: remembering the folder fails,
      // the box still takes the choice, and its own write fails too.
      rig.settings.fail_writes = true;
      // A folder answer is queued, so the dialog returns a choice rather than a cancel.
      rig.dialogs.folder_answers.push_back("/srv/out");
      pressed->click();
      // Two reports: PushButton1_Click's own write at statement 106, then the write of
      // Text1_Change, which setting the box triggers. The box keeps "/srv/out/", so the handler
      // went past its failure and set it.
      expected = {Report("Cannot write the setting \"LastFolderDot\"", "PushButton1_Click", 106),
                  Report("Cannot write the setting \"Text1\"", "Text1_Change", 100)};
      QCOMPARE(rig.Find<QLineEdit>("Text1")->text(), QStringLiteral("/srv/out/"));
    } else if (button == QStringLiteral("PushButton5")) {
      // Reading the sample record fails at statement 100, and the handler ends there, before it
      // asks about the folder.
      rig.settings.unreadable = "Snapshot";
      pressed->click();  // ends at the failure: no question about the folder
      expected = {Report("Cannot read the setting \"Snapshot\"", "PushButton5_Click", 100)};
    } else {
      // The scan reports a folder it cannot list under its own location;
      // the choice is remembered and the pointer comes back.
      tree.MakeFile("a.json");
      rig.dialogs.folder_answers.push_back(tree.path());
      // Events are held while no descriptors are free, because painting would start a thread, and
      // a thread needs one.
      rig.hold_events = true;
      {
        // The descriptors are given back at the end of this scope, before events flow again.
        NoFreeFileDescriptors no_descriptors;
        pressed->click();
      }
      rig.hold_events = false;
      // The report names the add module's own procedure and statement 106, not Form1. The folder
      // in it ends in "/".
      expected = {"Cannot list the folder \"" + tree.path() +
                  "/\": Too many open files\r\nin Corvistan2021/08/31.AddFolder."
                  "GetSubDirectories2016 at line 106\r\rPlease email screenshot of this "
                  "message to " +
                  kEmail};
      // The chosen folder is stored even though the scan failed, and the pointer returns to
      // Normal.
      QCOMPARE(rig.settings.values["LastFolder"], tree.path());
      QCOMPARE(rig.window->CurrentPointer(), Pointer::Normal);
    }
    // FakeMessageBoxes keeps the texts in the order shown.
    QCOMPARE(rig.boxes.Texts(), expected);
    for (const FakeMessageBoxes::Box& box : rig.boxes.shown) {
      QCOMPARE(box.caption, std::string("Application Error"));
      QCOMPARE(box.icon, BoxIcon::Exclamation);
      QCOMPARE(box.buttons, BoxButtons::Ok);
    }
    QCOMPARE(rig.Rows(), QStringList({QStringLiteral("A")}));
  }

  // ---- The file list ----

  void removingRows_data() {
    // Each row gives an action, whether the window shows the hourglass, and the rows expected
    // afterwards. Delete removes the current row whatever modifier is held, and Backspace removes
    // nothing. With the hourglass showing, no action removes anything.
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<QStringList>("rows");
    const QStringList all{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    const QStringList without_b{QStringLiteral("A"), QStringLiteral("C")};
    QTest::newRow("Delete") << "Delete" << false << without_b;
    QTest::newRow("Shift+Delete") << "Shift+Delete" << false << without_b;
    QTest::newRow("Ctrl+Delete") << "Ctrl+Delete" << false << without_b;
    QTest::newRow("Backspace") << "Backspace" << false << all;
    QTest::newRow("double-click") << "double-click" << false << without_b;
    QTest::newRow("Clear List") << "Clear List" << false << QStringList();
    QTest::newRow("Delete, busy") << "Delete" << true << all;
    QTest::newRow("double-click, busy") << "double-click" << true << all;
    QTest::newRow("Clear List, busy") << "Clear List" << true << all;
  }
  void removingRows() {
    QFETCH(QString, action);
    QFETCH(bool, busy);
    QFETCH(QStringList, rows);
    Rig rig;
    MainWindow& window = rig.Load();
    rig.AddRows({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    rig.SelectRow(1);
    // The hourglass stands in for a running conversion or scan, which is when removing rows is
    // refused.
    if (busy) window.SetPointer(Pointer::Hourglass);
    FileListWidget* list = rig.List();
    if (action == QStringLiteral("Delete")) QTest::keyClick(list, Qt::Key_Delete);
    if (action == QStringLiteral("Shift+Delete")) {
      QTest::keyClick(list, Qt::Key_Delete, Qt::ShiftModifier);
    }
    if (action == QStringLiteral("Ctrl+Delete")) {
      QTest::keyClick(list, Qt::Key_Delete, Qt::ControlModifier);
    }
    if (action == QStringLiteral("Backspace")) QTest::keyClick(list, Qt::Key_Backspace);
    if (action == QStringLiteral("double-click")) {
      // The double-click lands on row 1, "B", which is also the current row.
      SendMouse(list->viewport(), QEvent::MouseButtonDblClick, rig.RowCentre(1), Qt::LeftButton,
                Qt::LeftButton);
    }
    if (action == QStringLiteral("Clear List")) rig.Find<QPushButton>("PushButton4")->click();
    QCOMPARE(rig.Rows(), rows);
  }

  // On an empty list, Delete and a double-click on a spot with no row both do nothing, and no
  // report is shown.
  void removingFromAnEmptyListDoesNothing() {
    Rig rig;
    rig.Load();
    QTest::keyClick(rig.List(), Qt::Key_Delete);
    SendMouse(rig.List()->viewport(), QEvent::MouseButtonDblClick, QPoint(10, 10), Qt::LeftButton,
              Qt::LeftButton);
    QCOMPARE(rig.List()->topLevelItemCount(), 0);
    QVERIFY(rig.boxes.shown.empty());
  }

  void draggingARowSwapsTextsRowByRow() {
    Rig rig;
    rig.Load();
    rig.AddRows({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    QWidget* viewport = rig.List()->viewport();
    // Pressing a row shows the drag-move shape, since no drag.ico was loaded.
    SendMouse(viewport, QEvent::MouseButtonPress, rig.RowCentre(1), Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(viewport->cursor().shape(), Qt::DragMoveCursor);  // no drag.ico
    // Moving onto the next row swaps the two texts: A B C becomes A C B, and the selection follows
    // the dragged text to row 2.
    SendMouse(viewport, QEvent::MouseMove, rig.RowCentre(2), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(rig.Rows(),
             QStringList({QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("B")}));
    QCOMPARE(rig.List()->selectedItems().value(0), rig.List()->topLevelItem(2));
    // Moving back onto row 1 swaps the texts again, giving A B C.
    SendMouse(viewport, QEvent::MouseMove, rig.RowCentre(1), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(rig.Rows(),
             QStringList({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    SendMouse(viewport, QEvent::MouseButtonRelease, rig.RowCentre(1), Qt::LeftButton, Qt::NoButton);
    // Releasing the button gives the arrow back.
    QCOMPARE(viewport->cursor().shape(), Qt::ArrowCursor);
    // After the release moves reorder nothing.
    SendMouse(viewport, QEvent::MouseMove, rig.RowCentre(0));
    QCOMPARE(rig.Rows(),
             QStringList({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    // A dragged row removed during the press carries nothing any more.
    SendMouse(viewport, QEvent::MouseButtonPress, rig.RowCentre(0), Qt::LeftButton, Qt::LeftButton);
    // While the press is held, Delete removes row 0, the one being dragged.
    QTest::keyClick(rig.List(), Qt::Key_Delete);
    SendMouse(viewport, QEvent::MouseMove, rig.RowCentre(1), Qt::NoButton, Qt::LeftButton);
    // The following move then reorders nothing: the rows stay B C.
    QCOMPARE(rig.Rows(), QStringList({QStringLiteral("B"), QStringLiteral("C")}));
  }

  void draggingScrollsTheNextRowIntoView() {
    Rig rig;
    rig.Load();
    QStringList rows;
    // Two-digit numbering ("row 00" to "row 39") keeps the names the same width.
    for (int i = 0; i < 40; ++i) rows << QStringLiteral("row %1").arg(i, 2, 10, QLatin1Char('0'));
    rig.AddRows(rows);
    FileListWidget* list = rig.List();
    QWidget* viewport = list->viewport();
    // Drag the first row down over rows that start out of view: in the lower
    // half of the list the row below the pointer comes into view each step.
    auto visible = [&](int row) {
      // A row counts as visible only if its whole rectangle lies inside the viewport.
      return viewport->rect().contains(list->visualItemRect(list->topLevelItem(row)));
    };
    // Row 20 starts out of view. Each step below checks that the next row is already visible
    // before the pointer moves onto it.
    QVERIFY(!visible(20));
    SendMouse(viewport, QEvent::MouseButtonPress, rig.RowCentre(0), Qt::LeftButton, Qt::LeftButton);
    for (int row = 1; row <= 20; ++row) {
      QVERIFY(visible(row));
      SendMouse(viewport, QEvent::MouseMove, rig.RowCentre(row), Qt::NoButton, Qt::LeftButton);
    }
    // Twenty swaps carry "row 00" down to index 20, and row 21 has come into view.
    QCOMPARE(list->topLevelItem(20)->text(0), QStringLiteral("row 00"));
    QVERIFY(visible(21));
    // And back up: in the upper half the row above comes into view.
    for (int row = 19; row >= 0; --row) {
      QVERIFY(visible(row));
      SendMouse(viewport, QEvent::MouseMove, rig.RowCentre(row), Qt::NoButton, Qt::LeftButton);
    }
    QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("row 00"));
    // Dragging back up returns "row 00" to the top and scrolls the list back to 0.
    QCOMPARE(list->verticalScrollBar()->value(), 0);
  }

  // Dragged data shows "no drop" on entering and moving over the list unless
  // it is a list of files of this machine.
  void dragOverAcceptsOnlyFileLists_data() {
    // Each row gives the dragged text, the dragged URLs, and whether the list should accept them.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("urls");
    QTest::addColumn<bool>("accepted");
    // A file: URL of this machine. The web link beside it is not a local file.
    const QString file = QUrl::fromLocalFile(QStringLiteral("/tmp/a.json")).toString();
    const QString link = QStringLiteral("https://example.org/a.json");
    QTest::newRow("text") << QStringLiteral("some text") << QStringList() << false;
    QTest::newRow("web link") << QString() << QStringList({link}) << false;
    // One foreign URL in the list is enough to refuse the whole drag.
    QTest::newRow("files and a web link") << QString() << QStringList({file, link}) << false;
    QTest::newRow("files") << QString() << QStringList({file, file}) << true;
  }
  void dragOverAcceptsOnlyFileLists() {
    QFETCH(QString, text);
    QFETCH(QStringList, urls);
    QFETCH(bool, accepted);
    Rig rig;
    rig.Load();
    QWidget* viewport = rig.List()->viewport();
    QMimeData data;
    if (!text.isEmpty()) data.setText(text);
    QList<QUrl> url_list;
    for (const QString& url : urls) url_list << QUrl(url);
    if (!url_list.isEmpty()) data.setUrls(url_list);
    // Both the enter event and the move event must give the same answer.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QCOMPARE(enter.isAccepted(), accepted);
    QDragMoveEvent move(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QCOMPARE(move.isAccepted(), accepted);
  }

  // Dropped names outside ASCII reach the list as they are.
  void droppedFilesAndFoldersAreAdded() {
    // One file and one folder are dropped. The folder is replaced by the file found inside it, and
    // the .txt file is added as dropped.
    Rig rig;
    rig.Load();
    TempFolder dropped;
    const std::string notes = dropped.MakeFile("nötes 日本.txt");
    const std::string inner = dropped.MakeFile("Grüße/データ.json");
    rig.AddRows({QStringLiteral("first")});
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(ToQString(notes)),
                   QUrl::fromLocalFile(ToQString(dropped / "Grüße"))});
    QWidget* viewport = rig.List()->viewport();
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    // QTRY_COMPARE processes events until the count is reached or it times out, so adding through
    // queued work still passes.
    QTRY_COMPARE(rig.List()->topLevelItemCount(), 3);
    QCOMPARE(rig.Rows(),
             QStringList({QStringLiteral("first"), ToQString(notes), ToQString(inner)}));
    // ItemText counts rows from 1: ItemText(3) is the third row, which topLevelItem(2) holds.
    QCOMPARE(rig.List()->ItemText(3), inner);
  }

  // ---- Adding commands ----

  void addFilesByDialog() {
    Rig rig;
    rig.Load();
    TempFolder picked;
    const std::string a = picked.MakeFile("a.json");
    const std::string b = picked.MakeFile("b.json");
    const std::string gone = picked / "gone.json";
    // Three answers are queued, one for each click in order: three paths with no overflow, then a
    // cancel, then an overflow.
    rig.dialogs.open_answers.push_back({{a, gone, b}, false});
    rig.dialogs.open_answers.push_back({});  // cancel
    OpenFilesResult overflow;
    overflow.overflow = true;
    rig.dialogs.open_answers.push_back(overflow);
    QPushButton* add = rig.Find<QPushButton>("PushButton8");
    add->click();
    add->click();
    add->click();
    // The missing file is left out while the files on each side of it are kept.
    QCOMPARE(rig.Rows(), QStringList({ToQString(a), ToQString(b)}));
    QCOMPARE(rig.dialogs.open_calls.size(), std::size_t{3});
    QCOMPARE(rig.dialogs.open_calls[0].title,
             std::string("Add File(s) - Hold Ctrl to select multiple files"));
    // The missing file is named with the bad-characters message, and the overflow gives the
    // too-many-files message. A cancel shows nothing.
    QCOMPARE(rig.boxes.Texts(), (std::vector<std::string>{gone + "\r\r" + kBadCharactersMessage,
                                                          kTooManyFilesMessage}));
  }

  // The scan goes into subfolders and keeps only the .json files. The chosen folder is remembered
  // as "LastFolder", and the pointer ends at Normal.
  void addAllFilesInFolder() {
    Rig rig;
    rig.Load();
    TempFolder folder;
    const std::string a = folder.MakeFile("a.json");
    folder.MakeFile("skip.txt");
    const std::string b = folder.MakeFile("sub/b.json");
    rig.dialogs.folder_answers.push_back(folder.path());
    rig.Find<QPushButton>("PushButton9")->click();
    QCOMPARE(rig.Rows(), QStringList({ToQString(a), ToQString(b)}));
    QCOMPARE(rig.settings.values["LastFolder"], folder.path());
    QCOMPARE(rig.window->CurrentPointer(), Pointer::Normal);
  }

  // Start-up records the samples when "Snapshot" is missing; the button adds
  // them, asks about their folder and has it opened after a "Yes", or names
  // the folder when it cannot be opened.
  void loadSampleFiles_data() {
    // Each row says whether the folder opener succeeds.
    QTest::addColumn<bool>("opens");
    QTest::newRow("folder opened") << true;
    QTest::newRow("no file manager") << false;
  }
  void loadSampleFiles() {
    QFETCH(bool, opens);
    Rig rig;
    // Clearing the values removes "Snapshot", so start-up records the sample files found in the
    // program folder's Samples.
    rig.settings.values.clear();
    const std::string a = rig.program_folder.MakeFile("Samples/a.json");
    const std::string b = rig.program_folder.MakeFile("Samples/b.json");
    rig.Load();  // records the samples: "Snapshot" was missing
    QVERIFY(!rig.settings.values["Snapshot"].empty());
    // The single queued answer, Yes, goes to the question about opening the folder.
    rig.boxes.answers = {BoxAnswer::Yes};
    rig.folders.opens = opens;
    rig.Find<QPushButton>("PushButton5")->click();
    QCOMPARE(rig.Rows(), QStringList({ToQString(a), ToQString(b)}));
    const std::string folder = rig.program_folder.path() + "/Samples";
    // The opener is called once, with the Samples folder, whether it then succeeds or fails.
    QCOMPARE(rig.folders.opened, std::vector<std::string>{folder});
    std::vector<std::string> texts{kOpenSamplesQuestion};
    if (!opens) texts.push_back(OpenSamplesFailedText(folder));
    QCOMPARE(rig.boxes.Texts(), texts);
    // Only a failed opening adds a second box, with an exclamation mark, that names the folder.
    QCOMPARE(rig.boxes.shown.back().icon, opens ? BoxIcon::None : BoxIcon::Exclamation);
  }

  // Each click stores Check1 as "True" or "False". The run reads the box itself through
  // CurrentOutputOptions, so the stored value and the option agree.
  void check1IsStoredAndReadByTheRun() {
    Rig rig;
    MainWindow& window = rig.Load();
    QCheckBox* check = rig.Find<QCheckBox>("Check1");
    check->click();
    QCOMPARE(rig.settings.values["ExactConversion"], std::string("True"));
    QVERIFY(window.CurrentOutputOptions().exact);
    check->click();
    QCOMPARE(rig.settings.values["ExactConversion"], std::string("False"));
    QVERIFY(!window.CurrentOutputOptions().exact);
  }

  // ---- Pointer feedback ----

  void pointerFollowsTheMouse() {
    // The Hand state follows the pointer over the buttons. Without HAND-M.CUR, the widget's shape
    // stays the arrow.
    Rig rig;
    MainWindow& window = rig.Load();
    QPushButton* button = rig.Find<QPushButton>("PushButton8");
    MoveOver(button);
    QCOMPARE(window.CurrentPointer(), Pointer::Hand);
    QCOMPARE(button->cursor().shape(), Qt::ArrowCursor);  // no HAND-M.CUR
    // The option buttons have no handler: the pointer stays.
    MoveOver(rig.Find<QRadioButton>("Option1"));
    QCOMPARE(window.CurrentPointer(), Pointer::Hand);
    // A move over the window's own surface resets the state to Normal.
    SendMouse(&window, QEvent::MouseMove, QPoint(2, 2));
    QCOMPARE(window.CurrentPointer(), Pointer::Normal);
    MoveOver(rig.Find<QPushButton>("PushButton1"));
    QCOMPARE(window.CurrentPointer(), Pointer::Hand);
    MoveOver(rig.Find<QLineEdit>("Text1"));
    QCOMPARE(window.CurrentPointer(), Pointer::Normal);
    // Text1 keeps its own I-beam shape.
    QCOMPARE(rig.Find<QLineEdit>("Text1")->cursor().shape(), Qt::IBeamCursor);
    MoveOver(button);
    // The list's viewport also reports Normal.
    MoveOver(rig.List()->viewport());
    QCOMPARE(window.CurrentPointer(), Pointer::Normal);
  }

  // While the hourglass is up, every watched widget shows the wait shape and no move replaces it.
  // Going back to Normal gives each widget its own shape again.
  void nothingReplacesTheHourglass() {
    Rig rig;
    MainWindow& window = rig.Load();
    window.SetPointer(Pointer::Hourglass);
    for (QWidget* widget : {static_cast<QWidget*>(rig.Find<QPushButton>("PushButton7")),
                            static_cast<QWidget*>(rig.Find<QLineEdit>("Text1")),
                            rig.List()->viewport(), static_cast<QWidget*>(&window)}) {
      MoveOver(widget);
      QCOMPARE(window.CurrentPointer(), Pointer::Hourglass);
      QCOMPARE(widget->cursor().shape(), Qt::WaitCursor);
    }
    window.SetPointer(Pointer::Normal);
    QCOMPARE(rig.Find<QLineEdit>("Text1")->cursor().shape(), Qt::IBeamCursor);
    QCOMPARE(rig.Find<QPushButton>("PushButton7")->cursor().shape(), Qt::ArrowCursor);
  }

  // ---- The run ----

  void progressBarShowsCaptionAndHoldsValues() {
    Rig rig;
    MainWindow& window = rig.Load();
    auto* bar = rig.Find<QProgressBar>("ProgressBar1");
    window.SetProgressText("Processing: a.json");
    // The bar's range ends at 100, so 150 is shown as 100. ProgressValue still returns the 150 the
    // run gave.
    window.SetProgressValue(150);
    QCOMPARE(bar->text(), QStringLiteral("Processing: a.json"));
    QCOMPARE(bar->value(), 100);
    QCOMPARE(window.ProgressValue(), 150.0);
    window.SetProgressValue(42.4);
    // 42.4 is shown as 42.
    QCOMPARE(bar->value(), 42);
  }

  void convertingFromStartToDone() {
    Rig rig;
    TempFolder work;
    // The expected results show what the run writes: keys in their source order, a "---" line at
    // the top and CR LF line ends.
    const std::string one = work.MakeFile("one.json", "{\n  \"name\": \"x\",\n  \"e\": 3\n}\n");
    const std::string two =
        work.MakeFile("two.json", "[\n  {\n    \"id\": 1,\n    \"n\": \"x\"\n  }\n]\n");
    const std::string out = work.MakeFolder("out");
    // Results go to this folder, because Option1 stays checked by default.
    rig.settings.values["Text1"] = out;
    MainWindow& window = rig.Load();
    rig.AddRows({ToQString(one), ToQString(two)});

    QPushButton* start = rig.Find<QPushButton>("PushButton7");
    std::vector<QString> captions;
    bool pressed_again = false;
    // Runs on each processing of events. Only during the run does it check for the hourglass and
    // record the bar's caption, and it presses Start a second time once.
    rig.on_process_events = [&] {
      if (!window.ConversionBusy()) return;
      QCOMPARE(window.CurrentPointer(), Pointer::Hourglass);
      captions.push_back(rig.Find<QProgressBar>("ProgressBar1")->text());
      if (!pressed_again) {
        pressed_again = true;
        // The second press happens inside the run, and the single "Done." box below shows that it
        // started nothing.
        start->click();  // ignored: a run is in progress
      }
    };
    start->click();

    QCOMPARE(rig.boxes.Texts(), std::vector<std::string>{"Done."});
    QCOMPARE(rig.boxes.shown[0].caption, std::string());
    // One half-second pause per source, two in all.
    QCOMPARE(rig.pauses, (std::vector<double>{0.5, 0.5}));
    QCOMPARE(ReadBytes(out + "/one.yml"), std::string("---\r\nname: x\r\ne: 3\r\n"));
    QCOMPARE(ReadBytes(out + "/two.yml"), std::string("---\r\n- id: 1\r\n  n: x\r\n"));
    QVERIFY(captions.front() == QStringLiteral("Processing: one.json"));
    QVERIFY(captions.back() == QStringLiteral("Processing: two.json"));
    // When the run ends, the bar shows its resting caption again and the hourglass is gone.
    QCOMPARE(rig.Find<QProgressBar>("ProgressBar1")->text(), QStringLiteral("Progress Bar"));
    QCOMPARE(window.CurrentPointer(), Pointer::Normal);
    QVERIFY(!window.ConversionBusy());
  }

  // One run with the window's own half-second pause (the other tests record
  // it instead): the source waits at least that long, and the window answers
  // events meanwhile.
  void theRealPauseKeepsTheWindowLive() {
    // The window's own pause is used, so `pauses` stays empty and the run truly waits.
    Rig rig;
    rig.real_pause = true;
    TempFolder work;
    const std::string source = work.MakeFile("a.json", "{\n  \"a\": 1\n}\n");
    rig.SaveBesideSources();
    MainWindow& window = rig.Load();
    rig.AddRows({ToQString(source)});
    bool busy_when_timer_fired = false;
    // The timer can fire at 100 ms only if events flow during the pause, and by then the run must
    // still be busy.
    QTimer::singleShot(100, &window, [&] { busy_when_timer_fired = window.ConversionBusy(); });
    QElapsedTimer clock;
    clock.start();
    rig.Find<QPushButton>("PushButton7")->click();
    // The whole click took at least the half-second pause.
    QVERIFY(clock.elapsed() >= 500);
    QVERIFY(busy_when_timer_fired);
    QVERIFY(rig.pauses.empty());
    QCOMPARE(rig.boxes.Texts(), std::vector<std::string>{"Done."});
    QCOMPARE(ReadBytes(work / "a.yml"), std::string("---\r\na: 1\r\n"));
  }

  // "Add All" during a run leaves the run's hourglass in place, so rows still
  // cannot be removed until the run ends; the added files wait for the next
  // run.
  void addingAFolderDuringARunKeepsTheHourglass() {
    // The Add All started inside the run adds its file, but the run that was in progress does not
    // convert it.
    Rig rig;
    TempFolder work;
    const std::string source = work.MakeFile("a.json", "{\n  \"a\": 1\n}\n");
    const std::string added = work.MakeFile("more/b.json");
    rig.SaveBesideSources();
    MainWindow& window = rig.Load();
    rig.AddRows({ToQString(source)});
    rig.dialogs.folder_answers.push_back(work / "more");
    bool added_during_run = false;
    rig.on_process_events = [&] {
      // Acts once, on the first processing of events during the run.
      if (!window.ConversionBusy() || added_during_run) return;
      added_during_run = true;
      rig.Find<QPushButton>("PushButton9")->click();
      // The scan ended and did not take the run's hourglass away. Delete on row 0 is therefore
      // refused, and the source stays in the list.
      QCOMPARE(window.CurrentPointer(), Pointer::Hourglass);
      rig.SelectRow(0);
      QTest::keyClick(rig.List(), Qt::Key_Delete);
    };
    rig.Find<QPushButton>("PushButton7")->click();
    QVERIFY(added_during_run);
    QCOMPARE(rig.Rows(), QStringList({ToQString(source), ToQString(added)}));
    QCOMPARE(rig.boxes.Texts(), std::vector<std::string>{"Done."});
    // No b.yml is written.
    QVERIFY(!std::filesystem::exists(work / "more/b.yml"));
    QCOMPARE(window.CurrentPointer(), Pointer::Normal);
  }

  // A run started while "Add All" scans leaves the scan's hourglass in place
  // when it ends, so rows still cannot be removed until the scan is done.
  void runningDuringAFolderScanKeepsTheHourglass() {
    // Here the whole run happens inside the scan's event processing, so it finishes before the
    // scan adds its file.
    Rig rig;
    TempFolder work;
    const std::string source = work.MakeFile("a.json", "{\n  \"a\": 1\n}\n");
    const std::string added = work.MakeFile("more/deeper/b.json");
    rig.SaveBesideSources();
    MainWindow& window = rig.Load();
    rig.AddRows({ToQString(source)});
    rig.dialogs.folder_answers.push_back(work / "more");
    bool ran_during_scan = false;
    rig.on_process_events = [&] {
      // The scan's hourglass is the signal that the scan is under way.
      if (ran_during_scan || window.CurrentPointer() != Pointer::Hourglass) return;
      ran_during_scan = true;
      rig.Find<QPushButton>("PushButton7")->click();
      // The run ended, yet the scan still holds the hourglass.
      QCOMPARE(window.CurrentPointer(), Pointer::Hourglass);
      rig.SelectRow(0);
      QTest::keyClick(rig.List(), Qt::Key_Delete);
      // Delete was refused, and the scan has not added its file yet.
      QCOMPARE(rig.Rows(), QStringList({ToQString(source)}));
    };
    rig.Find<QPushButton>("PushButton9")->click();
    QVERIFY(ran_during_scan);
    QCOMPARE(rig.boxes.Texts(), std::vector<std::string>{"Done."});
    // The scan adds its file after the run, and only then does the pointer return to Normal.
    QCOMPARE(rig.Rows(), QStringList({ToQString(source), ToQString(added)}));
    QCOMPARE(window.CurrentPointer(), Pointer::Normal);
  }

  // Closing the window during a run ends the program at once: the results
  // already written stay, nothing more is converted and the settings file
  // is left as it was. The window runs in a process of its own, started
  // from this program (CloseWindowDuringARun below).
  void closingTheWindowDuringARunEndsTheProgram() {
    // The second process gets its own folder holding the sources, the settings file and an empty
    // program folder.
    TempFolder work;
    work.MakeFile("one.json", "{\n  \"a\": 1\n}\n");
    work.MakeFile("two.json", "{\n  \"b\": 2\n}\n");
    work.MakeFolder("program");
    const QString ini = ToQString(work / "settings.ini");
    {
      QtSettingsStore settings(ini);
      settings.SaveSetting("Snapshot", "recorded");
      // Option2 makes the results go beside the sources, inside the work folder.
      settings.SaveSetting("Option1", "False");
      settings.SaveSetting("Option2", "True");
      settings.SaveSetting("Text1", "");
    }
    const std::string settings_before = ReadBytes(ToStdString(ini));

    QProcess child;
    // The child inherits this process's environment, so it too runs offscreen with the private
    // home set up by main.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--close-window-during-a-run"), ToQString(work.path())});
    // The wait allows up to 120 seconds.
    QVERIFY(child.waitForFinished(120000));
    // Both output streams are kept, so a failure can print them.
    const QByteArray output = child.readAllStandardOutput() + child.readAllStandardError();
    QVERIFY2(child.exitStatus() == QProcess::NormalExit, output.constData());
    // Exit code 0 means the close ended the process. CloseWindowDuringARun returns 3 when it does
    // not.
    QVERIFY2(child.exitCode() == 0, output.constData());
    // The first result was written before the close. The second source was never converted, and
    // the settings file is byte for byte as it was.
    QCOMPARE(ReadBytes(work / "one.yml"), std::string("---\r\na: 1\r\n"));
    QVERIFY(!std::filesystem::exists(work / "two.yml"));
    QCOMPARE(ReadBytes(ToStdString(ini)), settings_before);
  }

  // A source that does not exist gives a report from PushButton7_Click at a statement between 100
  // and 199. The run still ends with "Done.", so a failure stops one source, not the run.
  void runFailuresAreShownAsErrorReports() {
    Rig rig;
    TempFolder work;
    rig.SaveBesideSources();
    rig.Load();
    rig.AddRows({ToQString(work / "missing.json")});
    rig.Find<QPushButton>("PushButton7")->click();
    QVERIFY(rig.boxes.shown.size() >= 2);
    const FakeMessageBoxes::Box& report = rig.boxes.shown.front();
    QCOMPARE(report.caption, std::string("Application Error"));
    QCOMPARE(report.icon, BoxIcon::Exclamation);
    // The pattern fixes the form of the report but not its statement, and allows any description
    // that mentions missing.json.
    const QRegularExpression form(
        QStringLiteral("^.*missing\\.json.*\r\nin Brindlemoor2021/08/31\\.Form1\\."
                       "PushButton7_Click at line 1\\d\\d\r\rPlease email screenshot of this "
                       "message to ") +
            QRegularExpression::escape(ToQString(kEmail)) + QStringLiteral("$"),
        QRegularExpression::DotMatchesEverythingOption);
    QVERIFY2(form.match(ToQString(report.text)).hasMatch(), report.text.c_str());
    QCOMPARE(rig.boxes.shown.back().text, std::string("Done."));
  }
};

// The window of closingTheWindowDuringARunEndsTheProgram, in a process of
// its own: converts one.json and two.json of `folder` beside themselves, with
// the settings file `folder`/settings.ini, and closes the window during the
// second source's pause. Returns (with 3) only when closing did not end the
// process.
int CloseWindowDuringARun(const std::string& folder) {
  // Everything but the settings store is a fake, so no dialog or box can block the second process.
  FakeMessageBoxes boxes;
  FakeFileDialogs dialogs;
  FakeFolderOpener folders;
  QtSettingsStore settings(ToQString(folder + "/settings.ini"));
  // Set after construction. The pause callback reaches the window through this pointer, and the
  // first pause comes only after the click.
  MainWindow* window = nullptr;
  int pauses = 0;
  // "/program" is an empty folder, so no skin or cursor file is loaded.
  WindowServices services{boxes, dialogs, settings, folders, folder + "/program"};
  services.pause = [&](double) {
    // The second pause comes before two.json, so one.json is already converted when the window
    // closes.
    if (++pauses == 2) window->close();
  };
  MainWindow shown(services);
  window = &shown;
  shown.FormLoad();
  shown.show();
  auto* list = shown.findChild<FileListWidget*>(QStringLiteral("ListView1"));
  list->AddItem(folder + "/one.json");
  list->AddItem(folder + "/two.json");
  shown.findChild<QPushButton*>(QStringLiteral("PushButton7"))->click();
  // Reached only if the click returned, which means closing did not end the process.
  return 3;
}

}  // namespace brindlemoor

int main(int argc, char** argv) {
  // The window that closingTheWindowDuringARunEndsTheProgram closes: its
  // process ends without cleaning up, so it makes no folders of its own and
  // keeps the private folders of the test that started it.
  if (argc == 3 && std::string_view(argv[1]) == "--close-window-during-a-run") {
    // Run with the flag and a folder, the program opens just the window for the parent test, and
    // no test is run.
    QApplication app(argc, argv);
    return brindlemoor::CloseWindowDuringARun(argv[2]);
  }
  // Settings, the desktop folder and runtime files live in a private folder.
  QTemporaryDir home;
  // The Desktop folder gives startupWithNothingStored its desktop case, and "config" receives the
  // settings written through XDG_CONFIG_HOME.
  QDir(home.path()).mkpath(QStringLiteral("Desktop"));
  QDir(home.path()).mkpath(QStringLiteral("config"));
  brindlemoor::g_home = home.path();
  // These must be set before QApplication is created, because the platform plugin and the standard
  // paths are read then.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("HOME", home.path().toUtf8());
  qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
  // The runtime folder is taken from the same private folder.
  qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
  QApplication app(argc, argv);
  brindlemoor::MainWindowTest test;
  // Passing the arguments on lets the command line choose single tests or rows.
  return QTest::qExec(&test, argc, argv);
}

#include "main_window_test.moc"
