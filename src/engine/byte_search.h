#pragma once
// Finding the first of two given bytes in a short piece of text.
//
// Lines and string literals are short, so a library call per search (memchr
// twice) costs more than the search itself. These searches run inline:
// sixteen bytes at a time where SSE2 is there (every x86-64), then eight at a
// time in a plain 64-bit word, then byte by byte. They never read outside
// the given range.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace brindlemoor {

// The index of the first byte equal to `a` or `b` in data[from, size), or
// size when there is none. A `from` past the end (a scan that stepped over
// an escaped last byte) is given back as it is.
template <char a, char b>
inline std::size_t FindEitherByte(const char* data, std::size_t from, std::size_t size) {
  if (from >= size) return from;
  std::size_t i = from;
#if defined(__SSE2__)
  if (size - i >= 16) {
    const __m128i first = _mm_set1_epi8(a);
    const __m128i second = _mm_set1_epi8(b);
    // Thirty-two bytes per step cover most lines at once, so the loop's
    // exit is rarely a surprise to the branch predictor.
    while (size - i >= 32) {
      const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
      const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 16));
      const auto low_hits = static_cast<unsigned>(_mm_movemask_epi8(
          _mm_or_si128(_mm_cmpeq_epi8(low, first), _mm_cmpeq_epi8(low, second))));
      const auto high_hits = static_cast<unsigned>(_mm_movemask_epi8(
          _mm_or_si128(_mm_cmpeq_epi8(high, first), _mm_cmpeq_epi8(high, second))));
      const unsigned hits = low_hits | (high_hits << 16);
      if (hits != 0) return i + static_cast<std::size_t>(std::countr_zero(hits));
      i += 32;
    }
    if (size - i >= 16) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
      const int hits = _mm_movemask_epi8(
          _mm_or_si128(_mm_cmpeq_epi8(block, first), _mm_cmpeq_epi8(block, second)));
      if (hits != 0) return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(hits)));
      i += 16;
    }
  }
#endif
  if constexpr (std::endian::native == std::endian::little) {
    // XOR with the byte repeated turns a matching byte into zero, and the
    // classic zero-byte test marks it. Only the lowest mark is used, which
    // the test gets exactly right (a false mark can only follow a true one).
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHigh = 0x8080808080808080u;
    constexpr std::uint64_t kFirst = kOnes * static_cast<unsigned char>(a);
    constexpr std::uint64_t kSecond = kOnes * static_cast<unsigned char>(b);
    while (size - i >= 8) {
      std::uint64_t word;
      std::memcpy(&word, data + i, 8);
      const std::uint64_t x = word ^ kFirst;
      const std::uint64_t y = word ^ kSecond;
      const std::uint64_t hits = (((x - kOnes) & ~x) | ((y - kOnes) & ~y)) & kHigh;
      if (hits != 0) return i + static_cast<std::size_t>(std::countr_zero(hits) >> 3);
      i += 8;
    }
  }
  while (i < size && data[i] != a && data[i] != b) ++i;
  return i;
}

// The index of the first byte in data[from, size) that is neither a space
// nor a TAB, or size (`from` when that is past the end). Indentation is
// skipped a block at a time without a branch per byte, so its varying width
// costs no mispredicted loop exit.
inline std::size_t SkipBlanks(const char* data, std::size_t from, std::size_t size) {
  if (from >= size) return from;
  std::size_t i = from;
#if defined(__SSE2__)
  if (size - i >= 16) {
    const __m128i space = _mm_set1_epi8(' ');
    const __m128i tab = _mm_set1_epi8('\t');
    do {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
      const unsigned blanks = static_cast<unsigned>(_mm_movemask_epi8(
          _mm_or_si128(_mm_cmpeq_epi8(block, space), _mm_cmpeq_epi8(block, tab))));
      if (blanks != 0xFFFFu) return i + static_cast<std::size_t>(std::countr_one(blanks));
      i += 16;
    } while (size - i >= 16);
  }
#endif
  if constexpr (std::endian::native == std::endian::little) {
    // Marks exactly the zero bytes of the word XORed with a blank repeated:
    // 0x80 in each byte that matched, 0 elsewhere.
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;
    constexpr auto matches = [](std::uint64_t x) { return ~(((x & kLow7) + kLow7) | x | kLow7); };
    constexpr std::uint64_t kSpaces = 0x2020202020202020u;
    constexpr std::uint64_t kTabs = 0x0909090909090909u;
    while (size - i >= 8) {
      std::uint64_t word;
      std::memcpy(&word, data + i, 8);
      const std::uint64_t others = ~(matches(word ^ kSpaces) | matches(word ^ kTabs)) & ~kLow7;
      if (others != 0) return i + static_cast<std::size_t>(std::countr_zero(others) >> 3);
      i += 8;
    }
  }
  while (i < size && (data[i] == ' ' || data[i] == '\t')) ++i;
  return i;
}

// Whether `marks` finds anything in a block of `width` bytes of p[0, size),
// size >= width: the blocks cover the range, the last one overlapping the
// one before instead of ending in a byte loop.
template <std::size_t width, typename Marks>
inline bool AnyBlockMarked(const char* p, std::size_t size, Marks marks) {
  for (std::size_t i = 0; i + width < size; i += width) {
    if (marks(p + i) != 0) return true;
  }
  return marks(p + size - width) != 0;
}

