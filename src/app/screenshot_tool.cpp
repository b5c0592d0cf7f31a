// brindlemoor-screenshot: draws the window with a few files listed and saves
// the picture (assets/screenshot.png). Not installed; settings stay in
// memory and nothing of the user's is read or written.
//
//   QT_QPA_PLATFORM=offscreen brindlemoor-screenshot assets/screenshot.png

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <cstdio>

#include "app/file_list_widget.h"
#include "app/main_window.h"
#include "platform/testing/fakes.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: brindlemoor-screenshot OUTPUT.png\n");
    return 2;
  }
  brindlemoor::testing::FakeMessageBoxes boxes;
  brindlemoor::testing::FakeFileDialogs dialogs;
  brindlemoor::testing::InMemorySettings settings;
  brindlemoor::testing::FakeFolderOpener folders;
  settings.values["Snapshot"] = "recorded";
  settings.values["Text1"] = "/home/user/Documents/yaml/";
  brindlemoor::testing::TempFolder program_folder;  // no skin, no cursor pictures

  brindlemoor::MainWindow window({boxes, dialogs, settings, folders, program_folder.path()});
  window.FormLoad();
  for (const char* path :
       {"/home/user/Documents/json/inventory.json", "/home/user/Documents/json/customers.json",
        "/home/user/Projects/site/config/settings.json",
        "/home/user/Downloads/weather-2021-08-31.json"}) {
    window.findChild<brindlemoor::FileListWidget*>(QStringLiteral("ListView1"))->AddItem(path);
  }
  window.show();
  QApplication::processEvents();
  const QString output = QString::fromLocal8Bit(argv[1]);
  if (!window.grab().save(output, "PNG")) {
    std::fprintf(stderr, "brindlemoor-screenshot: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
