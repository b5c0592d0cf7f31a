#pragma once
// The source list as the commands that fill it and the conversion run see
// it: full paths in list order, numbered from 1.

#include <string>

namespace brindlemoor {

class FileListItems {
 public:
  virtual ~FileListItems() = default;
  virtual int ItemCount() const = 0;
  virtual std::string ItemText(int index) const = 0;  // 1-based
  // Appends an item whose text is `path`; the list refuses nothing.
  virtual void AddItem(const std::string& path) = 0;
};

}  // namespace brindlemoor
