/*
 * Holds the copying and spilling side of TokenText. Hold copies the viewed bytes into held_, and
 * AppendHeld grows that copy. Whenever held_ passes kHeldLimit, Spill moves it to the end of a
 * temporary file, so held_ keeps only the tail after spilled_size_ bytes. ForEachChunk replays the
 * file and then that tail.
 */
#include "engine/token_text.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace brindlemoor {
namespace {

// Spilled text is read back in chunks of 1 MiB (1u << 20 bytes).
constexpr std::size_t kReadBack = 1u << 20;

std::runtime_error SpillFailure(const char* what) {
  return std::runtime_error(std::string("cannot hold a very long string in a temporary file (") +
                            what + ": " + std::strerror(errno) + ")");
}

}  // namespace

void TokenText::DropSpill() {
  spill_.reset();
  spilled_size_ = 0;
  // Gives back the memory of held_, which may have grown to kHeldLimit.
  held_.shrink_to_fit();
}

void TokenText::Hold() {
  if (holding_) return;
  held_.assign(view_);
  view_ = {};
  holding_ = true;
  if (held_.size() > kHeldLimit) Spill();
}

void TokenText::AppendHeld(std::string_view bytes) {
  held_.append(bytes);
  if (held_.size() > kHeldLimit) Spill();
}

void TokenText::Spill() {
  if (spill_ == nullptr) {
    spill_.reset(std::tmpfile());
    if (spill_ == nullptr) throw SpillFailure("create");
  }
  if (std::fwrite(held_.data(), 1, held_.size(), spill_.get()) != held_.size()) {
    throw SpillFailure("write");
  }
  spilled_size_ += held_.size();
  held_.clear();
}

void TokenText::ForEachChunk(const std::function<void(std::string_view)>& visit) const {
  if (spill_ != nullptr) {
    std::FILE* file = spill_.get();
    // Pending writes must reach the file before it is read again from the start.
    if (std::fflush(file) != 0 || std::fseek(file, 0, SEEK_SET) != 0) throw SpillFailure("read");
    std::vector<char> chunk(kReadBack);
    std::size_t left = spilled_size_;
    while (left > 0) {
      const std::size_t want = left < chunk.size() ? left : chunk.size();
      if (std::fread(chunk.data(), 1, want, file) != want) throw SpillFailure("read");
      visit(std::string_view(chunk.data(), want));
      left -= want;
    }
    // Returns to the end, so a later Spill appends after what was just read.
    if (std::fseek(file, 0, SEEK_END) != 0) throw SpillFailure("read");
  }
  if (!view().empty()) visit(view());
}

void TokenText::swap(TokenText& other) noexcept {
  std::swap(view_, other.view_);
  held_.swap(other.held_);
  std::swap(holding_, other.holding_);
  spill_.swap(other.spill_);
  std::swap(spilled_size_, other.spilled_size_);
}

}  // namespace brindlemoor
