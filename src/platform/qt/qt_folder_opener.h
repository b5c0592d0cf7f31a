#pragma once
// Shows a folder with QDesktopServices, which hands it to the desktop's file
// manager.

#include "platform/folder_opener.h"

namespace brindlemoor {

class QtFolderOpener : public FolderOpener {
 public:
  bool OpenFolder(const std::string& folder) override;
};

}  // namespace brindlemoor
