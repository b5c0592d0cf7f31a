#include "filelist/folder_scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <unordered_set>

#include "filelist/file_attributes.h"
#include "filelist/path_checks.h"
#include "platform/error_report.h"

namespace brindlemoor {
namespace {

// A subfolder is taken when its name is shorter than this (NAME_MAX + 1).
constexpr std::size_t kNameLimit = NAME_MAX + 1;
// A folder is descended into when its path is shorter than this.
constexpr std::size_t kPathLimit = PATH_MAX;

// Folder attribute values refused as exact matches (not bit tests).
constexpr int kHiddenSystemFolder = kAttributeDirectory | kAttributeSystem | kAttributeHidden;
constexpr int kHiddenSystemLink = kHiddenSystemFolder | kAttributeReparsePoint;

constexpr std::size_t kNoParent = static_cast<std::size_t>(-1);

// Failures that mean "this folder cannot be listed": it is dropped quietly.
bool IsUnlistable(int error_number) {
  return error_number == EACCES || error_number == EPERM || error_number == ENOENT ||
         error_number == ENOTDIR;
}

// True for "/" and for the root of any mounted file system: its parent lies
// on another device, or is the folder itself. `folder` ends in "/".
bool IsFileSystemRoot(const std::string& folder) {
  struct stat self {}, parent {};
  if (::stat(folder.c_str(), &self) != 0 || ::stat((folder + "..").c_str(), &parent) != 0) {
    return false;
  }
  return self.st_dev != parent.st_dev || self.st_ino == parent.st_ino;
}

// Appends the names of the subfolders of `folder` (links to folders count),
// sorted by byte order. Returns 0, or the errno of the failure that ended
// the listing; the names read before it are kept.
int ListSubfolderNames(const std::string& folder, std::vector<std::string>& names) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return errno;
  const int fd = ::dirfd(dir);
  int error_number = 0;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      error_number = errno;
      break;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    bool is_folder = entry->d_type == DT_DIR;
    if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
      struct stat info {};
      is_folder = ::fstatat(fd, entry->d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
    }
    if (is_folder) names.emplace_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return error_number;
}

// One entry of the scan: a folder path ending in "/" and what was found out
// about it.
struct ScanEntry {
  std::string path;
  std::size_t parent = kNoParent;  // index of the folder it was found in
  dev_t device = 0;
  ino_t inode = 0;
  bool kept = true;  // ends up in the caller's list
};

// A folder as the file system knows it, whatever path leads to it.
struct FolderId {
  dev_t device;
  ino_t inode;
  bool operator==(const FolderId&) const = default;
};

struct FolderIdHash {
  std::size_t operator()(const FolderId& id) const {
    return std::hash<std::uint64_t>()(static_cast<std::uint64_t>(id.inode) * 31u +
                                      static_cast<std::uint64_t>(id.device));
  }
};

// Steps forward one UTF-8 character from `pos` (one byte for a stray one).
std::size_t NextCharacter(std::string_view text, std::size_t pos) {
  ++pos;
  while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) ++pos;
  return pos;
}

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool MatchWildcard(std::string_view pattern, std::string_view name) {
  std::size_t p = 0, n = 0;
  std::size_t star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() && pattern[p] == '?') {
      ++p;
      n = NextCharacter(name, n);
    } else if (p < pattern.size() && FoldAscii(pattern[p]) == FoldAscii(name[n])) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      // Let the last "*" swallow one more character and try again.
      p = star + 1;
      resume = NextCharacter(name, resume);
      n = resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  if (MatchWildcard(pattern, name)) return true;
  // "x.*" also stands for "x" without any extension.
  return pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
         name.find('.') == std::string_view::npos &&
         MatchWildcard(pattern.substr(0, pattern.size() - 2), name);
}

