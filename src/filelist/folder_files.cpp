#include "filelist/folder_files.h"

#include "filelist/file_attributes.h"
#include "filelist/path_cleanup.h"

namespace brindlemoor {

std::vector<std::string> CollectFilesUnder(const std::string& folder, const std::string& pattern,
                                           const ScanHooks& hooks) {
  std::vector<std::string> paths;
  if (folder.empty()) return paths;

  // "dir", "dir/" and "dir//" are one folder; keep the root's "/".
  std::string start = folder;
  while (start.size() > 1 && start.back() == '/') start.pop_back();
  std::vector<std::string> folders{start + "/"};
  GetSubDirectories2016(folders, true, hooks);

  constexpr int kHiddenArchive = kAttributeArchive | kAttributeHidden;  // 34
  for (const std::string& entry : folders) {
    if (hooks.process_events) hooks.process_events();
    // Drop the entry's trailing "/" (the root's entry "//" keeps one).
    const std::string base = entry.substr(0, entry.size() - 1);
    // The listing has already checked each file as IsExistingFile would.
    for (const FolderFile& file : ListFilesInFolder(base, pattern)) {
      if (file.name.front() == '~' || file.attributes == kHiddenArchive) continue;
      paths.push_back(CollapseBackslashes(base + "/" + file.name));
    }
  }
  return paths;
}

}  // namespace brindlemoor
