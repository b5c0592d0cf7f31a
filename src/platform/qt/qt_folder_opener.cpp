/*
 * Hands a local folder path, as a file URL, to the desktop and returns whether that succeeded.
 */
#include "platform/qt/qt_folder_opener.h"

#include <QDesktopServices>
#include <QUrl>

#include "platform/qt/qt_text.h"

namespace brindlemoor {

bool QtFolderOpener::OpenFolder(const std::string& folder) {
  return QDesktopServices::openUrl(QUrl::fromLocalFile(ToQString(folder)));
}

}  // namespace brindlemoor