void GetSubDirectories2016(std::vector<std::string>& folders, bool recurse,
                           const ScanHooks& hooks) {
  const auto process_events = [&hooks] {
    if (hooks.process_events) hooks.process_events();
  };
  const auto report = [&hooks](const std::string& description, ScanStatement statement) {
    if (hooks.report_error) hooks.report_error(description, StatementNumber(statement));
  };

  // The scan runs level by level over one growing list instead of recursing:
  // the given entries, then the subfolders of the first level, then theirs.
  // Every folder is examined and listed once.
  std::vector<ScanEntry> entries;
  entries.reserve(folders.size());
  for (const std::string& folder : folders) entries.push_back(ScanEntry{folder});

  std::unordered_set<FolderId, FolderIdHash> taken;  // every folder examined so far

  std::size_t level_begin = 0;
  std::size_t level_end = entries.size();
  for (int level = 0; level_begin < level_end; ++level) {
    // Without recursion the direct subfolders are examined but not listed.
    const bool list_level = level == 0 || recurse;
    for (std::size_t i = level_begin; i < level_end; ++i) {
      const std::string path = entries[i].path;
      struct stat info {};
      const bool is_folder = ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
      if (level > 0) {
        // Found entries must be folders; a given entry stays whatever it is.
        entries[i].kept = is_folder;
        if (!is_folder) continue;
        process_events();
      }
      if (!is_folder) continue;
      entries[i].device = info.st_dev;
      entries[i].inode = info.st_ino;

      int error_number = 0;
      const int attributes = FileAttributeValue(path, &error_number);
      if (attributes == -1) {
        if (IsUnlistable(error_number)) {
          entries[i].kept = false;  // gone since it was found
        } else {
          report("Cannot read the attributes of the folder \"" + path +
                     "\": " + std::strerror(error_number),
                 ScanStatement::kCheckAttributes);
          if (level > 0) entries[i].kept = false;
        }
        continue;
      }

      // A folder on its own chain of parents, reached again through a link
      // (or a bind mount), would make the scan go round forever. A link to a
      // folder the scan has already taken would go through that folder's
      // tree a second time; where links cross everywhere (as under /sys)
      // that multiplies without end. Neither is listed nor added.
      const FolderId id{info.st_dev, info.st_ino};
      bool seen = (attributes & kAttributeReparsePoint) != 0 && taken.count(id) != 0;
      for (std::size_t up = entries[i].parent; !seen && up != kNoParent;
           up = entries[up].parent) {
        seen = entries[up].device == info.st_dev && entries[up].inode == info.st_ino;
      }
      if (seen) {
        entries[i].kept = false;
        continue;
      }
      taken.insert(id);

      if ((attributes == kHiddenSystemFolder || attributes == kHiddenSystemLink) &&
          !IsFileSystemRoot(path)) {
        if (level > 0) entries[i].kept = false;
        continue;
      }
      if (!list_level || path.size() >= kPathLimit) continue;

      process_events();
      std::vector<std::string> names;
      error_number = ListSubfolderNames(path, names);
      for (const std::string& name : names) {
        process_events();
        if (name.size() >= kNameLimit || HasBadCharacters(name)) continue;
        ScanEntry found{path + name + "/"};
        found.parent = i;
        entries.push_back(std::move(found));
      }
      if (error_number != 0) {
        if (IsUnlistable(error_number)) {
          entries[i].kept = false;
        } else {
          report("Cannot list the folder \"" + path + "\": " + std::strerror(error_number),
                 ScanStatement::kListSubfolders);
        }
      }
    }
    level_begin = level_end;
    level_end = entries.size();
    if (!list_level) break;
  }

  // Given entries first (minus the unlistable), then every level in order.
  folders.clear();
  for (ScanEntry& entry : entries) {
    if (entry.kept) folders.push_back(std::move(entry.path));
  }
}

std::vector<FolderFile> ListFilesInFolder(const std::string& folder, std::string_view pattern) {
  std::vector<FolderFile> files;
  if (folder.empty()) return files;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return files;
  const int fd = ::dirfd(dir);
  const std::size_t prefix_length = folder.size() + (folder.back() == '/' ? 0 : 1);
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_type == DT_DIR) continue;
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (!WildcardMatch(pattern, name) || !IsValidUtf8(name)) continue;
    // The full path must stay usable by every later call.
    if (prefix_length + name.size() >= kPathLimit) continue;

    // One look at the entry itself (through the open folder, no path to
    // resolve again), a second only for links.
    struct stat info {};
    if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    AttributeFacts facts;
    facts.hidden = IsHiddenName(name);
    if (S_ISLNK(info.st_mode)) {
      facts.symbolic_link = true;
      if (::fstatat(fd, entry->d_name, &info, 0) != 0) continue;
    }
    if (!S_ISREG(info.st_mode)) continue;
    facts.regular_file = true;
    facts.read_only = (info.st_mode & S_IWUSR) == 0;
    files.push_back(FolderFile{std::string(name), ComposeAttributes(facts)});
  }
  ::closedir(dir);
  std::sort(files.begin(), files.end(),
            [](const FolderFile& a, const FolderFile& b) { return a.name < b.name; });
  return files;
}

std::vector<std::string> GetFilesInFolder(const std::string& folder, const std::string& pattern) {
  std::vector<std::string> names;
  for (FolderFile& file : ListFilesInFolder(folder, pattern)) names.push_back(std::move(file.name));
  return names;
}

}  // namespace brindlemoor
