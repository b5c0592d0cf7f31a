#pragma once
// A byte buffer that is not filled with zeros when it is made or grows, so
// that a small document touches only the memory it uses: a batch converts
// thousands of small files, each with buffers sized for large ones.

#include <cstddef>
#include <cstring>
#include <memory>

namespace brindlemoor::exact {

class RawBuffer {
 public:
  char* data() { return bytes_.get(); }
  const char* data() const { return bytes_.get(); }
  std::size_t size() const { return size_; }

  // Makes the buffer `size` bytes long; its first `keep` bytes stay, the
  // rest is undefined.
  void Resize(std::size_t size, std::size_t keep) {
    if (size == size_) return;
    auto bytes = std::make_unique_for_overwrite<char[]>(size);
    if (keep > 0) std::memcpy(bytes.get(), bytes_.get(), keep);
    bytes_ = std::move(bytes);
    size_ = size;
  }

 private:
  std::unique_ptr<char[]> bytes_;
  std::size_t size_ = 0;
};

}  // namespace brindlemoor::exact
