// Speed of turning a large folder tree into its file list: a generated tree
// of 5,000 folders holding 50,000 ".json" files is scanned the way "Add All
// JSON File(s) In Folder" and the command-line tool scan a folder. Prints
// files (or folders) per second; the tree lives in the system's temporary
// folder and is removed at exit. Figures are for a warm file system cache.

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "filelist/folder_files.h"
#include "filelist/folder_scan.h"
#include "bench_tree.h"

namespace {

// The generated tree, made on first use and removed when the program ends.
const std::string& Tree() {
  static const brindlemoor::bench::BenchTree tree;
  return tree.tree();
}

void BM_CollectFilesUnder(benchmark::State& state) {
  const std::string& root = Tree();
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
  const std::string& root = Tree();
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
