/*
 * Turns the bytes of a source into UTF-8 text and hands it to the parser's cursor piece by piece.
 * Start rewinds the source, skips the byte-order mark and fills the first piece; from then on the
 * cursor calls NextPiece whenever it runs dry. The chunk holds visible text followed by bytes held
 * back, such as a UTF-8 sequence cut by the end of a read, and base_ keeps offsets counted from
 * the start of the text. UTF-8 is read straight into the chunk and checked; every other encoding
 * goes through the raw buffer and Decode. A fault is first only pending and becomes visible once
 * the cursor has used all the good text before it.
 */
#include "engine/exact/source_decoder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/exact/unicode_text.h"

namespace brindlemoor::exact {
namespace {

// Decoded text is handed to the parser in pieces of about this size.
constexpr std::size_t kChunk = 256 * 1024;
// Room kept free past the decoded text, for the last character decoded.
constexpr std::size_t kPad = 64;
// Undecoded bytes of the encodings that need decoding are read in pieces of
// this size; decoded they take at most 3 bytes each.
constexpr std::size_t kRawChunk = 64 * 1024;

// Windows-1252 characters for the bytes 0x80 to 0x9F; the five bytes the code
// page leaves undefined map to the C1 control of the same value, as Windows
// itself does.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// substr clamps to the input, so input shorter than the mark simply fails to match: "\xFF" against
// "\xFF\xFE" compares "\xFF" with two bytes.
bool StartsWith(std::string_view bytes, std::string_view mark) {
  return bytes.substr(0, mark.size()) == mark;
}

}  // namespace

// The first mark in table order that matches wins. mark_length is set on every path, and
// Windows-1252 is never returned here.
SourceEncoding DetectEncoding(std::string_view b, std::size_t* mark_length) {
  using namespace std::string_view_literals;
  struct Mark {
    std::string_view bytes;
    SourceEncoding encoding;
  };
  // UTF-32LE before UTF-16LE: its mark begins with the other's.
  static constexpr Mark kMarks[] = {{"\xEF\xBB\xBF"sv, SourceEncoding::kUtf8Mark},
                                    {"\xFF\xFE\x00\x00"sv, SourceEncoding::kUtf32Le},
                                    {"\x00\x00\xFE\xFF"sv, SourceEncoding::kUtf32Be},
                                    {"\xFF\xFE"sv, SourceEncoding::kUtf16Le},
                                    {"\xFE\xFF"sv, SourceEncoding::kUtf16Be}};
  for (const Mark& mark : kMarks) {
    if (StartsWith(b, mark.bytes)) {
      *mark_length = mark.bytes.size();
      return mark.encoding;
    }
  }
  *mark_length = 0;
  return SourceEncoding::kUtf8;
}

// Loops across pieces: it skips white space in the current piece and calls Next when that piece is
// used up. It returns with cur on the first other byte, or with cur == end at the end of the text
// or at a fault.
void DecodedCursor::SkipWhiteSpaceRun() {
  for (;;) {
#if defined(__SSE2__)
    const __m128i space = _mm_set1_epi8(' ');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i tab = _mm_set1_epi8('\t');
    // Runs only while 16 bytes remain, so the load never reads past end; the scalar loop below
    // takes the tail.
    while (end - cur >= 16) {
      const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cur));
      const __m128i ws = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(s, space), _mm_cmpeq_epi8(s, lf)),
                                      _mm_or_si128(_mm_cmpeq_epi8(s, cr), _mm_cmpeq_epi8(s, tab)));
      // movemask gives one bit per white-space byte, and the xor flips it to one bit per other
      // byte; ctz is then the index of the first. For "  \n x" the first four bytes are white
      // space, bit 4 is the lowest set bit, and cur moves on by 4.
      const unsigned other = static_cast<unsigned>(_mm_movemask_epi8(ws)) ^ 0xFFFFu;
      if (other != 0) {
        cur += __builtin_ctz(other);
        return;
      }
      cur += 16;
    }
#endif
    while (cur != end) {
      const char c = *cur;
      if (c != ' ' && c != '\n' && c != '\r' && c != '\t') return;
      ++cur;
    }
    // False means no more text (end or fault), and cur == end.
    if (!Next()) return;
  }
}

