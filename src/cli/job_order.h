#pragma once
// The order in which a parallel run hands out its sources. Jobs are numbered
// in PATH order; each names the files it touches (its source and its result).
// A job may start only when every earlier job that touches one of the same
// files has finished, so two sources with one result are written one after
// the other in PATH order (the later wins, as in a run of one job at a time),
// and a result is never written while an earlier source of that name is
// still being read, nor read before an earlier job has written it.
//
// Not thread-safe: the caller holds its own lock around every call.

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace brindlemoor {

class JobOrder {
 public:
  // `files[i]`: the keys of the files job i touches (see FileKey); equal
  // keys mean the same file. A job with no keys waits for nothing.
  explicit JobOrder(const std::vector<std::vector<std::string>>& files);

  // The lowest-numbered job that may start now and is not taken yet, taken
  // for the caller; nothing when every free job waits for a running one or
  // none is left.
  std::optional<std::size_t> Next();
  // Marks a taken job finished, which may free later jobs.
  void Finish(std::size_t job);

  // True once every job has been taken.
  bool AllTaken() const { return taken_count_ == files_.size(); }

 private:
  bool MayStart(std::size_t job) const;

  std::vector<std::vector<std::string>> files_;  // per job, without repeats
  // For every file, the unfinished jobs that touch it, in job order.
  std::unordered_map<std::string, std::vector<std::size_t>> queues_;
  std::unordered_map<std::string, std::size_t> queue_heads_;  // first unfinished entry
  std::set<std::size_t> ready_;                               // free and not taken
  std::size_t taken_count_ = 0;
};

// Keys that are equal for two paths exactly when they name the same file:
// device and inode for an existing file (links followed, hard links
// included); for a missing one the absolute path with links in its existing
// folders resolved and "." and ".." removed. The resolved form of each
// folder is kept, so many files in one folder cost one stat() each.
class FileKeys {
 public:
  std::string Of(const std::string& path);

 private:
  std::unordered_map<std::string, std::string> folders_;  // as given -> resolved
};

}  // namespace brindlemoor
