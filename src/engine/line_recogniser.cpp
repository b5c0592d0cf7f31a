#include "engine/line_recogniser.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/byte_search.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace brindlemoor {
namespace {

constexpr std::uint64_t kOne = 1;

// Bits [0, end) set; `end` below 64.
std::uint64_t Below(unsigned end) { return (kOne << end) - 1; }
// Bits above `at` set; `at` below 63.
std::uint64_t Above(unsigned at) { return ~((kOne << 1 << at) - 1); }
// Bits [from, to) set; `to` below 64.
std::uint64_t Between(unsigned from, unsigned to) { return Below(to) & ~Below(from); }

unsigned Lowest(std::uint64_t bits) { return static_cast<unsigned>(std::countr_zero(bits)); }
unsigned Highest(std::uint64_t bits) { return 63 - static_cast<unsigned>(std::countl_zero(bits)); }

}  // namespace

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define BRINDLEMOOR_MARK_WITH_AVX2 1
namespace {

// The same marks 32 bytes at a time, on processors that have AVX2 (most
// x86-64 processors since 2013); the program itself is built for any.
__attribute__((target("avx2"))) void MarkBlockWithAvx2(const char* p, std::uint64_t* blank,
                                                      std::uint64_t* control,
                                                      std::uint64_t* quote) {
  const __m256i space = _mm256_set1_epi8(' ');
  const __m256i tab = _mm256_set1_epi8('\t');
  const __m256i quote_mark = _mm256_set1_epi8('"');
  const __m256i backslash = _mm256_set1_epi8('\\');
  const __m256i highest_control = _mm256_set1_epi8(0x1F);
  const auto bits = [](__m256i hits) __attribute__((target("avx2"))) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(hits)));
  };
  const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
  const auto blanks = [&](__m256i b) __attribute__((target("avx2"))) {
    return bits(_mm256_or_si256(_mm256_cmpeq_epi8(b, space), _mm256_cmpeq_epi8(b, tab)));
  };
  const auto controls = [&](__m256i b) __attribute__((target("avx2"))) {
    return bits(_mm256_cmpeq_epi8(_mm256_min_epu8(b, highest_control), b));
  };
  const auto quotes = [&](__m256i b) __attribute__((target("avx2"))) {
    return bits(_mm256_or_si256(_mm256_cmpeq_epi8(b, quote_mark), _mm256_cmpeq_epi8(b, backslash)));
  };
  *blank = blanks(low) | (blanks(high) << 32);
  *control = controls(low) | (controls(high) << 32);
  *quote = quotes(low) | (quotes(high) << 32);
}

}  // namespace
#endif

bool LineRecogniser::WideMarksAvailable() {
#if defined(BRINDLEMOOR_MARK_WITH_AVX2)
  static const bool available = __builtin_cpu_supports("avx2");
  return available;
#else
  return false;
#endif
}

LineRecogniser::Marks LineRecogniser::MarkBlock(const char* p) const {
  Marks marks{0, 0, 0};
#if defined(BRINDLEMOOR_MARK_WITH_AVX2)
  if (wide_marks_) {
    MarkBlockWithAvx2(p, &marks.blank, &marks.control, &marks.quote);
    return marks;
  }
#endif
#if defined(__SSE2__)
  const __m128i space = _mm_set1_epi8(' ');
  const __m128i tab = _mm_set1_epi8('\t');
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i highest_control = _mm_set1_epi8(0x1F);
  for (int part = 0; part < 4; ++part) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * part));
    const auto bits = [](__m128i hits) {
      return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hits)));
    };
    const unsigned shift = 16 * static_cast<unsigned>(part);
    marks.blank |= bits(_mm_or_si128(_mm_cmpeq_epi8(block, space), _mm_cmpeq_epi8(block, tab)))
                   << shift;
    // A byte is a control character when the smaller of it and 0x1F is it.
    marks.control |= bits(_mm_cmpeq_epi8(_mm_min_epu8(block, highest_control), block)) << shift;
    marks.quote |=
        bits(_mm_or_si128(_mm_cmpeq_epi8(block, quote), _mm_cmpeq_epi8(block, backslash)))
        << shift;
  }
#else
  for (unsigned i = 0; i < 64; ++i) {
    const auto c = static_cast<unsigned char>(p[i]);
    marks.blank |= std::uint64_t{c == ' ' || c == '\t'} << i;
    marks.control |= std::uint64_t{c < 0x20} << i;
    marks.quote |= std::uint64_t{c == '"' || c == '\\'} << i;
  }
#endif
  return marks;
}

void LineRecogniser::MarkBlocks(const char* text, std::size_t size, std::size_t upto) {
  const std::size_t whole = size / 64;
  for (; marked_ < upto; ++marked_) {
    if (marked_ < whole) {
      marks_[marked_] = MarkBlock(text + 64 * marked_);
    } else if (marked_ == whole) {
      // The last bytes, followed by zero bytes: control characters, so
      // they end the last line where the text ends.
      char last[64] = {};
      std::memcpy(last, text + 64 * whole, size - 64 * whole);
      marks_[whole] = MarkBlock(last);
    } else {
      marks_[marked_] = Marks{0, ~std::uint64_t{0}, 0};  // past the end: every byte ends a line
    }
  }
}

void LineRecogniser::Recognise(std::string_view run, std::size_t from,
                               std::vector<RecognisedLine>* out) {
  const std::size_t n = run.size();
  if (from >= n) return;
  const char* text = run.data() + from;
  const std::size_t size = n - from;
  const std::size_t blocks = size / 64 + 2;
  if (marks_.size() < blocks) marks_.resize(blocks);
  marked_ = 0;
  std::size_t at = from;
  while (at < n) {
    // A line's window reaches into the block after its first. The bytes
    // are marked a little ahead of the lines, so that they are still in
    // the nearest cache when the lines are taken apart.
    const std::size_t needed = (at - from) / 64 + 2;
    if (needed > marked_) MarkBlocks(text, size, std::min(blocks, needed + kMarkAhead));
    const std::size_t next = TakeShortLine(run, from, at, out);
    at = next != 0 ? next : TakeAnyLine(run, at, out);
  }
}