// Never refills: a run that reaches the piece's end stops there, and the caller must fetch the
// next piece to go on.
std::size_t DecodedCursor::PlainRun() const {
  const char* p = cur;
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i below_space = _mm_set1_epi8(0x1F);
  while (end - p >= 16) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // s <= 0x1F as unsigned bytes: max(s, 0x1F) == 0x1F.
    const __m128i stop = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(s, quote), _mm_cmpeq_epi8(s, backslash)),
        _mm_cmpeq_epi8(_mm_max_epu8(s, below_space), below_space));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(stop));
    // For "ab\"c" bit 2 is the lowest set bit, so the run is 2 bytes, plus the whole 16-byte
    // blocks passed before it.
    if (mask != 0) return static_cast<std::size_t>(p - cur) + __builtin_ctz(mask);
    p += 16;
  }
#endif
  while (p != end && *p != '"' && *p != '\\' && static_cast<unsigned char>(*p) >= 0x20) ++p;
  return static_cast<std::size_t>(p - cur);
}

SourceDecoder::SourceDecoder(ByteSource& source, SourceEncoding encoding,
                             std::size_t mark_length)
    : source_(source), encoding_(encoding), mark_length_(mark_length) {}

// Resets every piece of state, so the same decoder can start over for another pass over the
// source.
DecodedCursor SourceDecoder::Start() {
  chunk_.Resize(kChunk + kPad, 0);
  visible_ = filled_ = base_ = 0;
  done_ = false;
  raw_pos_ = raw_end_ = 0;
  raw_eof_ = false;
  fault_ = pending_fault_ = Fault::kNone;
  fault_reason_.clear();
  may_hold_low_surrogate_ = false;
  DecodedCursor c;
  c.decoder = this;
  c.cur = c.end = chunk_.data();
  std::string err;
  if (!source_.Rewind(&err)) {
    SetFault(Fault::kRead, 0, err);
    // Set directly rather than left pending, since no text comes before it.
    fault_ = Fault::kRead;
    return c;
  }
  // Leave the mark out of the text.
  std::size_t skip = mark_length_;
  // For UTF-8 the mark bytes are read from the source and thrown away; got == 0 means the source
  // is shorter than its mark.
  if (encoding_ == SourceEncoding::kUtf8 || encoding_ == SourceEncoding::kUtf8Mark) {
    while (skip > 0) {
      char mark[4];
      std::size_t got = 0;
      if (!source_.Read(mark, skip, &got, &err)) {
        SetFault(Fault::kRead, 0, err);
        fault_ = Fault::kRead;
        return c;
      }
      if (got == 0) break;
      skip -= got;
    }
  } else {
    // Other encodings read raw bytes until the mark is covered, then start decoding after it.
    raw_.Resize(kRawChunk + 8, 0);
    while (raw_end_ < skip && !raw_eof_) {
      if (!ReadRaw()) {
        fault_ = pending_fault_;
        return c;
      }
    }
    // min keeps raw_pos_ within what was read when the source is shorter than its mark.
    raw_pos_ = std::min(skip, raw_end_);
  }
  // Fills the first piece, so the returned cursor already points at text.
  Refill(c);
  return c;
}

// Looks for "\u" followed by "d" or "D" and a letter from c to f, in either
// case; one cut off by the piece's end counts too.
void SourceDecoder::NoteEscapes(const char* begin, const char* end) {
  for (const char* p = begin;
       (p = static_cast<const char*>(std::memchr(p, '\\', static_cast<std::size_t>(end - p)))) !=
       nullptr;
       ++p) {
    // An escape cut off by the piece's end may go on in the next piece, so the flag is set without
    // checking further.
    if (end - p < 4) {
      may_hold_low_surrogate_ = true;
      return;
    }
    // OR with 0x20 lowercases an ASCII letter, so one range test covers both c to f and C to F.
    const char c = static_cast<char>(p[3] | 0x20);
    if (p[1] == 'u' && (p[2] == 'd' || p[2] == 'D') && c >= 'c' && c <= 'f') {
      may_hold_low_surrogate_ = true;
      return;
    }
    if (p[1] == '\\') ++p;  // an escaped backslash
  }
}

// Only the first fault is kept. NextPiece turns it into fault_ once the visible text before it is
// used.
void SourceDecoder::SetFault(Fault fault, std::size_t at, std::string reason) {
  if (pending_fault_ != Fault::kNone) return;
  pending_fault_ = fault;
  fault_offset_ = at;
  fault_reason_ = std::move(reason);
}

void SourceDecoder::StopTooLong(DecodedCursor& c, std::size_t at, const char* what) {
  // It comes before any fault still pending further on.
  fault_ = pending_fault_ = Fault::kTooLong;
  fault_offset_ = at;
  // With what = "string" the reason reads "a string of 4 GiB or more".
  fault_reason_ = std::string("a ") + what + " of 4 GiB or more";
  // Cuts the cursor's piece at its position, so the parser finds no more text.
  c.end = c.cur;
}

