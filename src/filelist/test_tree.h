#pragma once
// Builds small folder trees in a fresh temporary folder for the tests of
// this folder and removes them afterwards.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace brindlemoor::testing_support {

class TestTree {
 public:
  TestTree() {
    std::string pattern = ::testing::TempDir() + "brindlemoor-scan-XXXXXX";
    const char* made = ::mkdtemp(pattern.data());
    EXPECT_NE(made, nullptr) << "cannot make a temporary folder";
    root_ = pattern;
  }
  ~TestTree() {
    // Folders made unreadable by a test must be opened up again first.
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(
             root_, std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_directory(ec) && !it->is_symlink(ec)) ::chmod(it->path().c_str(), 0755);
    }
    ::chmod(root_.c_str(), 0755);
    std::filesystem::remove_all(root_, ec);
  }
  TestTree(const TestTree&) = delete;
  TestTree& operator=(const TestTree&) = delete;

  // The tree's own folder, without a trailing "/".
  const std::string& root() const { return root_; }
  std::string Path(std::string_view relative) const { return root_ + "/" + std::string(relative); }

  // Makes a folder and any missing parents.
  void Folder(std::string_view relative) const {
    std::filesystem::create_directories(Path(relative));
  }
  // Makes a file (and its parents) holding `text`, with permission `mode`.
  void File(std::string_view relative, mode_t mode = 0644, std::string_view text = "{}\n") const {
    const std::filesystem::path path = Path(relative);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    ::chmod(path.c_str(), mode);
  }
  // Makes a symbolic link at `relative` leading to `target` as given.
  void Link(std::string_view relative, const std::string& target) const {
    const std::filesystem::path path = Path(relative);
    std::filesystem::create_directories(path.parent_path());
    std::filesystem::create_symlink(target, path);
  }

 private:
  std::string root_;
};

}  // namespace brindlemoor::testing_support
