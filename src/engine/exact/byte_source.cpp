/*
 * Serves a conversion's source bytes from the start again. StringByteSource reads a memory view. A
 * FileByteSource on a regular file or block device seeks back to rewind. Other sources, and every
 * StreamByteSource, copy each chunk they read into a Spool: an unnamed temporary file appended in
 * order. Rewind then replays the spool, and once it is used up, reading resumes on the underlying
 * source, whose new chunks are appended again.
 */
#include "engine/exact/byte_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <istream>

#include "engine/exact/temporary_file.h"

namespace brindlemoor::exact {
namespace {

std::string Reason(int error) { return std::strerror(error); }

}  // namespace

bool StringByteSource::Read(char* data, std::size_t size, std::size_t* got, std::string*) {
  *got = std::min(size, bytes_.size() - at_);
  std::memcpy(data, bytes_.data() + at_, *got);
  at_ += *got;
  return true;
}

Spool::~Spool() {
  if (fd_ >= 0) ::close(fd_);
}

bool Spool::Keep(const char* data, std::size_t size, std::string* err) {
  if (size == 0) return true;
  if (fd_ < 0 && !OpenAnonymousFile(TemporaryFolder(), &fd_, err)) return false;
  // Writing at offset size_ keeps the spooled bytes in the order they were read.
  if (!WriteAllAt(fd_, data, size, size_, err)) return false;
  size_ += size;
  return true;
}

bool Spool::Replay(std::size_t* at, char* data, std::size_t size, std::size_t* got,
                   std::string* err) {
  *got = std::min(size, size_ - *at);
  if (!ReadAt(*at, data, *got, err)) return false;
  *at += *got;
  return true;
}

bool Spool::ReadAt(std::size_t at, char* data, std::size_t size, std::string* err) const {
  std::size_t got = 0;
  while (got < size) {
    // pread takes an explicit offset, so ReadAt needs no shared file position. A short read makes
    // the loop continue, and a zero return means fewer bytes were kept than size_ claims.
    const ssize_t n = ::pread(fd_, data + got, size - got, static_cast<off_t>(at + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *err = n < 0 ? Reason(errno) : "the temporary copy of the source is incomplete";
      return false;
    }
    got += static_cast<std::size_t>(n);
  }
  return true;
}

FileByteSource::~FileByteSource() {
  if (fd_ >= 0) ::close(fd_);
}

bool FileByteSource::Open(const std::string& path, std::string* err) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) {
    *err = Reason(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    *err = Reason(errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    *err = Reason(EISDIR);
    return false;
  }
  // Pipes, terminals and sockets cannot seek back, so their reads are spooled.
  seekable_ = S_ISREG(st.st_mode) || S_ISBLK(st.st_mode);
  return true;
}

bool FileByteSource::Read(char* data, std::size_t size, std::size_t* got, std::string* err) {
  if (replaying_) {
    if (!spool_.Replay(&replay_at_, data, size, got, err)) return false;
    if (*got > 0) return true;
    replaying_ = false;  // the spool is used up: on with the file
  }
  for (;;) {
    const ssize_t n = ::read(fd_, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *err = Reason(errno);
      return false;
    }
    *got = static_cast<std::size_t>(n);
    // A zero-byte read at the end is passed to Keep, which returns true at once.
    return seekable_ || spool_.Keep(data, *got, err);
  }
}

bool FileByteSource::Rewind(std::string* err) {
  if (seekable_) {
    if (::lseek(fd_, 0, SEEK_SET) == 0) return true;
    *err = Reason(errno);
    return false;
  }
  replaying_ = true;
  replay_at_ = 0;
  return true;
}

bool StreamByteSource::Read(char* data, std::size_t size, std::size_t* got, std::string* err) {
  if (replaying_) {
    if (!spool_.Replay(&replay_at_, data, size, got, err)) return false;
    if (*got > 0) return true;
    replaying_ = false;
  }
  *got = 0;
  // After the end or a failure, later reads return zero bytes without touching the stream.
  if (!in_.good()) return true;
  // A short final read sets eof and failbit, but gcount still counts the bytes it got.
  in_.read(data, static_cast<std::streamsize>(size));
  *got = static_cast<std::size_t>(in_.gcount());
  if (in_.bad()) {
    *err = "read error";
    return false;
  }
  return spool_.Keep(data, *got, err);
}

bool StreamByteSource::Rewind(std::string*) {
  replaying_ = true;
  replay_at_ = 0;
  return true;
}

}  // namespace brindlemoor::exact
