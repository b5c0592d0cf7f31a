// Speed of turning a large folder tree into its file list: a generated tree
// of 5,000 folders holding 50,000 ".json" files is scanned the way "Add All
// JSON File(s) In Folder" and the command-line tool scan a folder. Prints
// files (or folders) per second; the tree lives in the system's temporary
// folder and is removed at exit. Figures are for a warm file system cache.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "filelist/folder_files.h"
#include "filelist/folder_scan.h"

namespace {

constexpr int kTopFolders = 50;
constexpr int kSubfoldersEach = 99;  // 50 + 50 * 99 = 5,000 folders
constexpr int kFilesPerFolder = 10;  // 50,000 files

// The generated tree, made on first use and removed when the program ends.
class BenchTree {
 public:
  static const BenchTree& Get() {
    static const BenchTree tree;
    return tree;
  }
  const std::string& root() const { return root_; }

 private:
  BenchTree() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/brindlemoor-bench-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("cannot make the temporary folder");
      std::exit(1);
    }
    root_ = pattern;
    for (int top = 0; top < kTopFolders; ++top) {
      const std::string top_folder = root_ + "/area-" + std::to_string(top);
      MakeFolderWithFiles(top_folder);
      for (int sub = 0; sub < kSubfoldersEach; ++sub) {
        MakeFolderWithFiles(top_folder + "/set-" + std::to_string(sub));
      }
    }
  }
  ~BenchTree() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  static void MakeFolderWithFiles(const std::string& folder) {
    if (::mkdir(folder.c_str(), 0755) != 0) {
      std::perror(folder.c_str());
      std::exit(1);
    }
    for (int i = 0; i < kFilesPerFolder; ++i) {
      const std::string file = folder + "/record-" + std::to_string(i) + ".json";
      const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (fd < 0 || ::write(fd, "{}\n", 3) != 3) {
        std::perror(file.c_str());
        std::exit(1);
      }
      ::close(fd);
    }
  }

  std::string root_;
};

void BM_CollectFilesUnder(benchmark::State& state) {
  const std::string& root = BenchTree::Get().root();
  std::size_t files = 0;
  for (auto _ : state) {
    const std::vector<std::string> paths =
        brindlemoor::CollectFilesUnder(root, "*.json", brindlemoor::ScanHooks{});
    files = paths.size();
    benchmark::DoNotOptimize(paths.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * files));
  state.counters["files"] = static_cast<double>(files);
}
BENCHMARK(BM_CollectFilesUnder)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GetSubDirectories2016(benchmark::State& state) {
  const std::string& root = BenchTree::Get().root();
  std::size_t folders = 0;
  for (auto _ : state) {
    std::vector<std::string> list{root + "/"};
    brindlemoor::GetSubDirectories2016(list, true, brindlemoor::ScanHooks{});
    folders = list.size();
    benchmark::DoNotOptimize(list.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * folders));
  state.counters["folders"] = static_cast<double>(folders);
}
BENCHMARK(BM_GetSubDirectories2016)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
