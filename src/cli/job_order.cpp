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
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    for (const std::string& key : keys) queues_[key].push_back(job);
  }
  for (std::size_t job = 0; job < files_.size(); ++job) {
    if (MayStart(job)) ready_.insert(job);
  }
}

bool JobOrder::MayStart(std::size_t job) const {
  for (const std::string& key : files_[job]) {
    const std::vector<std::size_t>& queue = queues_.at(key);
    const auto head = queue_heads_.find(key);
    if (queue[head == queue_heads_.end() ? 0 : head->second] != job) return false;
  }
  return true;
}

std::optional<std::size_t> JobOrder::Next() {
  if (ready_.empty()) return std::nullopt;
  const std::size_t job = *ready_.begin();
  ready_.erase(ready_.begin());
  ++taken_count_;
  return job;
}

void JobOrder::Finish(std::size_t job) {
  for (const std::string& key : files_[job]) {
    const std::size_t head = ++queue_heads_[key];
    const std::vector<std::size_t>& queue = queues_.at(key);
    if (head < queue.size() && MayStart(queue[head])) ready_.insert(queue[head]);
  }
}

std::string FileKey(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) == 0) {
    return "file " + std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
  }
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path absolute = fs::absolute(path, ec);
  if (ec) return "path " + path;
  const fs::path resolved = fs::weakly_canonical(absolute, ec);
  return "path " + (ec ? absolute.lexically_normal() : resolved).string();
}

}  // namespace brindlemoor
