#include "filelist/add_commands.h"

#include "filelist/file_attributes.h"
#include "filelist/folder_files.h"
#include "filelist/folder_scan.h"
#include "filelist/path_checks.h"
#include "platform/error_report.h"
#include "platform/error_trap.h"

namespace brindlemoor {
namespace {

// Adding tens of thousands of items takes a while in a real list widget;
// letting the window repaint every so many items keeps it alive.
constexpr std::size_t kItemsPerRepaint = 1000;

ErrorTrap TrapFor(AddCommandHost& host, const char* procedure) {
  return ErrorTrap("Form1", procedure, host.support_email,
                   [&host](const std::string& report_text) {
                     if (host.show_error_report) host.show_error_report(report_text);
                   });
}

void ProcessEvents(AddCommandHost& host) {
  if (host.process_events) host.process_events();
}

void SetPointer(AddCommandHost& host, Pointer pointer) {
  if (host.set_pointer) host.set_pointer(pointer);
}

// The folder scan reports its own failures with its own location.
ScanHooks ScanHooksFor(AddCommandHost& host) {
  ScanHooks hooks;
  hooks.process_events = [&host] { ProcessEvents(host); };
  hooks.report_error = [&host](const std::string& description, int statement) {
    if (!host.show_error_report) return;
    host.show_error_report(FormatErrorReport(description, "AddFolder", "GetSubDirectories2016",
                                             statement, host.support_email, kScanLocation));
  };
  return hooks;
}

void AddAll(AddCommandHost& host, const std::vector<std::string>& paths) {
  for (std::size_t i = 0; i < paths.size(); ++i) {
    host.list.AddItem(paths[i]);
    if ((i + 1) % kItemsPerRepaint == 0) ProcessEvents(host);
  }
}

}  // namespace

void AddFilesByDialog(AddCommandHost& host) {
  // The statements of the handler, in order; their numbers appear in error
  // reports.
  enum class Statement { ShowDialog, CheckPath, AddPath, RefusePath };
  ErrorTrap trap = TrapFor(host, "PushButton8_Click");

  OpenFilesResult picked;
  trap.Run(Statement::ShowDialog,
           [&] { picked = host.dialogs.OpenFiles(kAddFilesTitle, kJsonFilter); });
  if (picked.overflow) {
    // The picked names did not fit the dialog: none of them is usable.
    host.boxes.Show(kTooManyFilesMessage, BoxButtons::Ok, BoxIcon::None);
    return;
  }
  for (const std::string& path : picked.paths) {
    bool bad = false;
    if (!trap.Run(Statement::CheckPath, [&] { bad = FileNameIsBad(path); })) continue;
    if (!bad) {
      trap.Run(Statement::AddPath, [&] { host.list.AddItem(path); });
    } else {
      trap.Run(Statement::RefusePath, [&] {
        host.boxes.Show(path + "\r\r" + kBadCharactersMessage, BoxButtons::Ok, BoxIcon::None);
      });
    }
  }
}

void AddAllFilesInFolder(AddCommandHost& host) {
  enum class Statement {
    ReadLastFolder,
    BrowseForFolder,
    SaveLastFolder,
    SetHourglass,
    CollectFiles,
    AddFiles,
    SetNormalPointer
  };
  ErrorTrap trap = TrapFor(host, "PushButton9_Click");

  std::string last_folder;
  trap.Run(Statement::ReadLastFolder,
           [&] { last_folder = host.settings.GetSetting("LastFolder", ""); });
  std::string folder;
  trap.Run(Statement::BrowseForFolder,
           [&] { folder = host.dialogs.BrowseForFolder(kSelectFolderPrompt, last_folder); });
  if (folder.empty()) return;

  // Remembered before anything is added, so the choice survives even when
  // the folder holds no file or the scan fails.
  trap.Run(Statement::SaveLastFolder, [&] { host.settings.SaveSetting("LastFolder", folder); });
  trap.Run(Statement::SetHourglass, [&] { SetPointer(host, Pointer::Hourglass); });
  std::vector<std::string> files;
  trap.Run(Statement::CollectFiles,
           [&] { files = CollectFilesUnder(folder, "*.json", ScanHooksFor(host)); });
  trap.Run(Statement::AddFiles, [&] { AddAll(host, files); });
  trap.Run(Statement::SetNormalPointer, [&] { SetPointer(host, Pointer::Normal); });
}

void AddDroppedPaths(AddCommandHost& host, const std::vector<std::string>& dropped_paths) {
  enum class Statement { ReadAttributes, CollectFiles, AddFiles, AddPath };
  ErrorTrap trap = TrapFor(host, "ListView1_OLEDragDrop");

  for (const std::string& path : dropped_paths) {
    // A path that vanished between the drag and the drop, or that sits in
    // a folder we may not look into, cannot be added: say so and go on.
    std::string err;
    if (FileAttributes(path, &err) < 0) {
      if (err.empty()) err = "Cannot read \"" + path + "\"";
      trap.Report(err, StatementNumber(Statement::ReadAttributes));
      continue;
    }
    if (IsFolder(path)) {
      std::vector<std::string> files;
      if (!trap.Run(Statement::CollectFiles,
                    [&] { files = CollectFilesUnder(path, "*.*", ScanHooksFor(host)); })) {
        continue;
      }
      trap.Run(Statement::AddFiles, [&] { AddAll(host, files); });
    } else {
      trap.Run(Statement::AddPath, [&] { host.list.AddItem(path); });
    }
  }
}

}  // namespace brindlemoor
