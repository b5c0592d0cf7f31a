// brindlemoor: the window program.

#include <QApplication>
#include <QCoreApplication>

#include "app/main_window.h"
#include "platform/qt/qt_file_dialogs.h"
#include "platform/qt/qt_folder_opener.h"
#include "platform/qt/qt_message_boxes.h"
#include "platform/qt/qt_settings_store.h"
#include "platform/qt/qt_text.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QCoreApplication::setApplicationVersion(QStringLiteral(BRINDLEMOOR_VERSION));

  brindlemoor::QtMessageBoxes boxes;
  brindlemoor::QtFileDialogs dialogs;
  brindlemoor::QtSettingsStore settings;
  brindlemoor::QtFolderOpener folders;
  // The window gets these services together with the folder of the executable, where it looks for
  // its skin, its pointer files and its samples.
  brindlemoor::WindowServices services{
      boxes, dialogs, settings, folders,
      brindlemoor::ToStdString(QCoreApplication::applicationDirPath())};
  services.set_application_title = [&boxes](const std::string& title) {
    boxes.SetApplicationTitle(title);
  };

  brindlemoor::MainWindow window(services);
  // The boxes and dialogs are parented to the window once it exists, and FormLoad runs before
  // show, so the skin and the saved settings are in place when the window first appears.
  boxes.SetParent(&window);
  dialogs.SetParent(&window);
  window.FormLoad();
  window.show();
  return app.exec();  // closing the window ends the program
}
