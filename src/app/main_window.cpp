/*
 * Builds the converter's fixed-size window from controls placed in twips and connects each
 * control's signal to a handler named after it. On FormLoad it restores the skin, icon, pointers
 * and saved options before the window is shown. Option, check and folder changes are written to
 * the settings store as they happen, and trapped steps turn a failure into an error report that
 * names the procedure and the statement. Adds go through an AddCommandHost built for each use, and
 * the run in run_ calls back through the ConversionHost methods at the end. One pointer state is
 * shared by hover feedback, the adds and the run: while the hourglass is held nothing replaces it
 * and the list refuses removal.
 */
#include "app/main_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QIcon>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "app/caption_progress_bar.h"
#include "app/file_list_widget.h"
#include "app/startup_values.h"
#include "batch/wait_seconds.h"
#include "engine/whole_file.h"
#include "filelist/add_commands.h"
#include "filelist/path_checks.h"
#include "platform/error_report.h"
#include "platform/file_dialogs.h"
#include "platform/message_boxes.h"
#include "platform/qt/cursor_picture.h"
#include "platform/qt/qt_text.h"
#include "platform/settings_store.h"
#include "samples/sample_files.h"

namespace brindlemoor {
namespace {

// The window's title, and the text the application title handed to the message boxes is made from.
constexpr const char* kProductTitle = "Brindlemoor";
// The module name carried by every error report of this window, from Trap and from ReportFailure
// alike.
constexpr const char* kModule = "Form1";
// The support address macro is joined to the surrounding literals at compile time, so the help
// text stays one constant string.
constexpr const char* kHelpText =
    "Some files with complicated structure sometimes could not be converted and will require "
    "manual processing later. Please email " BRINDLEMOOR_SUPPORT_EMAIL
    " if you have any questions.";
constexpr const char* kListToolTip =
    "Drag and drop files here. Double-click item to remove it. Move | line to right and out of "
    "window to reveal full names.";

// The statements of each trapped procedure, in source order; the error
// report numbers them 100, 102, 104, ...
enum class FormLoadStatement {
  // There is one entry per trap.Run in FormLoad, in the same order; adding or moving a step
  // without moving its entry shifts the statement named by every later report.
  kLoadSkin,
  kCaption,
  kIcon,
  kApplicationTitle,
  kHandPointer,
  kSampleRecord,
  kListColumn,
  kText1,
  kOption1,
  kOption2,
  kFrame2,
  kCheck1,
};
enum class BrowseStatement {
  kReadLastFolder,
  kBrowse,
  // kCheckCancelled has no trap.Run of its own, because the cancel check runs untrapped, but it
  // keeps its place so kRememberFolder and kSetText1 keep their numbers.
  kCheckCancelled,
  kRememberFolder,
  kSetText1
};
enum class HelpStatement { kShowHelp };
enum class ClearStatement { kClearList };
enum class SamplesStatement { kAddSampleFiles };

// Counts a handler that lets events through while it works.
class Yielding {
 public:
  // The destructor undoes the count even when the handler leaves by an exception; copying is
  // refused so that one handler is never counted down twice.
  explicit Yielding(int& depth) : depth_(depth) { ++depth_; }
  ~Yielding() { --depth_; }
  Yielding(const Yielding&) = delete;
  Yielding& operator=(const Yielding&) = delete;

