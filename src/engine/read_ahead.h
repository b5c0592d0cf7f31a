#pragma once
// Reads a file on a thread of its own, a few blocks ahead of its caller, so
// that copying the file's bytes out of the system overlaps the caller's work
// on the bytes before them.

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>

namespace brindlemoor {

class ReadAhead {
 public:
  // Starts reading `fd` (which stays the caller's) from where it stands.
  // Throws std::system_error when no thread can be started.
  explicit ReadAhead(int fd);
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // Like read(2) of `size` bytes, but fills `out` as far as the file goes:
  // the bytes given (0 at the end), or -1 with the system's error number in
  // `*error`.
  long Read(char* out, std::size_t size, int* error);

 private:
  static constexpr std::size_t kBlock = 256u << 10;
  static constexpr int kBlocks = 4;

  struct Block {
    std::unique_ptr<char[]> data{new char[kBlock]};
    std::size_t size = 0;
    int error = 0;     // errno of a failed read, ending the file
    bool last = false;  // no block follows this one
  };

  void Fill();

  int fd_;
  Block blocks_[kBlocks];
  int first_ = 0;  // the block the caller reads from
  int filled_ = 0;  // blocks ready for the caller, from first_ on
  std::size_t taken_ = 0;  // bytes of the first block already given out
  bool stop_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::thread thread_;
};

}  // namespace brindlemoor
