/*
 * Computes a source's result path: its file name without the last extension plus ".yml", placed
 * under text1, beside the source, or bare, then passed through CollapseBackslashes.
 */
#include "batch/output_path.h"

#include "filelist/path_cleanup.h"

namespace brindlemoor {

std::string FileNameOf(std::string_view path) {
  const auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string FolderOf(std::string_view path) {
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::string StripExtension(std::string_view name) {
  const auto dot = name.rfind('.');
  // A leading dot is not an extension, so ".json" stays whole.
  if (dot == std::string_view::npos || dot == 0) return std::string(name);
  return std::string(name.substr(0, dot));
}

std::string OutputPathFor(const std::string& source, const OutputOptions& options) {
  const std::string name = StripExtension(FileNameOf(source)) + ".yml";
  std::string path;
  if (options.option1) {
    path = options.text1 + "/" + name;
  } else if (options.option2) {
    const std::string folder = FolderOf(source);
    // An empty folder skips the join, so "config.json" gives "config.yml" rather than
    // "/config.yml".
    path = folder.empty() ? name : folder + "/" + name;
  } else {
    path = name;
  }
  return CollapseBackslashes(path, '/');
}

}  // namespace brindlemoor