 private:
  int& depth_;
};

QFont WindowFont(double points) {
  QFont font(QStringLiteral("Arial"));
  font.setPointSizeF(points);
  font.setBold(true);
  return font;
}

// Positions go through Twips and are relative to the parent widget, so Text1 at 240,300 sits
// inside Frame2, not the window; a Qt style sheet can match the object name as #Text1.
void Place(QWidget* widget, const char* name, int left, int top, int width, int height) {
  widget->setObjectName(QLatin1String(name));
  widget->setGeometry(Twips(left), Twips(top), Twips(width), Twips(height));
}

// The user's desktop folder followed by one "/"; the home folder when there
// is no desktop folder.
std::string DesktopFolderPath() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  // A desktop location that is empty or is not an existing folder gives way to the home folder;
  // the step fails only when that is empty too.
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::homePath();
  if (folder.isEmpty()) throw std::runtime_error("The desktop folder cannot be found");
  // For example, /home/u/Desktop is returned as /home/u/Desktop/, and a path that already ends in
  // / is kept as it is.
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return ToStdString(folder);
}

// Sets an option button of the group; clearing the selected one leaves the
// group with none selected, which option buttons of one group allow.
void SetOptionChecked(QRadioButton* option, bool checked) {
  if (checked) {
    option->setChecked(true);
    return;
  }
  // Qt will not uncheck the checked button of an auto-exclusive group, so exclusivity is lifted
  // for this one call and restored after it.
  option->setAutoExclusive(false);
  option->setChecked(false);
  option->setAutoExclusive(true);
}

}  // namespace

// run_ is built on this window. The controls exist before any connection is made, and the saved
// settings are read only later, by FormLoad.
MainWindow::MainWindow(const WindowServices& services, QWidget* parent)
    : QWidget(parent), services_(services), run_(*this) {
  BuildControls();
  ConnectHandlers();
}

MainWindow::~MainWindow() = default;

