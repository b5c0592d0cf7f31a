/*
 * Turns what lstat and stat report about a path into one attribute value. FileAttributeValue
 * gathers the facts from the entry itself and, for a link, from its target. ComposeAttributes ORs
 * in one bit per true fact, and FileAttributes adds a readable error sentence on failure.
 */
#include "filelist/file_attributes.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace brindlemoor {

int ComposeAttributes(const AttributeFacts& facts) {
  int value = 0;
  if (facts.read_only) value |= kAttributeReadOnly;
  if (facts.hidden) value |= kAttributeHidden;
  if (facts.directory) value |= kAttributeDirectory;
  // Only a regular file gets the archive bit, so a pipe, socket or device gets no type bit at all.
  if (facts.regular_file) value |= kAttributeArchive;
  if (facts.symbolic_link) value |= kAttributeReparsePoint;
  return value;
}

bool IsHiddenName(std::string_view name) {
  return !name.empty() && name.front() == '.' && name != "." && name != "..";
}

int FileAttributeValue(const std::string& path, int* error_number) {
  // "dir/" would make lstat follow a link; look at the entry itself.
  std::string entry = path;
  while (entry.size() > 1 && entry.back() == '/') entry.pop_back();

  struct stat link_info {};
  if (::lstat(entry.c_str(), &link_info) != 0) {
    if (error_number) *error_number = errno;
    return -1;
  }
  // For "/" the trimming loop leaves "/", so the name after the slash is empty and never counts as
  // hidden.
  const std::size_t slash = entry.find_last_of('/');
  const std::string_view name = slash == std::string::npos
                                    ? std::string_view(entry)
                                    : std::string_view(entry).substr(slash + 1);
  AttributeFacts facts;
  facts.hidden = IsHiddenName(name);
  struct stat info = link_info;
  if (S_ISLNK(link_info.st_mode)) {
    facts.symbolic_link = true;
    // A link that leads nowhere is only a link.
    if (::stat(entry.c_str(), &info) != 0) return ComposeAttributes(facts);
  }
  facts.directory = S_ISDIR(info.st_mode);
  facts.regular_file = S_ISREG(info.st_mode);
  // Only the owner write bit decides this, whoever runs the process: mode 0444 gives 1 and mode
  // 0644 gives 0.
  facts.read_only = (info.st_mode & S_IWUSR) == 0;
  return ComposeAttributes(facts);
}

int FileAttributes(const std::string& path, std::string* err) {
  int error_number = 0;
  const int value = FileAttributeValue(path, &error_number);
  // `err` is written only on failure, so a caller's earlier text stays untouched on success.
  if (value == -1 && err) {
    *err = "Cannot read the attributes of \"" + path + "\": " + std::strerror(error_number);
  }
  return value;
}

}  // namespace brindlemoor
