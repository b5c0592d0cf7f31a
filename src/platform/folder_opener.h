#pragma once
// Showing a folder in the user's file manager, behind an interface so that
// tests answer instead of a real file manager.

#include <string>

namespace brindlemoor {

class FolderOpener {
 public:
  virtual ~FolderOpener() = default;
  // Asks the desktop to show `folder`; false when nothing could open it
  // (no file manager installed, no desktop session).
  virtual bool OpenFolder(const std::string& folder) = 0;
};

}  // namespace brindlemoor
