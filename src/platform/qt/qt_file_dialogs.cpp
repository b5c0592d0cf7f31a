#include "platform/qt/qt_file_dialogs.h"

#include <QBoxLayout>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>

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
  const std::unique_ptr<QFileDialog> dialog =
      NewFolderDialog(parent_, ToQString(prompt), ToQString(start_folder));
  if (dialog->exec() != QDialog::Accepted) return {};
  return ChosenFolder(*dialog);
}

std::unique_ptr<QFileDialog> NewFolderDialog(QWidget* parent, const QString& prompt,
                                             const QString& start_folder) {
  auto dialog = std::make_unique<QFileDialog>(parent, QStringLiteral("Select Folder"), start_folder);
  dialog->setFileMode(QFileDialog::Directory);
  // Qt's own dialog, not the desktop's: only its layout can take the prompt.
  dialog->setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  // The prompt is a line of text above the folder view, which the dialog
  // keeps in a frame of its own.
  auto* frame = dialog->findChild<QFrame*>(QStringLiteral("frame"));
  auto* column = frame != nullptr ? qobject_cast<QBoxLayout*>(frame->layout()) : nullptr;
  if (column != nullptr) {
    auto* label = new QLabel(prompt, frame);
    label->setObjectName(QStringLiteral("prompt"));
    column->insertWidget(0, label);
  } else {
    // The title stays; the prompt takes the place of the "Look in:" label.
    dialog->setLabelText(QFileDialog::LookIn, prompt);
  }
  return dialog;
}

std::string ChosenFolder(const QFileDialog& dialog) {
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty() || chosen.first().isEmpty()) return {};
  return WithoutTrailingSeparator(ToStdString(chosen.first()));
}

}  // namespace brindlemoor
