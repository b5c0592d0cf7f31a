/*
 * Schedules the jobs of a parallel run and makes keys that identify files. The constructor gives
 * every file a queue of the jobs that touch it in job order, with a head index per queue. A job is
 * ready when it heads every one of its queues; Next hands out the lowest ready job, and Finish
 * moves the heads past a finished job and frees the new heads that are now first everywhere.
 */
#include "cli/job_order.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace brindlemoor {

JobOrder::JobOrder(const std::vector<std::vector<std::string>>& files)
    : files_(files) {
  for (std::size_t job = 0; job < files_.size(); ++job) {
    std::vector<std::string>& keys = files_[job];
    std::sort(keys.begin(), keys.end());
    // Duplicate keys are removed so that a job whose source is its own result is queued only once
    // on that file and never waits for itself.
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    for (const std::string& key : keys) {
      queues_[key].push_back(job);
      // emplace leaves an existing head at 0; it only adds heads for keys seen for the first time.
      queue_heads_.emplace(key, 0);
    }
  }
  for (std::size_t job = 0; job < files_.size(); ++job) {
    if (MayStart(job)) ready_.insert(job);
  }
}

bool JobOrder::MayStart(std::size_t job) const {
  for (const std::string& key : files_[job]) {
    // A job that is not first in any one of its file queues still has an earlier unfinished job on
    // that file.
    if (queues_.at(key)[queue_heads_.at(key)] != job) return false;
  }
  return true;
}

std::optional<std::size_t> JobOrder::Next() {
  if (ready_.empty()) return std::nullopt;
  // ready_ is an ordered set, so begin() is the lowest-numbered free job.
  const std::size_t job = *ready_.begin();
  ready_.erase(ready_.begin());
  ++taken_count_;
  return job;
}

void JobOrder::Finish(std::size_t job) {
  for (const std::string& key : files_[job]) {
    // Only the new head of each queue can have become free, and it is added only if it also heads
    // all of its other queues.
    const std::size_t head = ++queue_heads_.at(key);
    const std::vector<std::size_t>& queue = queues_.at(key);
    if (head < queue.size() && MayStart(queue[head])) ready_.insert(queue[head]);
  }
}

namespace {

// `path` made absolute, with links in its existing part resolved.
std::string Resolved(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // An empty path is taken as the current folder.
  const fs::path absolute = fs::absolute(path.empty() ? "." : path, ec);
  if (ec) return path;
  const fs::path resolved = fs::weakly_canonical(absolute, ec);
  // If canonical resolution fails, the absolute path is normalized lexically instead, removing "."
  // and "..".
  return (ec ? absolute.lexically_normal() : resolved).string();
}

}  // namespace

std::string FileKeys::Of(const std::string& path) {
  struct stat info;
  // stat follows links, so symbolic and hard links to one existing file give the same device and
  // inode key.
  if (::stat(path.c_str(), &info) == 0) {
    return "file " + std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
  }
  const std::size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // With an empty last part (a trailing slash), ".", or "..", there is no file name to split off,
  // so the whole path is resolved.
  if (name.empty() || name == "." || name == "..") return "path " + Resolved(path);
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  auto known = folders_.find(folder);
  // Resolutions are cached by the folder exactly as spelt, so files sharing that spelling resolve
  // their folder only once.
  if (known == folders_.end()) known = folders_.emplace(folder, Resolved(folder)).first;
  const std::string& resolved = known->second;
  // Avoids a doubled slash when the folder resolves to the root "/".
  return "path " + resolved + (resolved.ends_with('/') ? "" : "/") + name;
}

}  // namespace brindlemoor
