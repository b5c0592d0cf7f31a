#pragma once
// The folder scan: a folder list expanded breadth-first into every folder
// beneath it, and the files of one folder listed by a wildcard pattern.
//
// Folder list entries always end in "/". Names within one folder are taken in
// byte order: the order a file system returns them in differs between file
// systems and machines, so sorting gives every user the same, predictable
// list.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace brindlemoor {

// What the scan asks of its caller. Both may be empty.
struct ScanHooks {
  // Lets the window process its pending events once (keeps it live).
  std::function<void()> process_events;
  // Reports a failure the scan carries on after: a sentence naming the folder
  // and the system's reason, and the number of the statement that failed.
  std::function<void(const std::string& description, int statement)> report_error;
};

// The statements of GetSubDirectories2016 in source order; the number a
// report carries is StatementNumber(statement) (platform/error_report.h).
enum class ScanStatement {
  kCreateLevelList,
  kExamineFolder,
  kCheckAttributes,
  kListSubfolders,
  kCheckSubfolderName,
  kAppendSubfolder,
  kRemoveUnlistable,
  kDescend,
  kCheckLevelEntry,
  kAppendLevelEntry,
};

// Appends to `folders` every qualifying subfolder of its entries, level by
// level (all of the first level, then all of the second, ...; within a level
// in the order of the parents, within a parent by name). With `recurse` false
// only the direct subfolders are added. Entries end in "/".
//
// A subfolder is skipped, with everything beneath it, when its name is 256
// bytes or longer, holds a bad character (HasBadCharacters), when it leads
// back to a folder on its own chain of parents, or when it is a link to a
// folder the scan has already taken. So the scan ends on any tree, and trees
// whose links cross everywhere (such as /sys) are gone through once. Other
// links to folders are followed. A folder whose attribute value
// is exactly 22 or 1046 is neither descended into nor added unless it is a
// file system root (these values need the system bit, which Linux never
// gives). A folder path of PATH_MAX bytes or more is kept but not descended
// into.
//
// An entry that cannot be listed because access is denied or it is gone is
// removed from the list; any other failure to list a folder is reported
// through `hooks.report_error` and the entry stays.
void GetSubDirectories2016(std::vector<std::string>& folders, bool recurse,
                           const ScanHooks& hooks);

// One file of a folder listing and its attribute value (file_attributes.h).
struct FolderFile {
  std::string name;
  int attributes = 0;
};

// The files of `folder` (with or without a trailing "/") whose names match
// the wildcard `pattern`, sorted by name in byte order. Hidden files are
// included; folders, special files (pipes, sockets, devices: nothing to read
// there, and opening a pipe would block), links that lead nowhere and names
// that are not valid UTF-8 (they could not be shown) are left out. A folder
// that cannot be listed gives an empty result.
std::vector<FolderFile> ListFilesInFolder(const std::string& folder, std::string_view pattern);

// The names of ListFilesInFolder.
std::vector<std::string> GetFilesInFolder(const std::string& folder, const std::string& pattern);

// Wildcard match ignoring ASCII case: "*" matches any run of characters, "?"
// one character. As on Windows, a pattern ending in ".*" also matches names
// without a dot, so "*.*" matches every name.
bool WildcardMatch(std::string_view pattern, std::string_view name);

}  // namespace brindlemoor
