#pragma once
// Test doubles for the platform interfaces: they answer from scripted
// replies and record every call, so a test can check exactly what the user
// would have seen. Header-only; no test framework needed.

#include <deque>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "filelist/file_list_items.h"
#include "platform/file_dialogs.h"
#include "platform/folder_opener.h"
#include "platform/message_boxes.h"
#include "platform/settings_store.h"
#include "platform/testing/temp_folder.h"

namespace brindlemoor::testing {

// Records every box; answers from `answers` in order, then with
// `default_answer` (OK boxes always answer Ok).
class FakeMessageBoxes : public MessageBoxes {
 public:
  struct Box {
    std::string text;
    BoxButtons buttons;
    BoxIcon icon;
    std::string caption;
  };

  BoxAnswer Show(const std::string& text, BoxButtons buttons, BoxIcon icon,
                 const std::string& caption = {}) override {
    shown.push_back({text, buttons, icon, caption});
    if (buttons == BoxButtons::Ok) return BoxAnswer::Ok;
    if (answers.empty()) return default_answer;
    BoxAnswer answer = answers.front();
    answers.pop_front();
    return answer;
  }

  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const Box& box : shown) texts.push_back(box.text);
    return texts;
  }

  std::vector<Box> shown;
  std::deque<BoxAnswer> answers;
  BoxAnswer default_answer = BoxAnswer::No;
};

// Answers the Open dialog and the folder dialog from queues; an empty queue
// answers like a cancel. Records the titles, filters, prompts and start
// folders it was opened with.
class FakeFileDialogs : public FileDialogs {
 public:
  struct OpenCall {
    std::string title;
    std::string filter;
  };
  struct BrowseCall {
    std::string prompt;
    std::string start_folder;
  };

  OpenFilesResult OpenFiles(const std::string& title, const std::string& filter) override {
    open_calls.push_back({title, filter});
    if (open_answers.empty()) return {};
    OpenFilesResult answer = std::move(open_answers.front());
    open_answers.pop_front();
    return answer;
  }

  std::string BrowseForFolder(const std::string& prompt,
                              const std::string& start_folder) override {
    browse_calls.push_back({prompt, start_folder});
    if (folder_answers.empty()) return {};
    std::string answer = std::move(folder_answers.front());
    folder_answers.pop_front();
    return answer;
  }

  std::deque<OpenFilesResult> open_answers;
  std::deque<std::string> folder_answers;
  std::vector<OpenCall> open_calls;
  std::vector<BrowseCall> browse_calls;
};

// Records every folder it is asked to show; answers with `opens` (false
// stands for a desktop where no file manager can open it).
class FakeFolderOpener : public FolderOpener {
 public:
  bool OpenFolder(const std::string& folder) override {
    opened.push_back(folder);
    return opens;
  }

  std::vector<std::string> opened;
  bool opens = true;
};

// A settings store in memory. `fail_writes` makes every write throw the
// store's write error, as a read-only settings file would.
class InMemorySettings : public SettingsStore {
 public:
  std::string GetSetting(const std::string& key, const std::string& fallback) override {
    auto found = values.find(key);
    return found == values.end() ? fallback : found->second;
  }

  void SaveSetting(const std::string& key, const std::string& value) override {
    if (fail_writes) throw SettingsWriteError("Cannot write the setting \"" + key + "\"");
    values[key] = value;
    ++write_count;
  }

  bool Has(const std::string& key) const { return values.count(key) != 0; }

  std::map<std::string, std::string> values;
  bool fail_writes = false;
  int write_count = 0;
};

// The file list as a plain vector of item texts.
class VectorFileList : public FileListItems {
 public:
  int ItemCount() const override { return static_cast<int>(items.size()); }
  std::string ItemText(int index) const override {
    return items.at(static_cast<std::size_t>(index - 1));
  }
  void AddItem(const std::string& path) override { items.push_back(path); }

  std::vector<std::string> items;
};

}  // namespace brindlemoor::testing
