// Speed of filling the window's file list: a generated tree of 5,000
// folders holding 50,000 ".json" files is added to the real window twice,
// once through "Add All JSON File(s) In Folder" (the folder dialog answered
// by a fake) and once by dropping the folder onto the list. For each it
// prints the seconds taken, the files per second into the list, how often
// the command let events through and how many times the list repainted
// meanwhile. The scan alone is timed too, to show what the list costs on
// top. The tree lives in the system's temporary folder and is removed at
// exit. Run with QT_QPA_PLATFORM=offscreen on a machine without a display.

#include <sys/stat.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <chrono>
#include <cstdio>
#include <string>

#include "app/file_list_widget.h"
#include "app/main_window.h"
#include "filelist/folder_files.h"
#include "platform/qt/qt_text.h"
#include "platform/testing/fakes.h"
#include "bench_tree.h"

namespace {

using brindlemoor::testing::FakeFileDialogs;
using brindlemoor::testing::FakeFolderOpener;
using brindlemoor::testing::FakeMessageBoxes;
using brindlemoor::testing::InMemorySettings;

constexpr int kExpectedFiles = brindlemoor::bench::kTreeFiles;

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return QObject::eventFilter(watched, event);
  }
};

struct Figures {
  double seconds = 0;
  int files = 0;
  int event_rounds = 0;
  int paints = 0;
  double settle_seconds = 0;  // the pending layout and repaint once it returned
};

void Print(const char* what, const Figures& figures) {
  std::printf("%-34s %7.3f s %9.0f files/s %6d files %6d event rounds %4d paints, "
              "then %.3f s to settle\n",
              what, figures.seconds, figures.seconds > 0 ? figures.files / figures.seconds : 0.0,
              figures.files, figures.event_rounds, figures.paints, figures.settle_seconds);
}

// Lets the window settle: pending layout, show and paint events. Returns
// the seconds it took.
double Settle() {
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  return SecondsSince(start);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);

  std::printf("Generating %d folders with %d files ...\n",
              brindlemoor::bench::kTopFolders * (1 + brindlemoor::bench::kSubfoldersEach),
              kExpectedFiles);
  const Clock::time_point generate_start = Clock::now();
  const brindlemoor::bench::BenchTree temp;
  const std::string& tree = temp.tree();
  const std::string program_folder = temp.root() + "/program";
  ::mkdir(program_folder.c_str(), 0755);
  std::printf("Generated in %.2f s under %s\n\n", SecondsSince(generate_start), tree.c_str());

  // The scan alone, without any window, for comparison.
  {
    const Clock::time_point start = Clock::now();
    const std::size_t found = brindlemoor::CollectFilesUnder(tree, "*.json", {}).size();
    const double seconds = SecondsSince(start);
    std::printf("%-34s %7.3f s %9.0f files/s %6zu files\n", "scan only (no window)", seconds,
                seconds > 0 ? static_cast<double>(found) / seconds : 0.0, found);
  }

  FakeMessageBoxes boxes;
  FakeFileDialogs dialogs;
  InMemorySettings settings;
  settings.values["Snapshot"] = "recorded";  // no sample scan at start-up
  settings.values["Text1"] = temp.root() + "/";
  int event_rounds = 0;
  FakeFolderOpener folders;
  brindlemoor::WindowServices services{boxes, dialogs, settings, folders, program_folder};
  services.process_events = [&event_rounds] {
    ++event_rounds;
    QCoreApplication::processEvents();
  };
  services.pause = [](double) {};

  brindlemoor::MainWindow window(services);
  window.FormLoad();
  window.show();
  Settle();

  auto* list = window.findChild<brindlemoor::FileListWidget*>(QStringLiteral("ListView1"));
  auto* add_all = window.findChild<QPushButton*>(QStringLiteral("PushButton9"));
  auto* clear = window.findChild<QPushButton*>(QStringLiteral("PushButton4"));
  if (list == nullptr || add_all == nullptr || clear == nullptr) {
    std::fprintf(stderr, "The window lacks the list or its buttons\n");
    return 1;
  }
  PaintCounter counter;
  list->viewport()->installEventFilter(&counter);

  int failures = 0;
  auto check = [&failures, &boxes](const char* what, int files) {
    if (files != kExpectedFiles) {
      std::fprintf(stderr, "%s added %d files instead of %d\n", what, files, kExpectedFiles);
      ++failures;
    }
    for (const FakeMessageBoxes::Box& box : boxes.shown) {
      std::fprintf(stderr, "%s showed: %s\n", what, box.text.c_str());
      ++failures;
    }
    boxes.shown.clear();
  };

  // "Add All JSON File(s) In Folder".
  {
    dialogs.folder_answers.push_back(tree);
    event_rounds = 0;
    counter.paints = 0;
    const Clock::time_point start = Clock::now();
    add_all->click();
    Figures figures{SecondsSince(start), list->topLevelItemCount(), event_rounds, counter.paints};
    figures.settle_seconds = Settle();
    Print("\"Add All JSON File(s) In Folder\"", figures);
    check("Add All", figures.files);
  }

  clear->click();
  Settle();

  // Dropping the folder onto the list: the drop is taken at once and its
  // paths are added when the event loop next runs.
  {
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(brindlemoor::ToQString(tree))});
    QWidget* viewport = list->viewport();
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    event_rounds = 0;
    counter.paints = 0;
    const Clock::time_point start = Clock::now();
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    QCoreApplication::processEvents();
    Figures figures{SecondsSince(start), list->topLevelItemCount(), event_rounds, counter.paints};
    figures.settle_seconds = Settle();
    Print("drop of the folder", figures);
    check("Drop", figures.files);
  }

  return failures == 0 ? 0 : 1;
}
