/*
 * Release frees the byte array; Reserve replaces it with a larger one that holds the same bytes.
 */
#include "engine/text_buffer.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace brindlemoor {

void TextBuffer::Release() {
  data_.reset();
  size_ = capacity_ = 0;
}

void TextBuffer::Reserve(std::size_t extra) {
  // Refuses a request that would take size_ + extra past half of SIZE_MAX, throwing as a failed
  // allocation would.
  if (extra > SIZE_MAX / 2 - size_) throw std::bad_alloc();
  std::size_t capacity = capacity_ > 0 ? capacity_ : 256;
  while (capacity - size_ < extra) capacity *= 2;
  std::unique_ptr<char[]> grown(new char[capacity]);
  if (size_ > 0) std::memcpy(grown.get(), data_.get(), size_);
  data_ = std::move(grown);
  capacity_ = capacity;
}

}  // namespace brindlemoor
