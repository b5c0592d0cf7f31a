#include "platform/qt/qt_file_dialogs.h"

#include <QFileDialog>

#include "platform/qt/qt_text.h"

namespace brindlemoor {

std::string WithoutTrailingSeparator(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

OpenFilesResult QtFileDialogs::OpenFiles(const std::string& title, const std::string& filter) {
  const QStringList picked =
      QFileDialog::getOpenFileNames(parent_, ToQString(title), QString(), ToQString(filter));
  OpenFilesResult result;
  for (const QString& path : picked) result.paths.push_back(ToStdString(path));
  return result;
}

std::string QtFileDialogs::BrowseForFolder(const std::string& prompt,
                                           const std::string& start_folder) {
  const QString folder = QFileDialog::getExistingDirectory(
      parent_, ToQString(prompt), ToQString(start_folder), QFileDialog::ShowDirsOnly);
  if (folder.isEmpty()) return {};
  return WithoutTrailingSeparator(ToStdString(folder));
}

}  // namespace brindlemoor