void MainWindow::BuildControls() {
  setObjectName(QStringLiteral("Form1"));
  // 8040 by 7215 twips and not resizable, so the absolute placement below never has to follow a
  // resize.
  setFixedSize(Twips(8040), Twips(7215));
  setFont(WindowFont(9));
  // The plain look: a white window, frames and option buttons.
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
  setAutoFillBackground(true);

  push_button2_ = new QPushButton(QStringLiteral("Help"), this);
  Place(push_button2_, "PushButton2", 120, 120, 7800, 405);

  list_view1_ = new FileListWidget(this);
  Place(list_view1_, "ListView1", 120, 630, 7800, 2535);
  list_view1_->setToolTip(QLatin1String(kListToolTip));

  push_button8_ = new QPushButton(QStringLiteral("Add JSON File(s)"), this);
  Place(push_button8_, "PushButton8", 120, 3250, 3840, 405);
  push_button9_ = new QPushButton(QStringLiteral("Add All JSON File(s) In Folder"), this);
  Place(push_button9_, "PushButton9", 4080, 3250, 3840, 405);
  push_button4_ = new QPushButton(QStringLiteral("Clear List"), this);
  Place(push_button4_, "PushButton4", 120, 3760, 3840, 405);
  push_button5_ = new QPushButton(QStringLiteral("Load Sample/Example Files"), this);
  Place(push_button5_, "PushButton5", 4080, 3760, 3840, 405);

  frame1_ = new QGroupBox(QStringLiteral("Save Option"), this);
  Place(frame1_, "Frame1", 120, 4220, 7800, 1815);
  option1_ = new QRadioButton(QStringLiteral("Save results to this folder:"), frame1_);
  Place(option1_, "Option1", 240, 300, 3615, 255);
  option1_->setChecked(true);
  // Frame2 holds the folder box and its browse button, so enabling or disabling the frame switches
  // both with Option1.
  frame2_ = new QGroupBox(frame1_);
  Place(frame2_, "Frame2", 480, 510, 6840, 810);
  text1_ = new QLineEdit(frame2_);
  Place(text1_, "Text1", 240, 300, 5670, 345);
  push_button1_ = new QPushButton(QStringLiteral("..."), frame2_);
  Place(push_button1_, "PushButton1", 6000, 300, 600, 345);
  option2_ = new QRadioButton(QStringLiteral("Save results in folder of original file"), frame1_);
  Place(option2_, "Option2", 240, 1410, 3615, 255);
  check1_ = new QCheckBox(QStringLiteral("Exact conversion (standard YAML)"), frame1_);
  Place(check1_, "Check1", 4080, 1410, 3615, 255);

  push_button7_ = new QPushButton(QStringLiteral("Start Converting"), this);
  Place(push_button7_, "PushButton7", 120, 6160, 7800, 405);
  progress_bar1_ = new CaptionProgressBar(this);
  Place(progress_bar1_, "ProgressBar1", 120, 6700, 7800, 405);
  progress_bar1_->SetCaption(QStringLiteral("Progress Bar"));

  const QFont button_font = WindowFont(11.25);
  for (QPushButton* button : {push_button2_, push_button8_, push_button9_, push_button4_,
                              push_button5_, push_button1_, push_button7_}) {
    button->setFont(button_font);
    button->setAutoDefault(false);
  }

  // Tab order: the list first; then the buttons, the options and the folder.
  QWidget* order[] = {list_view1_,   push_button8_, push_button9_, push_button4_,
                      push_button5_, push_button7_, push_button2_, option2_,
                      check1_,       option1_,      text1_,        push_button1_};
  for (std::size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
  list_view1_->setFocus();

  // drag.ico is optional: without it the list shows a standard drag pointer.
  QCursor drag_cursor;
  // A drag.ico that is present but unreadable is treated like a missing one, and its error text is
  // dropped.
  std::string ignored;
  if (LoadCursorPicture(ProgramFile("drag.ico"), &drag_cursor, &ignored)) {
    list_view1_->SetDragCursor(drag_cursor);
  }
}

void MainWindow::ConnectHandlers() {
  // clicked fires on user action but not on setChecked, so the restore in FormLoad writes no
  // option or check state back to the settings.
  connect(option1_, &QRadioButton::clicked, this, &MainWindow::Option1_Click);
  connect(option2_, &QRadioButton::clicked, this, &MainWindow::Option2_Click);
  connect(check1_, &QCheckBox::clicked, this, &MainWindow::Check1_Click);
  // textChanged also fires on setText, so both the restore in FormLoad and the browse button store
  // Text1 again through Text1_Change.
  connect(text1_, &QLineEdit::textChanged, this, &MainWindow::Text1_Change);
  connect(push_button1_, &QPushButton::clicked, this, &MainWindow::PushButton1_Click);
  connect(push_button2_, &QPushButton::clicked, this, &MainWindow::PushButton2_Click);
  connect(push_button4_, &QPushButton::clicked, this, &MainWindow::PushButton4_Click);
  connect(push_button5_, &QPushButton::clicked, this, &MainWindow::PushButton5_Click);
  connect(push_button7_, &QPushButton::clicked, this, &MainWindow::PushButton7_Click);
  connect(push_button8_, &QPushButton::clicked, this, &MainWindow::PushButton8_Click);
  connect(push_button9_, &QPushButton::clicked, this, &MainWindow::PushButton9_Click);
  // A drop is handled after the drop event has returned, so the dragging
  // program is not kept waiting while folders are scanned.
  connect(list_view1_, &FileListWidget::pathsDropped, this, &MainWindow::ListView1_OLEDragDrop,
          Qt::QueuedConnection);
  // A move over the rows asks for the normal pointer; on a change to Normal, ApplyPointer shows
  // the list's own pointer, which is the drag pointer while a row is pressed.
  connect(list_view1_, &FileListWidget::mouseMoved, this,
          [this] { PointerFeedback(Pointer::Normal); });
  connect(list_view1_, &FileListWidget::ownCursorChanged, this, &MainWindow::ApplyListPointer);
  // The list counts as busy whenever the hourglass is shown, whether the run or an add holds it,
  // so rows are not removed or cleared then.
  list_view1_->SetBusyCheck([this] { return pointer_ == Pointer::Hourglass; });

  // Mouse-move handlers. Moves are not passed on to the container, so that
  // the option buttons and the bar, which have none, keep the pointer.
  pointer_feedback_ = {{this, Pointer::Normal},        {frame1_, Pointer::Normal},
                       {frame2_, Pointer::Normal},     {text1_, Pointer::Normal},
                       {push_button1_, Pointer::Hand}, {push_button2_, Pointer::Hand},
                       {push_button4_, Pointer::Hand}, {push_button5_, Pointer::Hand},
                       {push_button7_, Pointer::Hand}, {push_button8_, Pointer::Hand},
                       {push_button9_, Pointer::Hand}};
  for (auto it = pointer_feedback_.cbegin(); it != pointer_feedback_.cend(); ++it) {
    auto* widget = static_cast<QWidget*>(it.key());
    widget->setMouseTracking(true);
    widget->installEventFilter(this);
  }
  for (QWidget* widget : std::initializer_list<QWidget*>{
           list_view1_, frame2_, text1_, push_button1_, push_button2_, push_button4_, push_button5_,
           push_button7_, push_button8_, push_button9_, option1_, option2_, check1_,
           progress_bar1_}) {
    // The list is among these widgets, so its moves reach the window only through its mouseMoved
    // signal.
    widget->setAttribute(Qt::WA_NoMousePropagation);
  }
}

std::string MainWindow::ProgramFile(const char* name) const {
  // For example, a program folder of /opt/b and the name drag.ico give /opt/b/drag.ico; nothing
  // checks here that the file exists.
  return services_.program_folder + "/" + name;
}

// ---- Start-up ---------------------------------------------------------------

void MainWindow::FormLoad() {
  // This is counted because the sample record step lets events through, so a close during start-up
  // ends the process at once.
  Yielding yielding(yielding_handlers_);
  ErrorTrap trap = Trap("Form_Load");
  using S = FormLoadStatement;
  trap.Run(S::kLoadSkin, [this] { LoadSkinIfPresent(); });
  trap.Run(S::kCaption, [this] { setWindowTitle(QLatin1String(kProductTitle)); });
  trap.Run(S::kIcon, [this] { SetWindowIconFromResources(); });
  trap.Run(S::kApplicationTitle, [this] {
    application_title_ = ApplicationTitleFrom(kProductTitle);
    if (services_.set_application_title) services_.set_application_title(application_title_);
  });
  trap.Run(S::kHandPointer, [this] { LoadHandPointer(); });
  trap.Run(S::kSampleRecord, [this] { BuildSampleRecordIfMissing(); });
  trap.Run(S::kListColumn, [this] {
    list_view1_->setColumnCount(1);
    list_view1_->setHeaderLabels({QStringLiteral("JSON File(s)")});
    list_view1_->setColumnWidth(0, Twips(7000));
  });
  trap.Run(S::kText1, [this] {
    // Because the fallback is worked out first, a machine with neither a desktop nor a home folder
    // fails this step even when Text1 is stored.
    const std::string fallback = DesktopFolderPath();  // worked out before the read
    text1_->setText(ToQString(services_.settings.GetSetting("Text1", fallback)));
  });
  trap.Run(S::kOption1, [this] { RestoreOptionFromSetting(option1_, "Option1", "1"); });
  trap.Run(S::kOption2, [this] { RestoreOptionFromSetting(option2_, "Option2", "0"); });
  // This must follow both restores, since the folder box is usable only when results go to one
  // chosen folder.
  trap.Run(S::kFrame2, [this] { frame2_->setEnabled(option1_->isChecked()); });
  trap.Run(S::kCheck1, [this] { check1_->setChecked(BooleanSetting("ExactConversion", "False")); });
}

void MainWindow::LoadSkinIfPresent() {
  const std::string skin = ProgramFile("x/o.cjs");
  // Only a file is a skin: a folder of that name (or anything else that is
  // not a file) leaves the plain look, as a missing file does.
  std::error_code ec;
  // The error_code overload does not throw, so a path that cannot be examined also leaves the
  // plain look.
  if (!std::filesystem::is_regular_file(skin, ec)) return;
  std::string style_sheet;
  std::string err;
  if (!ReadWholeFile(skin, &style_sheet, &err)) {
    // Nothing of the skin has been applied yet when this throws, so the window keeps its white
    // palette and no style sheet.
    throw std::runtime_error("Cannot read the skin file " + err);
  }
  // The skinned look: button-face backgrounds instead of white.
  QPalette skinned = palette();
  skinned.setColor(QPalette::Window, skinned.color(QPalette::Button));
  setPalette(skinned);
  setStyleSheet(ToQString(style_sheet));
}

void MainWindow::SetWindowIconFromResources() {
  QIcon icon;
  // Every size must be present; one missing file fails the step before any icon is set.
  for (int size : {32, 48, 128, 256}) {
    const QString file = QStringLiteral(":/icons/brindlemoor-%1.png").arg(size);
    if (!QFile::exists(file)) {
      throw std::runtime_error("The program's icon " + ToStdString(file) + " is missing");
    }
    icon.addFile(file, QSize(size, size));
  }
  setWindowIcon(icon);
}

void MainWindow::LoadHandPointer() {
  const std::string file = ProgramFile("HAND-M.CUR");
  // hand_cursor_ stays empty, and ApplyPointer then shows the arrow for Pointer::Hand.
  if (!FileExists(file)) return;  // the arrow stands in for the hand
  QCursor hand;
  std::string err;
  if (!LoadCursorPicture(file, &hand, &err)) throw std::runtime_error(err);
  hand_cursor_ = hand;
}

void MainWindow::BuildSampleRecordIfMissing() {
  // An empty value counts as missing, so the sample list is built whenever Snapshot is unset or
  // blank.
  if (!services_.settings.GetSetting("Snapshot", "").empty()) return;
  BuildSampleList(services_.program_folder, services_.settings, [this] { ProcessEvents(); });
}

// The stored text is read through BooleanFromText. Text it cannot read throws with both the key
// and the text quoted, for the calling step's trap to report.
bool MainWindow::BooleanSetting(const char* key, const char* fallback) {
  const std::string text = services_.settings.GetSetting(key, fallback);
  const std::optional<bool> value = BooleanFromText(text);
  if (!value) {
    throw std::runtime_error("The setting \"" + std::string(key) + "\" holds \"" + text +
                             "\", which is neither True, False nor a number");
  }
  return *value;
}

void MainWindow::RestoreOptionFromSetting(QRadioButton* option, const char* key,
                                          const char* fallback) {
  SetOptionChecked(option, BooleanSetting(key, fallback));
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // The close is accepted in every case. With no counted handler the window closes and app.exec
  // returns; with one, std::_Exit ends the process without unwinding that handler or running
  // destructors.
  event->accept();
  // Closing ends the program at once, also in the middle of a run or a
  // folder scan: every result and setting is already on disk.
  if (yielding_handlers_ > 0) std::_Exit(EXIT_SUCCESS);
}

// ---- Error reports ------------------------------------------------------------

ErrorTrap MainWindow::Trap(const char* procedure) {
  // Every report from a trap goes through ShowErrorReport, carrying this window's module name and
  // the support address.
  return ErrorTrap(kModule, procedure, BRINDLEMOOR_SUPPORT_EMAIL,
                   [this](const std::string& report_text) { ShowErrorReport(report_text); });
}

void MainWindow::ShowErrorReport(const std::string& report_text) {
  services_.boxes.Show(report_text, BoxButtons::Ok, BoxIcon::Exclamation,
                       std::string(kErrorReportCaption));
}

void MainWindow::ReportUntrapped(const char* procedure, const std::exception& error) {
  Trap(procedure).Report(error.what(), StatementNumber(0));
}

void MainWindow::SaveSettingUntrapped(const char* procedure, const char* key,
                                      const std::string& value) {
  // The failure is reported here, so no exception leaves a Qt slot into the event loop.
  try {
    services_.settings.SaveSetting(key, value);
  } catch (const std::exception& e) {
    ReportUntrapped(procedure, e);
  }
}

// ---- Output options -------------------------------------------------------------

void MainWindow::Option1_Click() { OptionClick("Option1_Click"); }
void MainWindow::Option2_Click() { OptionClick("Option2_Click"); }

void MainWindow::OptionClick(const char* procedure) {
  try {
    // Both options are stored on every click, so the stored pair matches the buttons whichever one
    // was clicked.
    services_.settings.SaveSetting("Option1", BooleanText(option1_->isChecked()));
    services_.settings.SaveSetting("Option2", BooleanText(option2_->isChecked()));
  } catch (const std::exception& e) {
    ReportUntrapped(procedure, e);
  }
  // This runs after the catch, so the folder box follows the option even when saving fails.
  frame2_->setEnabled(option1_->isChecked());
}

void MainWindow::Check1_Click() {
  SaveSettingUntrapped("Check1_Click", "ExactConversion", BooleanText(check1_->isChecked()));
}

void MainWindow::Text1_Change() {
  SaveSettingUntrapped("Text1_Change", "Text1", ToStdString(text1_->text()));
}

void MainWindow::PushButton1_Click() {
  ErrorTrap trap = Trap("PushButton1_Click");
  using S = BrowseStatement;
  std::string chosen;
  trap.Run(S::kReadLastFolder,
           [&] { last_folder_dot_ = services_.settings.GetSetting("LastFolderDot", ""); });
  trap.Run(S::kBrowse, [&] {
    chosen = services_.dialogs.BrowseForFolder(kSelectFolderPrompt, last_folder_dot_);
  });
  // An empty result ends the handler and leaves the settings and the folder box unchanged.
  if (chosen.empty()) return;  // S::kCheckCancelled: nothing changes
  trap.Run(S::kRememberFolder, [&] {
    last_folder_dot_ = chosen;
    services_.settings.SaveSetting("LastFolderDot", chosen);
  });
  trap.Run(S::kSetText1, [&] {
    // Through the box's change handling this also stores "Text1".
    text1_->setText(ToQString(chosen.back() == '/' ? chosen : chosen + "/"));
  });
}

// ---- Buttons and the list -------------------------------------------------------

void MainWindow::PushButton2_Click() {
  Trap("PushButton2_Click").Run(HelpStatement::kShowHelp, [this] {
    services_.boxes.Show(kHelpText, BoxButtons::Ok, BoxIcon::None);
  });
}

void MainWindow::PushButton4_Click() {
  Trap("PushButton4_Click").Run(ClearStatement::kClearList, [this] {
    list_view1_->ClearUnlessBusy();
  });
}

void MainWindow::PushButton5_Click() {
  Trap("PushButton5_Click").Run(SamplesStatement::kAddSampleFiles, [this] {
    SampleFilesHost host{*list_view1_, services_.settings, services_.boxes, services_.folders,
                         services_.program_folder};
    AddSampleFiles(host);
  });
}

void MainWindow::PushButton7_Click() {
  // Counted for the whole run, which lets events through, so closing the window mid-run ends the
  // process.
  Yielding yielding(yielding_handlers_);
  run_.PushButton7_Click();
}

AddCommandHost MainWindow::MakeAddCommandHost() {
  return AddCommandHost{*list_view1_,
                        services_.boxes,
                        services_.dialogs,
                        services_.settings,
                        [this](Pointer pointer) {
                          // Each hourglass request is counted, and each other pointer releases
                          // one. Two adds asking for it give 2; the first Normal leaves 1 and the
                          // hourglass stays; the second lets the normal pointer show. The count
                          // never goes below 0.
                          if (pointer == Pointer::Hourglass) {
                            ++adds_holding_hourglass_;
                          } else if (adds_holding_hourglass_ > 0) {
                            --adds_holding_hourglass_;
                          }
                          ShowPointer(pointer);
                        },
                        [this] { ProcessEvents(); },
                        [this](const std::string& report_text) { ShowErrorReport(report_text); },
                        BRINDLEMOOR_SUPPORT_EMAIL};
}

void MainWindow::PushButton8_Click() {
  AddCommandHost host = MakeAddCommandHost();
  AddFilesByDialog(host);
}

void MainWindow::PushButton9_Click() {
  Yielding yielding(yielding_handlers_);
  AddCommandHost host = MakeAddCommandHost();
  AddAllFilesInFolder(host);
}

void MainWindow::ListView1_OLEDragDrop(const QStringList& paths) {
  // Counted because folder scans let events through; the paths keep the order in which they were
  // dropped.
  Yielding yielding(yielding_handlers_);
  std::vector<std::string> dropped;
  dropped.reserve(static_cast<std::size_t>(paths.size()));
  for (const QString& path : paths) dropped.push_back(ToStdString(path));
  AddCommandHost host = MakeAddCommandHost();
  AddDroppedPaths(host, dropped);
}

// ---- Pointer feedback -----------------------------------------------------------

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseMove) {
    const auto found = pointer_feedback_.constFind(watched);
    // Only widgets listed in pointer_feedback_ give feedback. The event is never consumed, since
    // the base filter's answer is returned.
    if (found != pointer_feedback_.cend()) PointerFeedback(found.value());
  }
  return QWidget::eventFilter(watched, event);
}

