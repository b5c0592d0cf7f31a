/*
 * Provides spool files: TemporaryFolder picks TMPDIR or /tmp, OpenAnonymousFile gives a read-write
 * file with no name, and WriteAllAt keeps writing until every byte is out.
 */
#include "engine/exact/temporary_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace brindlemoor::exact {

std::string TemporaryFolder() {
  // An empty TMPDIR counts as unset.
  const char* dir = std::getenv("TMPDIR");
  return dir != nullptr && *dir != '\0' ? std::string(dir) : std::string("/tmp");
}

bool OpenAnonymousFile(const std::string& folder, int* fd, std::string* err) {
  *fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (*fd >= 0) return true;
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
    *err = std::strerror(errno);
    return false;
  }
  // In the fallback, mkostemp fills in the XXXXXX, and the name is unlinked at once, so only the
  // descriptor leads to the file.
  std::string name = folder + "/.brindlemoor-spool-XXXXXX";
  *fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (*fd < 0) {
    *err = std::strerror(errno);
    return false;
  }
  ::unlink(name.c_str());
  return true;
}

bool WriteAllAt(int fd, const char* data, std::size_t size, std::size_t offset, std::string* err) {
  while (size > 0) {
    // Uses write when offset is kAtFilePosition and pwrite otherwise; short writes loop, EINTR
    // retries, and a write of zero bytes becomes EIO.
    const ssize_t n = offset == kAtFilePosition
                          ? ::write(fd, data, size)
                          : ::pwrite(fd, data, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *err = std::strerror(n < 0 ? errno : EIO);
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
    if (offset != kAtFilePosition) offset += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace brindlemoor::exact
