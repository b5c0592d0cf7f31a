/*
 * Builds a result in a temporary file and makes it visible only at Commit. Open follows symbolic
 * links and picks a target: a regular or missing result gets a temporary file beside it that is
 * renamed over it, while a device, a pipe or a result in a closed folder gets an unnamed spool
 * file that is copied in at Commit, as OpenForStream does for a stream. Write appends and counts
 * size_, and Restart empties the file. Abandon runs from the destructor, at the start of each Open
 * and at the end of every Commit; it closes the descriptor and unlinks any named temporary.
 */
#include "engine/exact/staged_result.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <random>

#include "engine/exact/temporary_file.h"

namespace brindlemoor::exact {
namespace {

std::string Reason(int error) { return std::strerror(error); }

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows symbolic links from `path` to the path they finally lead to
// (which need not exist). False with ELOOP after too many links.
bool FollowLinks(const std::string& path, std::string* target, std::string* err) {
  std::string p = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    // A path that lstat cannot reach, or one that is not a link, ends the walk and becomes the
    // target.
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      *target = p;
      return true;
    }
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(p.c_str(), buffer, sizeof buffer);
    if (n < 0) {
      *err = Reason(errno);
      return false;
    }
    const std::string link(buffer, static_cast<std::size_t>(n));
    // A relative link is resolved against the folder that holds the link, not the working
    // directory.
    p = link.front() == '/' ? link : FolderOf(p) + "/" + link;
  }
  *err = Reason(ELOOP);
  return false;
}

std::string RandomSuffix() {
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  // Seeded once per thread: asking the system for randomness costs more than
  // converting a small file, and a name taken is only tried again.
  thread_local std::mt19937 generator{std::random_device{}()};
  std::string s(6, 'x');
  for (char& c : s) c = kChars[generator() % (sizeof kChars - 1)];
  return s;
}

}  // namespace

StagedResult::~StagedResult() { Abandon(); }

bool StagedResult::Open(const std::string& path, std::string* err) {
  Abandon();
  if (!FollowLinks(path, &final_path_, err)) return false;
  struct stat st {};
  const bool exists = ::stat(final_path_.c_str(), &st) == 0;
  // A directory is refused; any other non-regular file gets an unnamed spool file in the temporary
  // folder and receives the text only at Commit.
  if (exists && !S_ISREG(st.st_mode)) {
    if (S_ISDIR(st.st_mode)) {
      *err = Reason(EISDIR);
      return false;
    }
    target_ = Target::kCopyToPath;
    return OpenAnonymousFile(TemporaryFolder(), &fd_, err);
  }
  if (exists) {
    // AT_EACCESS checks with the effective IDs, so an unwritable result is refused now rather than
    // at Commit.
    if (::faccessat(AT_FDCWD, final_path_.c_str(), W_OK, AT_EACCESS) != 0) {
      *err = Reason(errno);
      return false;
    }
    keep_mode_ = true;
    // Kept so that LinkAndRename can give the new file these bits instead of its creation mode.
    mode_ = st.st_mode & 07777;
  }
  target_ = Target::kReplaceFile;
  const std::string folder = FolderOf(final_path_);
  // The unnamed file lives in the result's own folder so that it can later be renamed over the
  // result.
  fd_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd_ >= 0) return true;
  if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
    // No unnamed files here: a hidden, recognisable name beside the result.
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
      named_temp_ = folder + "/." + NameOf(final_path_) + ".brindlemoor-" + RandomSuffix();
      fd_ = ::open(named_temp_.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
      // O_EXCL never reuses an existing name; EEXIST tries another suffix, and any other error
      // ends the attempts.
      if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ >= 0) return true;
    named_temp_.clear();
  }
  const int error = errno;
  // Only an existing result may fall back; a missing result in such a folder fails with the error.
  // keep_mode_ is cleared because the file is overwritten in place and keeps its own bits.
  if (exists && (error == EACCES || error == EPERM || error == EROFS)) {
    // The folder takes no new file, but the result itself may be written:
    // it gets the whole text at the end, as a device does.
    target_ = Target::kCopyToPath;
    keep_mode_ = false;
    return OpenAnonymousFile(TemporaryFolder(), &fd_, err);
  }
  *err = Reason(error);
  return false;
}

bool StagedResult::OpenForStream(std::ostream& out, std::string* err) {
  Abandon();
  target_ = Target::kCopyToStream;
  stream_ = &out;
  return OpenAnonymousFile(TemporaryFolder(), &fd_, err);
}