void MainWindow::PointerFeedback(Pointer value) {
  if (pointer_ == Pointer::Hourglass) return;  // nothing replaces the hourglass
  ShowPointer(value);
}

void MainWindow::SetPointer(Pointer pointer) {
  // Any pointer other than Hourglass releases this hold; the adds' hold is counted separately in
  // adds_holding_hourglass_.
  run_holds_hourglass_ = pointer == Pointer::Hourglass;
  ShowPointer(pointer);
}

void MainWindow::ShowPointer(Pointer pointer) {
  // Either hold forces the hourglass. An unchanged pointer returns early, so mouse moves do not
  // reset the cursor of every control.
  if (run_holds_hourglass_ || adds_holding_hourglass_ > 0) pointer = Pointer::Hourglass;
  if (pointer == pointer_) return;
  pointer_ = pointer;
  ApplyPointer();
}

void MainWindow::ApplyPointer() {
  // The cursor is set on all descendant widgets, so the hourglass or hand shows over every control
  // and not only over the window.
  const QList<QWidget*> widgets = findChildren<QWidget*>();
  if (pointer_ == Pointer::Normal) {
    // Each control's usual pointer: the arrow, the text cursor in the
    // folder box, the list's own pointer over its rows.
    unsetCursor();
    for (QWidget* widget : widgets) widget->unsetCursor();
    text1_->setCursor(Qt::IBeamCursor);
    ApplyListPointer();
    return;
  }
  const QCursor shown = pointer_ == Pointer::Hourglass
                            ? QCursor(Qt::WaitCursor)
                            : hand_cursor_.value_or(QCursor(Qt::ArrowCursor));
  setCursor(shown);
  for (QWidget* widget : widgets) widget->setCursor(shown);
}