std::size_t LineRecogniser::TakeAnyLine(std::string_view run, std::size_t at,
                                        std::vector<RecognisedLine>* out) {
  const char* p = run.data();
  const std::size_t n = run.size();
  const std::size_t text = SkipBlanks(p, at, n);
  const std::size_t end = FindEitherByte<'\n', '\r'>(p, text, n);
  CommonLine common;
  RecogniseLine(std::string_view(p + at, end - at), text - at, keys_, &common);
  out->push_back(RecognisedLine::Of(run, std::string_view(p + at, end - at), text - at, common));
  return NextLineStart(p, end, n);
}

std::size_t LineRecogniser::TakeShortLine(std::string_view run, std::size_t from, std::size_t at,
                                          std::vector<RecognisedLine>* out) {
  // The marks of the 64 bytes from the line's start.
  const std::size_t offset = at - from;
  const Marks* here = &marks_[offset / 64];
  const auto shift = static_cast<unsigned>(offset % 64);
  const auto window = [&](std::uint64_t Marks::*kind) {
    return (here[0].*kind >> shift) | ((here[1].*kind << 1) << (63 - shift));
  };
  const std::uint64_t nonblank = ~window(&Marks::blank);
  const std::uint64_t control = window(&Marks::control);
  const std::uint64_t ends = control & nonblank;
  if (ends == 0) return 0;  // 64 bytes or more
  const unsigned end = Lowest(ends);
  const char* s = run.data() + at;
  const std::size_t left = run.size() - at;
  if (end < left && s[end] != '\n' && s[end] != '\r') return 0;  // another control character
  const unsigned indent = Lowest(nonblank);

  RecognisedLine& line = out->emplace_back();
  line.begin = static_cast<std::uint32_t>(at);
  line.size = end;
  line.indent = indent;
  const std::size_t next = NextLineStart(run.data(), at + end, run.size());
  if (indent == end) return next;  // blanks only

  // The line's text without blanks at either end, and without a last comma.
  std::uint64_t text = nonblank & Below(end);
  unsigned last = Highest(text);
  // Whether a comma ends the line varies from line to line: it is taken off
  // without a branch the processor would often guess wrong.
  const bool comma = s[last] == ',';
  line.comma = comma;
  text &= ~(std::uint64_t{comma} << last);
  if (text == 0) return next;
  last = Highest(text);
  const unsigned stop = last + 1;
  const auto at_offset = [&](unsigned i) { return static_cast<std::uint32_t>(at + i); };
  const auto value = [&](unsigned from_byte, unsigned to_byte, bool is_string) {
    line.value_begin = at_offset(from_byte);
    line.value_size = to_byte - from_byte;
    line.value_is_string = is_string;
    line.value_plain =
        ValueCanStandBare(std::string_view(s + from_byte, to_byte - from_byte), is_string);
  };
  const char first = s[indent];
  if (stop - indent == 1 && (first == '{' || first == '[' || first == '}' || first == ']')) {
    const bool opens = first == '{' || first == '[';
    if (opens && line.comma) return next;
    line.shape = opens ? CommonLine::Shape::kOpen : CommonLine::Shape::kClose;
    line.object = first == '{' || first == '}';
    return next;
  }
  if (first != '"') {
    if (IsJsonWord(std::string_view(s + indent, stop - indent))) {
      value(indent, stop, false);
      line.shape = CommonLine::Shape::kItem;
    }
    return next;
  }
  // The key's closing quotation mark; a backslash first leaves the line to
  // the token-by-token reading.
  const std::uint64_t marks_in_text = window(&Marks::quote) & Below(stop);
  const std::uint64_t after_key_start = marks_in_text & Above(indent);
  if (after_key_start == 0) return next;
  const unsigned close = Lowest(after_key_start);
  if (s[close] != '"') return next;
  const std::uint64_t after_key = text & Above(close);
  if (after_key == 0) {
    // A string list item.
    if ((control & Between(indent + 1, close)) == 0) {
      value(indent + 1, close, true);
      line.shape = CommonLine::Shape::kItem;
    }
    return next;
  }
  const unsigned colon = Lowest(after_key);
  if (s[colon] != ':') return next;
  const std::uint64_t after_colon = after_key & Above(colon);
  if (after_colon == 0) return next;
  const unsigned start = Lowest(after_colon);
  line.key_begin = at_offset(indent + 1);
  line.key_size = close - indent - 1;
  if (s[start] == '"') {
    // The value's closing quotation mark ends the text, with no quotation
    // mark, backslash or control character before it.
    if (stop - start < 2 || s[last] != '"' || (marks_in_text & Between(start + 1, last)) != 0 ||
        (control & Between(start + 1, last)) != 0) {
      return next;
    }
    value(start + 1, last, true);
    line.shape = CommonLine::Shape::kMember;
    return next;
  }
  if (s[start] == '{' || s[start] == '[') {
    line.object = s[start] == '{';
    line.closed = stop - start == 2 && s[start + 1] == (line.object ? '}' : ']');
    if ((stop - start != 1 && !line.closed) || (line.comma && !line.closed)) return next;
    line.shape = CommonLine::Shape::kKeyOpens;
    return next;
  }
  if (!IsJsonWord(std::string_view(s + start, stop - start))) return next;
  value(start, stop, false);
  line.shape = CommonLine::Shape::kMember;
  return next;
}

}  // namespace brindlemoor