bool StagedResult::Write(std::string_view bytes, std::string* err) {
  if (!WriteAllAt(fd_, bytes.data(), bytes.size(), kAtFilePosition, err)) return false;
  size_ += bytes.size();
  return true;
}

bool StagedResult::Restart(std::string* err) {
  // Truncating alone would leave the position at the old end, and the next write would then leave
  // a hole before it.
  if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0) {
    *err = Reason(errno);
    return false;
  }
  size_ = 0;
  return true;
}

// Abandon runs on every path, so a second Commit, or one without an Open, fails with EBADF.
bool StagedResult::Commit(std::string* err) {
  bool ok = false;
  switch (target_) {
    case Target::kNone:
      *err = Reason(EBADF);
      return false;
    case Target::kReplaceFile:
      ok = LinkAndRename(err);
      break;
    case Target::kCopyToPath: {
      struct stat st {};
      const bool regular = ::stat(final_path_.c_str(), &st) == 0 && S_ISREG(st.st_mode);
      // O_TRUNC is used only for a regular file, as in the closed-folder case; a device or a pipe
      // is opened as it is.
      const int out = ::open(final_path_.c_str(), O_WRONLY | O_CLOEXEC | (regular ? O_TRUNC : 0));
      if (out < 0) {
        *err = Reason(errno);
        break;
      }
      ok = CopyTo(out, err);
      if (::close(out) != 0 && ok) {
        *err = Reason(errno);
        ok = false;
      }
      break;
    }
    case Target::kCopyToStream:
      ok = CopyTo(-1, err);
      break;
  }
  Abandon();
  return ok;
}

bool StagedResult::LinkAndRename(std::string* err) {
  // The mode is set before the file gets a name, so the file never appears with other bits.
  if (keep_mode_ && ::fchmod(fd_, mode_) != 0) {
    *err = Reason(errno);
    return false;
  }
  if (named_temp_.empty()) {
    // Give the unnamed file a name beside the result, then rename it over
    // the result. Linking by descriptor needs a privilege; the /proc path
    // of the descriptor does not.
    const std::string folder = FolderOf(final_path_);
    const std::string proc = "/proc/self/fd/" + std::to_string(fd_);
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::string name = folder + "/." + NameOf(final_path_) + ".brindlemoor-" + RandomSuffix();
      // The link is tried first by descriptor with AT_EMPTY_PATH, then through the /proc path; a
      // new name is tried only on EEXIST.
      if (::linkat(fd_, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0 ||
          ::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        named_temp_ = name;
        break;
      }
      if (errno != EEXIST) {
        *err = Reason(errno);
        return false;
      }
    }
    if (named_temp_.empty()) {
      *err = Reason(EEXIST);
      return false;
    }
  }
  if (::close(fd_) != 0) {
    // fd_ is cleared even on failure so that Abandon won't close it again; named_temp_ stays, so
    // Abandon unlinks it.
    fd_ = -1;
    *err = Reason(errno);
    return false;
  }
  fd_ = -1;
  // rename replaces the result in one step; if it fails, the Abandon in Commit removes the
  // temporary.
  if (::rename(named_temp_.c_str(), final_path_.c_str()) != 0) {
    *err = Reason(errno);
    return false;
  }
  // Cleared so that Abandon does not unlink the name that is now the result.
  named_temp_.clear();
  return true;
}

bool StagedResult::CopyTo(int out_fd, std::string* err) {
  char buffer[256 * 1024];
  std::size_t at = 0;
  while (at < size_) {
    const std::size_t want = std::min(sizeof buffer, size_ - at);
    // pread with an explicit offset does not depend on where the writes left the file position.
    const ssize_t n = ::pread(fd_, buffer, want, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *err = Reason(n < 0 ? errno : EIO);
      return false;
    }
    const std::size_t got = static_cast<std::size_t>(n);
    if (out_fd >= 0) {
      if (!WriteAllAt(out_fd, buffer, got, kAtFilePosition, err)) return false;
    } else if (!stream_->write(buffer, static_cast<std::streamsize>(got))) {
      *err = "write error";
      return false;
    }
    at += got;
  }
  if (out_fd < 0 && !stream_->flush()) {
    *err = "write error";
    return false;
  }
  return true;
}

void StagedResult::Abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!named_temp_.empty()) ::unlink(named_temp_.c_str());
  named_temp_.clear();
  target_ = Target::kNone;
  stream_ = nullptr;
  size_ = 0;
  keep_mode_ = false;
}

}  // namespace brindlemoor::exact
