#pragma once
// The folder tree the scan and list benchmarks work on: 5,000 folders holding
// 50,000 small ".json" files, made in a fresh folder of the system's
// temporary folder and removed with it.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace brindlemoor::bench {

inline constexpr int kTopFolders = 50;
inline constexpr int kSubfoldersEach = 99;  // 50 + 50 * 99 = 5,000 folders
inline constexpr int kFilesPerFolder = 10;
inline constexpr int kTreeFiles = kTopFolders * (1 + kSubfoldersEach) * kFilesPerFolder;

class BenchTree {
 public:
  // The tree is root() + "/tree"; root() is free for other files.
  BenchTree() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/brindlemoor-bench-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) Fail("cannot make the temporary folder");
    root_ = pattern;
    tree_ = root_ + "/tree";
    MakeFolder(tree_);
    for (int top = 0; top < kTopFolders; ++top) {
      const std::string top_folder = tree_ + "/area-" + std::to_string(top);
      MakeFolderWithFiles(top_folder);
      for (int sub = 0; sub < kSubfoldersEach; ++sub) {
        MakeFolderWithFiles(top_folder + "/set-" + std::to_string(sub));
      }
    }
  }
  ~BenchTree() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  BenchTree(const BenchTree&) = delete;
  BenchTree& operator=(const BenchTree&) = delete;

  const std::string& root() const { return root_; }
  const std::string& tree() const { return tree_; }

 private:
  [[noreturn]] static void Fail(const std::string& what) {
    std::perror(what.c_str());
    std::exit(1);
  }
  static void MakeFolder(const std::string& folder) {
    if (::mkdir(folder.c_str(), 0755) != 0) Fail(folder);
  }
  static void MakeFolderWithFiles(const std::string& folder) {
    MakeFolder(folder);
    for (int i = 0; i < kFilesPerFolder; ++i) {
      const std::string file = folder + "/record-" + std::to_string(i) + ".json";
      const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (fd < 0 || ::write(fd, "{}\n", 3) != 3) Fail(file);
      ::close(fd);
    }
  }

  std::string root_;
  std::string tree_;
};

}  // namespace brindlemoor::bench
