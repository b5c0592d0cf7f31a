#pragma once
// Small UTF-8 helpers shared by the source decoding and the converter.

#include <cstddef>
#include <string>
#include <string_view>

namespace brindlemoor::exact {

// Appends the UTF-8 form of a Unicode scalar value (not a surrogate).
void AppendUtf8(std::string* out, char32_t c);

// Checks that `text` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF). On failure `*bad_offset` is the offset of the
// first byte of the faulty sequence.
bool IsValidUtf8(std::string_view text, std::size_t* bad_offset);

// 1-based line and column of a byte offset: lines end at LF, CR LF or CR;
// the column counts characters (code points) from the start of the line.
struct TextPosition {
  std::size_t line = 1;
  std::size_t column = 1;
};
TextPosition PositionOf(std::string_view text, std::size_t offset);

// Positions of several offsets in one pass; offsets must not decrease.
class PositionCounter {
 public:
  explicit PositionCounter(std::string_view text) : text_(text) {}
  TextPosition At(std::size_t offset);

 private:
  std::string_view text_;
  std::size_t done_ = 0;  // bytes counted so far
  TextPosition pos_;
};

}  // namespace brindlemoor::exact