bool SourceDecoder::Refill(DecodedCursor& c) {
  const Piece piece = NextPiece();
  c.cur = piece.begin;
  c.end = piece.end;
  return piece.begin != piece.end;
}

SourceDecoder::Piece SourceDecoder::NextPiece() {
  const char* const at = chunk_.data() + visible_;
  // Once faulted or done, every call returns the same empty piece.
  if (fault_ != Fault::kNone || done_) return Piece{at, at};
  // visible_ == filled_ means no bytes are held back, so no more good text can come before the
  // pending fault.
  if (pending_fault_ != Fault::kNone && visible_ == filled_) {
    fault_ = pending_fault_;
    return Piece{at, at};
  }
  // The visible text is used up; what was held back moves to the front.
  base_ += visible_;
  std::memmove(chunk_.data(), chunk_.data() + visible_, filled_ - visible_);
  filled_ -= visible_;
  visible_ = 0;
  const bool utf8 = encoding_ == SourceEncoding::kUtf8 || encoding_ == SourceEncoding::kUtf8Mark;
  // A fill may make nothing visible, for example when a read ends inside a character, so it is
  // repeated until text shows or no more can come.
  while (visible_ == 0 && (utf8 ? FillUtf8() : FillDecoded())) {
  }
  const Piece piece{chunk_.data(), chunk_.data() + visible_};
  // Once the flag is set the scans stop for the rest of the text.
  if (!may_hold_low_surrogate_) NoteEscapes(piece.begin, piece.end);
  if (visible_ == 0) {
    if (pending_fault_ != Fault::kNone) fault_ = pending_fault_;
    // An empty piece ends the text; done_ is set only when it ended without a fault.
    done_ = fault_ == Fault::kNone;
  }
  return piece;
}

// Reads UTF-8 straight into the chunk and checks it. Returns whether more
// may come.
bool SourceDecoder::FillUtf8() {
  // Grows the chunk once less than half a piece of room is left, keeping the filled_ bytes, which
  // include any held back.
  if (chunk_.size() - kPad - filled_ < kChunk / 2) chunk_.Resize(filled_ + kChunk + kPad, filled_);
  const std::size_t room = chunk_.size() - kPad - filled_;
  std::size_t got = 0;
  std::string err;
  bool more = true;
  // A failed read is pending at the offset reached so far; the text read before it is still shown.
  if (!source_.Read(chunk_.data() + filled_, room, &got, &err)) {
    SetFault(Fault::kRead, base_ + filled_, err);
    more = false;
  } else if (got == 0) {
    more = false;
  }
  filled_ += got;
  bool cut = false;
  std::size_t valid = ValidUtf8Prefix(std::string_view(chunk_.data(), filled_), &cut);
  // Invalid bytes that are only a sequence cut by the read's end (cut) stay held back while more
  // may come; otherwise they are a fault.
  if (valid < filled_ && (!cut || !more)) {
    // Without a mark this is kNotUtf8, the fault on which the caller starts over as Windows-1252;
    // with a mark it is an encoding error.
    if (encoding_ == SourceEncoding::kUtf8) {
      SetFault(Fault::kNotUtf8, base_ + valid, "not UTF-8");
    } else {
      SetFault(Fault::kEncoding, base_ + valid, "invalid UTF-8");
    }
    // Drops the bad bytes, so only the valid text before them is ever shown.
    filled_ = valid;
    more = false;
  }
  visible_ = valid;
  return more;
}

// Moves the unread raw bytes to the front, then reads at most up to kRawChunk bytes in all. A read
// of zero bytes marks the end of the source.
bool SourceDecoder::ReadRaw() {
  std::memmove(raw_.data(), raw_.data() + raw_pos_, raw_end_ - raw_pos_);
  raw_end_ -= raw_pos_;
  raw_pos_ = 0;
  std::size_t got = 0;
  std::string err;
  if (!source_.Read(raw_.data() + raw_end_, kRawChunk - raw_end_, &got, &err)) {
    SetFault(Fault::kRead, base_ + filled_, err);
    return false;
  }
  if (got == 0) raw_eof_ = true;
  raw_end_ += got;
  return true;
}

