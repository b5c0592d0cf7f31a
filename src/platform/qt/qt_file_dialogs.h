#pragma once
// The Open dialog and the folder dialog shown with QFileDialog.

#include <QPointer>
#include <QWidget>

#include "platform/file_dialogs.h"

namespace brindlemoor {

class QtFileDialogs : public FileDialogs {
 public:
  explicit QtFileDialogs(QWidget* parent = nullptr) : parent_(parent) {}

  // The window the dialogs are modal to.
  void SetParent(QWidget* parent) { parent_ = parent; }

  OpenFilesResult OpenFiles(const std::string& title, const std::string& filter) override;
  std::string BrowseForFolder(const std::string& prompt, const std::string& start_folder) override;

 private:
  QPointer<QWidget> parent_;
};

// A folder as BrowseForFolder returns it: no trailing separator, except the
// root folder "/".
std::string WithoutTrailingSeparator(std::string folder);

}  // namespace brindlemoor
