#pragma once
// Form1, the program's one window: the file list, the commands that fill
// and empty it, the output options, "Start Converting" with its progress
// bar, pointer feedback and help. Message boxes, dialogs and the settings
// store come from outside, so tests answer them with fakes.

#include <QCursor>
#include <QHash>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "batch/conversion_host.h"
#include "batch/conversion_run.h"
#include "platform/error_trap.h"
#include "platform/pointer.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace brindlemoor {

class CaptionProgressBar;
class FileDialogs;
class FileListWidget;
class FolderOpener;
class MessageBoxes;
class SettingsStore;
struct AddCommandHost;

// What the window uses from outside. The functions may be left empty: the
// window then uses the real service (shown beside each).
struct WindowServices {
  MessageBoxes& boxes;
  FileDialogs& dialogs;
  SettingsStore& settings;
  FolderOpener& folders;  // shows the sample folder in the file manager
  // The folder of the program file, without a trailing "/": the optional
  // skin "x/o.cjs", "HAND-M.CUR", "drag.ico" and the folder "Samples".
  std::string program_folder;
  // Lets pending events be processed once (QCoreApplication::processEvents).
  std::function<void()> process_events = {};
  // The pause before each source (WaitSeconds with events flowing).
  std::function<void(double seconds)> pause = {};
  // Told the application title once start-up has worked it out.
  std::function<void(const std::string& title)> set_application_title = {};
};

// Window geometry is designed in twips, 15 to a pixel.
constexpr int Twips(int twips) { return (twips * 2 + 15) / 30; }

class MainWindow : public QWidget, public ConversionHost {
  Q_OBJECT

 public:
  explicit MainWindow(const WindowServices& services, QWidget* parent = nullptr);
  ~MainWindow() override;

  // Form_Load: the start-up steps in order, each under the error trap.
  void FormLoad();

  Pointer CurrentPointer() const { return pointer_; }
  const std::string& ApplicationTitle() const { return application_title_; }
  // The last value the run gave the bar (may exceed the bar's 100).
  double ProgressValue() const { return progress_value_; }
  bool ConversionBusy() const { return run_.ConversionBusy(); }

  // ConversionHost
  int ItemCount() override;
  std::string ItemText(int index) override;
  OutputOptions CurrentOutputOptions() override;
  void SetProgressValue(double value) override;
  void SetProgressText(const std::string& text) override;
  void SetPointer(Pointer pointer) override;
  void ProcessEvents() override;
  void Pause(double seconds) override;
  void ShowNotice(const std::string& text) override;
  void ReportFailure(const RunFailure& failure) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildControls();
  void ConnectHandlers();

  // Start-up steps.
  void LoadSkinIfPresent();
  void LoadHandPointer();
  void SetWindowIconFromResources();
  void BuildSampleRecordIfMissing();
  void RestoreOptionFromSetting(QRadioButton* option, const char* key, const char* fallback);
  bool BooleanSetting(const char* key, const char* fallback);

  // Event handlers.
  void Option1_Click();
  void Option2_Click();
  void OptionClick(const char* procedure);
  void Check1_Click();
  void Text1_Change();
  void PushButton1_Click();
  void PushButton2_Click();
  void PushButton4_Click();
  void PushButton5_Click();
  void PushButton7_Click();
  void PushButton8_Click();
  void PushButton9_Click();
  void ListView1_OLEDragDrop(const QStringList& paths);

  // Pointer feedback: `value` unless the hourglass shows.
  void PointerFeedback(Pointer value);
  // Shows `pointer`, or the hourglass while a run or an add command holds it.
  void ShowPointer(Pointer pointer);
  void ApplyPointer();
  void ApplyListPointer();

  ErrorTrap Trap(const char* procedure);
  // A failure in a handler without a trap of its own, as statement 100.
  void ReportUntrapped(const char* procedure, const std::exception& error);
  void ShowErrorReport(const std::string& report_text);
  void SaveSettingUntrapped(const char* procedure, const char* key, const std::string& value);
  AddCommandHost MakeAddCommandHost();
  std::string ProgramFile(const char* name) const;

  WindowServices services_;
  ConversionRun run_;
  std::string application_title_;
  std::string last_folder_dot_;
  Pointer pointer_ = Pointer::Normal;
  // A run and "Add All" (which lets events through while it scans) can each
  // start while the other works; the hourglass stays until both are done.
  bool run_holds_hourglass_ = false;
  int adds_holding_hourglass_ = 0;
  std::optional<QCursor> hand_cursor_;
  double progress_value_ = 0;
  // Handlers that let events through while they work; closing the window
  // during one of them ends the process at once.
  int yielding_handlers_ = 0;

  QPushButton* push_button2_ = nullptr;
  FileListWidget* list_view1_ = nullptr;
  QPushButton* push_button8_ = nullptr;
  QPushButton* push_button9_ = nullptr;
  QPushButton* push_button4_ = nullptr;
  QPushButton* push_button5_ = nullptr;
  QGroupBox* frame1_ = nullptr;
  QRadioButton* option1_ = nullptr;
  QGroupBox* frame2_ = nullptr;
  QLineEdit* text1_ = nullptr;
  QPushButton* push_button1_ = nullptr;
  QRadioButton* option2_ = nullptr;
  QCheckBox* check1_ = nullptr;
  QPushButton* push_button7_ = nullptr;
  CaptionProgressBar* progress_bar1_ = nullptr;

  // Mouse-move handlers: the pointer each watched widget asks for.
  QHash<QObject*, Pointer> pointer_feedback_;
};

}  // namespace brindlemoor