bool SourceDecoder::FillDecoded() {
  if (chunk_.size() - kPad - filled_ < kChunk / 2) chunk_.Resize(filled_ + kChunk + kPad, filled_);
  // Reads more once fewer than 8 undecoded bytes remain, so a character split between two reads
  // (at most 4 bytes) is completed before decoding.
  if (raw_end_ - raw_pos_ < 8 && !raw_eof_ && !ReadRaw()) return false;
  const std::size_t room = chunk_.size() - kPad - filled_;
  filled_ += Decode(chunk_.data() + filled_, room);
  // No more comes after a fault, or once every raw byte has been decoded at the end of the source.
  const bool more = pending_fault_ == Fault::kNone && !(raw_eof_ && raw_pos_ == raw_end_);
  // Decode writes only whole characters, so nothing needs holding back and all of it is visible.
  visible_ = filled_;
  return more;
}

// Decodes whole characters from the raw bytes into `out` while `room` lasts.
std::size_t SourceDecoder::Decode(char* out, std::size_t room) {
  const auto* r = reinterpret_cast<const unsigned char*>(raw_.data());
  std::size_t n = 0;
  // n bytes were already written in this call, so base_ + filled_ + n is the decoded offset of the
  // failing character.
  const auto fail = [&](const char* encoding, const char* what) {
    SetFault(Fault::kEncoding, base_ + filled_ + n, std::string("invalid ") + encoding + ": " + what);
  };
  switch (encoding_) {
    case SourceEncoding::kUtf16Le:
    case SourceEncoding::kUtf16Be: {
      const bool be = encoding_ == SourceEncoding::kUtf16Be;
      const auto unit = [&](std::size_t i) -> std::uint32_t {
        return be ? (r[i] << 8) | r[i + 1] : r[i] | (r[i + 1] << 8);
      };
      // A character takes at most 4 UTF-8 bytes, so the loop stops before a character could
      // overrun room.
      while (room - n >= 4) {
        const std::size_t left = raw_end_ - raw_pos_;
        // A lone byte waits for more input, unless the source has ended.
        if (left < 2) {
          if (raw_eof_ && left == 1) fail("UTF-16", "the file ends inside a character");
          break;
        }
        std::uint32_t c = unit(raw_pos_);
        std::size_t used = 2;
        // A low surrogate with no high surrogate before it.
        if (c >= 0xDC00 && c <= 0xDFFF) {
          fail("UTF-16", "unpaired surrogate");
          break;
        }
        if (c >= 0xD800 && c <= 0xDBFF) {
          // The high surrogate's partner is not read yet: wait for ReadRaw, unless the source has
          // ended.
          if (left < 4) {
            if (raw_eof_) fail("UTF-16", "unpaired surrogate");
            break;
          }
          const std::uint32_t low = unit(raw_pos_ + 2);
          if (low < 0xDC00 || low > 0xDFFF) {
            fail("UTF-16", "unpaired surrogate");
            break;
          }
          // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x10000 + 0xF400 + 0x200 = U+1F600.
          c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
          used = 4;
        }
        n += PutUtf8(out + n, c);
        raw_pos_ += used;
      }
      break;
    }
    case SourceEncoding::kUtf32Le:
    case SourceEncoding::kUtf32Be: {
      const bool be = encoding_ == SourceEncoding::kUtf32Be;
      while (room - n >= 4) {
        const std::size_t left = raw_end_ - raw_pos_;
        if (left < 4) {
          // One to three bytes left over at the end of the source.
          if (raw_eof_ && left > 0) fail("UTF-32", "the file ends inside a character");
          break;
        }
        const std::size_t i = raw_pos_;
        const std::uint32_t c =
            be ? (std::uint32_t{r[i]} << 24) | (r[i + 1] << 16) | (r[i + 2] << 8) | r[i + 3]
               : r[i] | (r[i + 1] << 8) | (r[i + 2] << 16) | (std::uint32_t{r[i + 3]} << 24);
        // Code points above U+10FFFF and surrogate code points are refused.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
          fail("UTF-32", "not a Unicode character");
          break;
        }
        n += PutUtf8(out + n, c);
        raw_pos_ += 4;
      }
      break;
    }
    case SourceEncoding::kWindows1252:
      // One byte is one character. 0x80 to 0x9F go through the table and 0xA0 to 0xFF are their
      // own code point: 0xE9 becomes U+00E9, written C3 A9, and 0x80 becomes U+20AC.
      while (room - n >= 4 && raw_pos_ < raw_end_) {
        const unsigned char c = r[raw_pos_++];
        if (c < 0x80) {
          out[n++] = static_cast<char>(c);
        } else {
          n += PutUtf8(out + n, c < 0xA0 ? kCp1252High[c - 0x80] : c);
        }
      }
      break;
    // UTF-8 is never decoded here; FillUtf8 reads it straight into the chunk.
    case SourceEncoding::kUtf8:
    case SourceEncoding::kUtf8Mark:
      break;
  }
  return n;
}

}  // namespace brindlemoor::exact
