#pragma once
// The Open dialog and the folder dialog shown with QFileDialog.

#include <QFileDialog>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <string>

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

// The folder dialog, not yet shown: folders only, opened at `start_folder`,
// titled "Select Folder", with `prompt` as a line of text above the folders.
std::unique_ptr<QFileDialog> NewFolderDialog(QWidget* parent, const QString& prompt,
                                             const QString& start_folder);

// The folder chosen in an accepted folder dialog, as BrowseForFolder
// returns it; "" when none was chosen.
std::string ChosenFolder(const QFileDialog& dialog);

// A folder as BrowseForFolder returns it: no trailing separator, except the
// root folder "/".
std::string WithoutTrailingSeparator(std::string folder);

}  // namespace brindlemoor
