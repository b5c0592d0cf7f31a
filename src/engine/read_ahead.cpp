/*
 * Reads a file descriptor ahead on its own thread into a ring of kBlocks blocks while Read copies
 * them out in order. Fill fills the slot after the filled ones, and Read drains the slot at
 * first_. filled_, first_ and stop_ are shared under mutex_, and changed_ wakes whichever side
 * waits. A block marked last, at end of file or on a read error, ends the thread and is never
 * released, so later reads find it again.
 */
#include "engine/read_ahead.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace brindlemoor {

ReadAhead::ReadAhead(int fd) : fd_(fd), thread_([this] { Fill(); }) {}

ReadAhead::~ReadAhead() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void ReadAhead::Fill() {
  for (int next = 0;; next = (next + 1) % kBlocks) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [this] { return stop_ || filled_ < kBlocks; });
      if (stop_) return;
    }
    // The block is the thread's alone until it is counted as filled.
    Block& block = blocks_[next];
    block.size = 0;
    block.error = 0;
    block.last = false;
    while (block.size < kBlock) {
      const ssize_t n = ::read(fd_, block.data.get() + block.size, kBlock - block.size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        block.error = n < 0 ? errno : 0;
        block.last = true;
        break;
      }
      block.size += static_cast<std::size_t>(n);
    }
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      ++filled_;
    }
    changed_.notify_all();
    if (block.last) return;
  }
}

long ReadAhead::Read(char* out, std::size_t size, int* error) {
  std::size_t got = 0;
  while (got < size) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Once the last block is filled, filled_ never drops to zero again, so this wait never blocks
    // past the end.
    changed_.wait(lock, [this] { return filled_ > 0; });
    Block& block = blocks_[first_];
    lock.unlock();
    const std::size_t take = std::min(size - got, block.size - taken_);
    std::memcpy(out + got, block.data.get() + taken_, take);
    got += take;
    taken_ += take;
    if (taken_ < block.size) break;
    if (block.last) {
      // An error met after some bytes were copied is returned by the next call, which copies
      // nothing.
      if (block.error != 0 && got == 0) {
        *error = block.error;
        return -1;
      }
      // The end stays: later reads find the same last block, now empty.
      taken_ = block.size;
      return static_cast<long>(got);
    }
    lock.lock();
    first_ = (first_ + 1) % kBlocks;
    --filled_;
    taken_ = 0;
    lock.unlock();
    changed_.notify_all();
  }
  return static_cast<long>(got);
}

}  // namespace brindlemoor
