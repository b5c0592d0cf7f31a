#pragma once
// Decodes a source into UTF-8 piece by piece, for the JSON parser.
//
// The byte-order mark decides the encoding: EF BB BF = UTF-8; FF FE 00 00 =
// UTF-32LE; 00 00 FE FF = UTF-32BE; FF FE = UTF-16LE; FE FF = UTF-16BE.
// Without a mark the source is UTF-8; when a byte turns out not to be, the
// caller starts over reading it as Windows-1252. Offsets count the decoded
// UTF-8 text without the mark.

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/exact/byte_source.h"
#include "engine/exact/raw_buffer.h"

namespace brindlemoor::exact {

enum class SourceEncoding { kUtf8, kUtf8Mark, kUtf16Le, kUtf16Be, kUtf32Le, kUtf32Be, kWindows1252 };

// The encoding that the first bytes of a source announce (at least four
// bytes, or all there are), and the length of its mark.
SourceEncoding DetectEncoding(std::string_view first_bytes, std::size_t* mark_length);

// Whether results of sources in `encoding` are written as UTF-16LE.
inline bool WritesUnicode(SourceEncoding encoding) {
  return encoding != SourceEncoding::kUtf8 && encoding != SourceEncoding::kUtf8Mark &&
         encoding != SourceEncoding::kWindows1252;
}

class SourceDecoder;

// The parser's view of the decoded text (RapidJSON's input stream concept).
// It is small and copied freely: the parser works on a local copy and
// writes it back.
struct DecodedCursor {
  typedef char Ch;
  const char* cur = nullptr;
  const char* end = nullptr;
  SourceDecoder* decoder = nullptr;

  inline Ch Peek();
  inline Ch Take();
  // Moves on to the next piece of text; false when there is none.
  inline bool Next();
  inline std::size_t Tell() const;
  // Skips JSON white space, many bytes at a time.
  void SkipWhiteSpace() {
    if (cur != end && *cur != ' ' && *cur != '\n' && *cur != '\r' && *cur != '\t') return;
    SkipWhiteSpaceRun();
  }
  void SkipWhiteSpaceRun();
  // The number of bytes from `cur` on, within the piece, before the first
  // quotation mark, backslash or control character: string contents that
  // need no decoding.
  std::size_t PlainRun() const;

  // Only for in-place parsing, which is not used.
  Ch* PutBegin() { return nullptr; }
  void Put(Ch) {}
  void Flush() {}
  std::size_t PutEnd(Ch*) { return 0; }
};

class SourceDecoder {
 public:
  enum class Fault {
    kNone,
    kRead,      // the source could not be read; `fault_reason` says why
    kNotUtf8,   // a source without a mark is not UTF-8
    kEncoding,  // a source with a mark breaks its encoding; see `fault_reason`
    kTooLong,   // a string or number is too long for the parser; see `fault_reason`
  };

  SourceDecoder(ByteSource& source, SourceEncoding encoding, std::size_t mark_length);

  // Goes to the first character after the mark.
  DecodedCursor Start();
  // Makes more text visible to `c`, which is at the end of what it has.
  // False at the end of the text or at a fault.
  bool Refill(DecodedCursor& c);
  // The same, handing the new piece back by value: the parser's copy of the
  // cursor then never has its address taken, so the compiler can keep it
  // in registers. The piece is empty at the end of the text or at a fault.
  struct Piece {
    const char* begin;
    const char* end;
  };
  Piece NextPiece();

  // Ends the text at `c`, where the parser holds a string or number (`what`)
  // that it cannot hold; the fault is at decoded offset `at`.
  void StopTooLong(DecodedCursor& c, std::size_t at, const char* what);

  Fault fault() const { return fault_; }
  const std::string& fault_reason() const { return fault_reason_; }
  // Decoded offset of the character at fault.
  std::size_t fault_offset() const { return fault_offset_; }
  // True when `c` is at the end of the text (and not at a NUL within it).
  bool AtEnd(const DecodedCursor& c) const { return c.cur == c.end && fault_ == Fault::kNone && done_; }

  // False while the text so far holds no \u escape that could be a low
  // surrogate (\uDC00 to \uDFFF), so strings need no check for one.
  bool MayHoldLowSurrogate() const { return may_hold_low_surrogate_; }

  std::size_t OffsetOf(const char* p) const { return base_ + static_cast<std::size_t>(p - chunk_.data()); }

 private:
  bool FillUtf8();
  bool FillDecoded();
  bool ReadRaw();
  std::size_t Decode(char* out, std::size_t room);
  void SetFault(Fault fault, std::size_t at, std::string reason);

  ByteSource& source_;
  SourceEncoding encoding_;
  std::size_t mark_length_;

  RawBuffer chunk_;                 // decoded text: visible, then held back
  std::size_t visible_ = 0;         // bytes of chunk_ the cursor may see
  std::size_t filled_ = 0;          // bytes of chunk_ in use
  std::size_t base_ = 0;            // decoded offset of chunk_[0]
  bool done_ = false;               // everything has been decoded and shown

  RawBuffer raw_;                   // undecoded bytes (encodings but UTF-8)
  std::size_t raw_pos_ = 0, raw_end_ = 0;
  bool raw_eof_ = false;

  Fault fault_ = Fault::kNone;
  Fault pending_fault_ = Fault::kNone;  // shown once the text before it is used
  std::size_t fault_offset_ = 0;
  std::string fault_reason_;

  void NoteEscapes(const char* begin, const char* end);
  bool may_hold_low_surrogate_ = false;

};

inline bool DecodedCursor::Next() {
  const SourceDecoder::Piece piece = decoder->NextPiece();
  cur = piece.begin;
  end = piece.end;
  return cur != end;
}

inline char DecodedCursor::Peek() {
  if (cur != end) return *cur;
  return Next() ? *cur : '\0';
}

inline char DecodedCursor::Take() {
  if (cur != end) return *cur++;
  return Next() ? *cur++ : '\0';
}

inline std::size_t DecodedCursor::Tell() const { return decoder->OffsetOf(cur); }

}  // namespace brindlemoor::exact
