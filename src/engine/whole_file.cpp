/*
 * Reads a file with open and read in 64 KiB steps, appending each step to the caller's string.
 */
#include "engine/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace brindlemoor {

bool ReadWholeFile(const std::string& path, std::string* bytes, std::string* err) {
  bytes->clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *err = path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  // The size is used only for regular files; for any other kind the string grows as bytes arrive.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    bytes->reserve(static_cast<std::size_t>(st.st_size));
  }
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      // A read cut short by a signal is tried again.
      if (errno == EINTR) continue;
      *err = path + ": " + std::strerror(errno);  // a folder gives EISDIR here
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    bytes->append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return true;
}

}  // namespace brindlemoor
