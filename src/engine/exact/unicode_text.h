#pragma once
// Small UTF-8 helpers shared by the source decoding and the converter.

#include <cstddef>
#include <string_view>

namespace brindlemoor::exact {

// Writes the UTF-8 form of a Unicode scalar value (not a surrogate) at
// `out`, which has room for 4 bytes; returns the bytes written.
inline std::size_t PutUtf8(char* out, char32_t c) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (c >> 18));
  out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

// The length of the longest prefix of `text` that is well-formed UTF-8.
// `*cut` tells whether the bytes after it are only the start of a character
// that the text's end cut off (more bytes could complete it), rather than
// a fault.
std::size_t ValidUtf8Prefix(std::string_view text, bool* cut);

// 1-based line and column of a place in a text: lines end at LF, CR LF or
// CR; the column counts characters (code points) from the start of the line.
struct TextPosition {
  std::size_t line = 1;
  std::size_t column = 1;
};

// Counts lines and columns over a text that arrives in pieces.
class PositionCounter {
 public:
  // Counts `piece`, the text's continuation.
  void Feed(std::string_view piece);
  // The position of the next byte, given that byte (`has_next` false at
  // the end of the text): a CR just before it ends a line unless the byte
  // is the LF of a CR LF pair.
  TextPosition Here(char next, bool has_next) const;

 private:
  TextPosition pos_;
  bool pending_cr_ = false;
};

}  // namespace brindlemoor::exact