void MainWindow::ApplyListPointer() {
  // While the hourglass or the hand is shown, the list's own pointer is not applied; ApplyPointer
  // applies it when the pointer returns to Normal.
  if (pointer_ != Pointer::Normal) return;
  list_view1_->viewport()->setCursor(list_view1_->OwnCursor());
}

// ---- ConversionHost ---------------------------------------------------------------

int MainWindow::ItemCount() { return list_view1_->ItemCount(); }

std::string MainWindow::ItemText(int index) { return list_view1_->ItemText(index); }

OutputOptions MainWindow::CurrentOutputOptions() {
  OutputOptions options;
  options.option1 = option1_->isChecked();
  options.option2 = option2_->isChecked();
  options.text1 = ToStdString(text1_->text());
  options.exact = check1_->isChecked();
  return options;
}

void MainWindow::SetProgressValue(double value) {
  // The value is kept as given while the bar shows it held to 0..100, so 150 is kept but shown as
  // 100.
  progress_value_ = value;
  progress_bar1_->SetProgress(value);
}

void MainWindow::SetProgressText(const std::string& text) {
  progress_bar1_->SetCaption(ToQString(text));
}

void MainWindow::ProcessEvents() {
  if (services_.process_events) {
    services_.process_events();
  } else {
    QCoreApplication::processEvents();
  }
}

void MainWindow::Pause(double seconds) {
  if (services_.pause) {
    services_.pause(seconds);
  } else {
    WaitSeconds(seconds, [this] { ProcessEvents(); });
  }
}

void MainWindow::ShowNotice(const std::string& text) {
  services_.boxes.Show(text, BoxButtons::Ok, BoxIcon::None);
}

void MainWindow::ReportFailure(const RunFailure& failure) {
  ShowErrorReport(FormatErrorReport(failure.description, kModule, "PushButton7_Click",
                                    failure.statement, BRINDLEMOOR_SUPPORT_EMAIL));
}

}  // namespace brindlemoor
