#pragma once
// The Open dialog and the folder dialog behind an interface, so that tests
// answer them instead of a person.

#include <string>
#include <vector>

namespace brindlemoor {

struct OpenFilesResult {
  // Full paths of the picked files in the dialog's order; empty on cancel.
  std::vector<std::string> paths;
  // True when the selection did not fit the dialog's name buffer; the
  // picked names are then not usable. (The Qt dialog never reports this.)
  bool overflow = false;
};

class FileDialogs {
 public:
  virtual ~FileDialogs() = default;
  virtual OpenFilesResult OpenFiles(const std::string& title, const std::string& filter) = 0;
  // The chosen folder without a trailing separator (the root stays "/"), or
  // "" when the user cancels.
  virtual std::string BrowseForFolder(const std::string& prompt,
                                      const std::string& start_folder) = 0;
};

}  // namespace brindlemoor
