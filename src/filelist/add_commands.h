#pragma once
// The commands that fill the file list: "Add JSON File(s)", "Add All JSON
// File(s) In Folder" and dropping files or folders onto the list. They talk
// to the user only through the host, which the window answers with its
// widgets and the tests answer with fakes.

#include <functional>
#include <string>
#include <vector>

#include "filelist/file_list_items.h"
#include "platform/file_dialogs.h"
#include "platform/message_boxes.h"
#include "platform/pointer.h"
#include "platform/settings_store.h"

namespace brindlemoor {

struct AddCommandHost {
  FileListItems& list;
  MessageBoxes& boxes;
  FileDialogs& dialogs;
  SettingsStore& settings;
  std::function<void(Pointer)> set_pointer;  // the main window's pointer
  std::function<void()> process_events;      // lets the window repaint once
  // Shows a finished error report (the "Application Error" box).
  std::function<void(const std::string& report_text)> show_error_report;
  std::string support_email;
};

inline constexpr const char* kAddFilesTitle = "Add File(s) - Hold Ctrl to select multiple files";
inline constexpr const char* kJsonFilter = "JSON Files (*.json)";
inline constexpr const char* kSelectFolderPrompt = "Please select folder:";
inline constexpr const char* kTooManyFilesMessage =
    "You've selected too many files to add.\r\r"
    "Please try adding via the \"Add All\" button.";
inline constexpr const char* kBadCharactersMessage =
    "was not added because it has bad characters in the filename.";

// "Add JSON File(s)": picks files in the Open dialog and appends each one
// whose attributes can be read; every other one is named in a message and
// the rest are still added.
void AddFilesByDialog(AddCommandHost& host);

// "Add All JSON File(s) In Folder": asks for a folder (starting at the
// remembered "LastFolder"), remembers the choice at once, and appends every
// ".json" file beneath it in breadth-first order.
void AddAllFilesInFolder(AddCommandHost& host);

// Files and folders dropped onto the list, in dropped order: a file is
// appended exactly as dropped, a folder contributes every file beneath it.
// A dropped path that can no longer be read is reported and skipped.
void AddDroppedPaths(AddCommandHost& host, const std::vector<std::string>& dropped_paths);

}  // namespace brindlemoor