// Whether data[from, to) holds a byte equal to `a` or `b`. Meant for a range
// that usually holds none: blocks overlap at the end of the range instead of
// ending in a byte loop, so the only branch that varies is on the length.
template <char a, char b>
inline bool HasEitherByte(const char* data, std::size_t from, std::size_t to) {
  const std::size_t size = to - from;
  const char* p = data + from;
#if defined(__SSE2__)
  if (size >= 16) {
    const __m128i first = _mm_set1_epi8(a);
    const __m128i second = _mm_set1_epi8(b);
    const auto hits = [&](const char* at) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      return _mm_movemask_epi8(
          _mm_or_si128(_mm_cmpeq_epi8(block, first), _mm_cmpeq_epi8(block, second)));
    };
    return AnyBlockMarked<16>(p, size, hits);
  }
#endif
  if (size >= 8) {
    // Any mark of the zero-byte test means a match: a false mark can only
    // follow a true one.
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHigh = 0x8080808080808080u;
    constexpr std::uint64_t kFirst = kOnes * static_cast<unsigned char>(a);
    constexpr std::uint64_t kSecond = kOnes * static_cast<unsigned char>(b);
    const auto marks = [&](const char* at) {
      std::uint64_t word;
      std::memcpy(&word, at, 8);
      const std::uint64_t x = word ^ kFirst;
      const std::uint64_t y = word ^ kSecond;
      return (((x - kOnes) & ~x) | ((y - kOnes) & ~y)) & kHigh;
    };
    return AnyBlockMarked<8>(p, size, marks);
  }
  for (std::size_t i = 0; i < size; ++i) {
    if (p[i] == a || p[i] == b) return true;
  }
  return false;
}

// Whether data[from, to) holds a control character (a byte below 0x20), in
// the way of HasEitherByte.
inline bool HasControlByte(const char* data, std::size_t from, std::size_t to) {
  const std::size_t size = to - from;
  const char* p = data + from;
#if defined(__SSE2__)
  if (size >= 16) {
    const __m128i highest = _mm_set1_epi8(0x1F);
    // A byte is a control character when the smaller of it and 0x1F is it.
    const auto hits = [&](const char* at) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(block, highest), block));
    };
    return AnyBlockMarked<16>(p, size, hits);
  }
#endif
  if (size >= 8) {
    // The classic test for a byte below a bound: a mark only ever follows
    // a true one, so any mark means a match.
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHigh = 0x8080808080808080u;
    const auto marks = [&](const char* at) {
      std::uint64_t word;
      std::memcpy(&word, at, 8);
      return (word - kOnes * 0x20) & ~word & kHigh;
    };
    return AnyBlockMarked<8>(p, size, marks);
  }
  for (std::size_t i = 0; i < size; ++i) {
    if (static_cast<unsigned char>(p[i]) < 0x20) return true;
  }
  return false;
}

// A bit for each of the 64 bytes at `data` (all readable) that equals `a`
// or `b`: bit i for data[i].
template <char a, char b>
inline std::uint64_t MatchBits64(const char* data) {
#if defined(__SSE2__)
  const __m128i first = _mm_set1_epi8(a);
  const __m128i second = _mm_set1_epi8(b);
  std::uint64_t bits = 0;
  for (int part = 0; part < 4; ++part) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * part));
    const auto hits = static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(block, first), _mm_cmpeq_epi8(block, second)))));
    bits |= hits << (16 * part);
  }
  return bits;
#else
  std::uint64_t bits = 0;
  for (int i = 0; i < 64; ++i) {
    if (data[i] == a || data[i] == b) bits |= std::uint64_t{1} << i;
  }
  return bits;
#endif
}

// Copies `size` bytes like memcpy. Produced texts are mostly a few bytes
// long, and for those fixed-width moves (two of them, overlapping when the
// size is not a power of two) are cheaper than a library call.
// It runs for every text of every line: it is always inlined, as a call
// would cost as much as the copy.
[[gnu::always_inline]] inline void CopyBytes(char* to, const char* from, std::size_t size) {
  if (size > 32) {
    std::memcpy(to, from, size);
  } else if (size >= 16) {
    char head[16];
    char tail[16];
    std::memcpy(head, from, 16);
    std::memcpy(tail, from + size - 16, 16);
    std::memcpy(to, head, 16);
    std::memcpy(to + size - 16, tail, 16);
  } else if (size >= 8) {
    std::uint64_t head;
    std::uint64_t tail;
    std::memcpy(&head, from, 8);
    std::memcpy(&tail, from + size - 8, 8);
    std::memcpy(to, &head, 8);
    std::memcpy(to + size - 8, &tail, 8);
  } else if (size >= 4) {
    std::uint32_t head;
    std::uint32_t tail;
    std::memcpy(&head, from, 4);
    std::memcpy(&tail, from + size - 4, 4);
    std::memcpy(to, &head, 4);
    std::memcpy(to + size - 4, &tail, 4);
  } else if (size > 0) {
    const char first = from[0];
    const char middle = from[size / 2];
    const char last = from[size - 1];
    to[0] = first;
    to[size / 2] = middle;
    to[size - 1] = last;
  }
}

}  // namespace brindlemoor
