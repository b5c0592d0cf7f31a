#pragma once
// A growing run of bytes for text that is built in place.
//
// Room at the end is handed out without being cleared first: std::string
// would fill every byte it grows by with zero before the caller overwrites
// it, which costs a call and a fill for each of the millions of short texts
// a large source produces.

#include <cstddef>
#include <memory>
#include <string_view>

#include "engine/byte_search.h"

namespace brindlemoor {

class TextBuffer {
 public:
  // Room for `size` more bytes at the end, to be written by the caller. The
  // pointer stays valid until the next call that grows the buffer.
  char* Grow(std::size_t size) {
    if (capacity_ - size_ < size) Reserve(size);
    char* room = data_.get() + size_;
    size_ += size;
    return room;
  }

  void Append(std::string_view text) { CopyBytes(Grow(text.size()), text.data(), text.size()); }
  void Clear() { size_ = 0; }
  // Clears and gives the memory back.
  void Release();

  const char* data() const { return data_.get(); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::string_view view() const { return {data_.get(), size_}; }

 private:
  // Makes room for `extra` more bytes, at least doubling the capacity.
  void Reserve(std::size_t extra);

  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace brindlemoor
