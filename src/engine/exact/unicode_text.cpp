#include "engine/exact/unicode_text.h"

#include <cstdint>
#include <cstring>

namespace brindlemoor::exact {

std::size_t ValidUtf8Prefix(std::string_view text, bool* cut) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  *cut = false;
  std::size_t i = 0;
  while (i < n) {
    // Plain ASCII goes sixteen bytes at a time.
    if (i + 16 <= n) {
      std::uint64_t a, b;
      std::memcpy(&a, s + i, 8);
      std::memcpy(&b, s + i + 8, 8);
      if (((a | b) & 0x8080808080808080ULL) == 0) {
        i += 16;
        continue;
      }
    }
    const unsigned char c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t len;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      if (c == 0xE0) lo = 0xA0;  // no overlong forms
      if (c == 0xED) hi = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      if (c == 0xF0) lo = 0x90;  // no overlong forms
      if (c == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    } else {
      return i;
    }
    for (std::size_t k = 1; k < len; ++k) {
      if (i + k >= n) {
        *cut = true;
        return i;
      }
      const unsigned char b = s[i + k];
      if (k == 1 ? (b < lo || b > hi) : (b & 0xC0) != 0x80) return i;
    }
    i += len;
  }
  return i;
}

void PositionCounter::Feed(std::string_view piece) {
  for (const char ch : piece) {
    if (pending_cr_) {
      pending_cr_ = false;
      ++pos_.line;
      pos_.column = 1;
      if (ch == '\n') continue;  // the LF of a CR LF pair
    }
    if (ch == '\r') {
      pending_cr_ = true;  // a CR takes no column
    } else if (ch == '\n') {
      ++pos_.line;
      pos_.column = 1;
    } else if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) {
      ++pos_.column;  // continuation bytes take none
    }
  }
}

TextPosition PositionCounter::Here(char next, bool has_next) const {
  if (!pending_cr_ || (has_next && next == '\n')) return pos_;
  return TextPosition{pos_.line + 1, 1};
}

}  // namespace brindlemoor::exact
