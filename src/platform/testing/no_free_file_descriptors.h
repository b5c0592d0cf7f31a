#pragma once

#include <sys/resource.h>
#include <unistd.h>

namespace brindlemoor::testing {

// Lowers the limit of open files so that no further file or folder can be opened,
// and puts the old limit back when it goes out of scope.
class NoFreeFileDescriptors {
 public:
  NoFreeFileDescriptors() {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    const int lowest_free = ::dup(0);
    ::close(lowest_free);
    rlimit lowered = saved_;
    lowered.rlim_cur = static_cast<rlim_t>(lowest_free);
    ::setrlimit(RLIMIT_NOFILE, &lowered);
  }
  ~NoFreeFileDescriptors() { ::setrlimit(RLIMIT_NOFILE, &saved_); }
  NoFreeFileDescriptors(const NoFreeFileDescriptors&) = delete;
  NoFreeFileDescriptors& operator=(const NoFreeFileDescriptors&) = delete;

 private:
  rlimit saved_{};
};

}  // namespace brindlemoor::testing
