#pragma once
// The text of one JSON token (a string literal's content or a bare word)
// while it is being read.
//
// A token that lies within one piece of input is only looked at where it is;
// its bytes are copied only when the token must outlive that piece (it
// continues in the next one, or waits for what follows it). A token longer
// than kHeldLimit goes on in a temporary file, so memory stays bounded
// whatever a single string's size.

#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace brindlemoor {

class TokenText {
 public:
  static constexpr std::size_t kHeldLimit = 8u << 20;

  TokenText() = default;
  TokenText(const TokenText&) = delete;
  TokenText& operator=(const TokenText&) = delete;

  void Clear() {
    view_ = {};
    if (holding_) {
      held_.clear();
      holding_ = false;
      if (spill_ != nullptr) DropSpill();
    }
  }

  // Takes over the text of `other`, which is left empty.
  void Take(TokenText& other) {
    if (!other.holding_ && !holding_) {
      view_ = other.view_;
      other.view_ = {};
      return;
    }
    swap(other);
    other.Clear();
  }

  // Adds the next bytes of the token. Bytes that directly follow the ones
  // already seen in the same piece only widen the view.
  void Append(std::string_view bytes) {
    if (!holding_) {
      if (view_.empty()) {
        view_ = bytes;
        return;
      }
      if (view_.data() + view_.size() == bytes.data()) {
        view_ = std::string_view(view_.data(), view_.size() + bytes.size());
        return;
      }
      Hold();
    }
    AppendHeld(bytes);
  }

  // Copies the bytes, so the token survives its piece of input.
  void Hold();

  // The whole text; only while it is not spilled to a file.
  std::string_view view() const { return holding_ ? std::string_view(held_) : view_; }
  bool spilled() const { return spill_ != nullptr; }
  std::size_t size() const { return spilled_size_ + view().size(); }

  // Calls `visit` with the text's bytes in order, in one or more chunks.
  // Throws std::runtime_error when a spilled part cannot be read back.
  void ForEachChunk(const std::function<void(std::string_view)>& visit) const;

  void swap(TokenText& other) noexcept;

 private:
  struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };

  void AppendHeld(std::string_view bytes);
  void DropSpill();
  void Spill();

  std::string_view view_;
  std::string held_;
  bool holding_ = false;
  std::unique_ptr<std::FILE, FileCloser> spill_;
  std::size_t spilled_size_ = 0;
};

}  // namespace brindlemoor
