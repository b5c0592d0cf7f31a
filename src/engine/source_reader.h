#pragma once
// Reads a JSON source as lines, one at a time.
//
// The first bytes of a source decide its encoding (the byte-order-mark test):
// UTF-32 and UTF-16 sources are decoded into UTF-8 for the transformer, a
// source with the UTF-8 mark and a source without a mark pass their bytes on
// unchanged. Lines end at CR LF, LF or a lone CR in every encoding. The source
// is streamed through a fixed buffer, so only the current line is held.
//
// Text decoded from UTF-16 or UTF-32 that is not valid Unicode (a lone
// surrogate) is carried as the three-byte form UTF-8 would give it, so the
// writer can put the very same 16-bit unit back into a UTF-16 result.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace brindlemoor {

enum class SourceEncoding { kAnsi, kUtf8, kUtf16Le, kUtf16Be, kUtf32Le, kUtf32Be };

// The outcome of the byte-order-mark test on a source's first bytes.
struct UnicodeMark {
  SourceEncoding encoding = SourceEncoding::kAnsi;
  bool source_is_unicode = false;  // UTF-16 or UTF-32 mark: the result is UTF-16LE
  bool source_is_utf8 = false;     // UTF-8 mark
  std::size_t mark_length = 0;     // bytes of the mark, skipped when reading
};

// Classifies `first_bytes` (the first 4 bytes of a source, or all of a shorter
// one) by the mark table: FF FE 00 00 UTF-32LE, 00 00 FE FF UTF-32BE,
// EF BB BF UTF-8, FF FE UTF-16LE, FE FF UTF-16BE, anything else ANSI.
UnicodeMark ClassifyUnicodeMark(std::string_view first_bytes);

// Appends the UTF-8 form of `code_point` to `out`; surrogate values get the
// three-byte form (used for lone surrogates of UTF-16 text).
void AppendUtf8(std::uint32_t code_point, std::string* out);

class SourceReader {
 public:
  enum class ReadResult { kLine, kEnd, kError };

  SourceReader();
  ~SourceReader();
  SourceReader(const SourceReader&) = delete;
  SourceReader& operator=(const SourceReader&) = delete;

  // The byte-order-mark test alone: sets SourceIsUnicode() and SourceIsUtf8()
  // for the file at `path`. False with `err` ("<path>: <reason>") when the
  // file cannot be read; SourceIsUtf8() is then false.
  bool DetectUnicodeMark(const std::string& path, std::string* err);

  // Opens a source file for ReadLine (closing any earlier source) and runs
  // the mark test on it. Refuses folders and UTF-16/UTF-32 files whose length
  // does not fit their encoding, naming the file and the byte offset.
  bool Open(const std::string& path, std::string* err);
  // Reads from a stream instead (standard input); `name` names it in errors.
  // The stream must outlive the reading.
  bool OpenStream(std::istream& in, const std::string& name, std::string* err);

  // The next line, without its terminator. `*line` stays valid until the next
  // call. A source always has at least one line (an empty source gives one
  // empty line). For a source with the UTF-8 mark a final line terminator is
  // followed by one more, empty, line; for the other encodings it is not.
  ReadResult ReadLine(std::string_view* line, std::string* err);

  // The same, but a line longer than kMaxPiece bytes comes in pieces of that
  // size: `*ends_line` is false for every piece but its last. So a source
  // of any line length is read with bounded memory.
  static constexpr std::size_t kMaxPiece = 1u << 20;
  ReadResult ReadPiece(std::string_view* piece, bool* ends_line, std::string* err);

  // As many whole lines as the buffer holds, with their terminators, in one
  // run: LineTransformer::ConvertLines takes them apart again. An empty run
  // means the buffer holds no whole line (a long one, or the source's last):
  // then ReadPiece gives the next piece. Lines come out as ReadPiece would
  // give them.
  ReadResult ReadLines(std::string_view* lines, std::string* err);

  // Hands the text that the last ReadLines or ReadPiece gave over to the
  // caller, with the buffer that holds it: the buffer in `*buffer` (of
  // `*capacity` bytes, maybe none) becomes the reader's, which keeps
  // reading in it. So the given text stays valid without a copy; only what
  // follows it (the start of the next line) moves.
  void HandOverText(std::unique_ptr<char[]>* buffer, std::size_t* capacity);
  // Reads of the open source, when unmarked or UTF-8, take this many bytes
  // at a time (64 kB unless set); larger reads suit a caller that keeps
  // the text. Closing the source forgets the setting.
  static constexpr std::size_t kDefaultReadSize = 64 * 1024;
  void SetReadSize(std::size_t bytes) { read_size_ = bytes; }

  void Close();

  // Reads every line of the file at `path` (mark test included).
  bool ReadSourceLines(const std::string& path, std::vector<std::string>* lines,
                       std::string* err);

  // The mark test's result for the source opened last; these keep their
  // values until the next source is opened.
  bool SourceIsUnicode() const { return mark_.source_is_unicode; }
  bool SourceIsUtf8() const { return mark_.source_is_utf8; }
  SourceEncoding Encoding() const { return mark_.encoding; }

  // The share (0 to 1) of the source's bytes that the lines returned so far
  // cover; 1 once the last line has been returned. Streams of unknown length
  // stay at 0 until their end.
  double FractionConsumed() const;
  // The source's size in bytes when it is a regular file, else 0.
  std::uint64_t KnownSize() const { return total_size_; }

 private:
  ReadResult Read(std::string_view* line, bool* ends_line, std::size_t max, std::string* err);
  bool Start(std::string* err);
  bool Fill(std::string* err);  // appends decoded text; sets at_eof_
  bool DecodeWide(std::string* err);
  bool CheckLength(std::string* err);
  bool CheckUtf32Values(std::string* err);
  long RawRead(char* buffer, std::size_t size, std::string* err);
  // The index of the first CR or LF in text_[from, size), or size.
  std::size_t NextTerminator(const char* data, std::size_t from, std::size_t size);
  void LoadWindow(const char* data, std::size_t base, std::size_t size);
  // Makes room for `extra` more bytes after text_len_.
  void ReserveText(std::size_t extra);
  void AppendText(std::string_view text);
  std::string Failure(const std::string& reason) const;
  // Closes what was open and opens `path` for reading, with no mark yet.
  bool OpenFile(const std::string& path, std::string* err);

  UnicodeMark mark_;
  std::string name_;
  int fd_ = -1;
  std::istream* stream_ = nullptr;
  std::uint64_t total_size_ = 0;  // 0 when unknown
  std::size_t read_size_ = kDefaultReadSize;

  // Raw bytes waiting to be decoded (UTF-16/UTF-32 only).
  std::vector<char> raw_;
  std::size_t raw_len_ = 0;
  std::uint32_t pending_high_ = 0;  // a high surrogate waiting for its partner

  // Decoded text not yet returned: text_len_ bytes of a buffer of text_cap_.
  // The buffer is left uninitialised where nothing has been read yet, so
  // reading a block costs no clearing of it first.
  std::unique_ptr<char[]> text_;
  std::size_t text_cap_ = 0;
  std::size_t text_len_ = 0;
  std::string decoded_;        // UTF-16/UTF-32 text decoded by one DecodeWide
  std::size_t pos_ = 0;        // start of the next line in text_
  std::size_t scan_from_ = 0;  // text_ before this holds no terminator after pos_
  // Bit i: text_[window_base_ + i] is CR or LF (only bytes before text_len_).
  std::uint64_t window_bits_ = 0;
  std::size_t window_base_ = 0;
  bool window_valid_ = false;
  std::uint64_t text_dropped_ = 0;  // decoded bytes already removed from text_
  std::uint64_t raw_consumed_ = 0;  // raw bytes decoded so far (mark included)
  std::uint64_t text_produced_ = 0;
  bool at_eof_ = false;
  bool delivered_ = false;  // a line was returned
  bool finished_ = false;   // the last line was returned
};

}  // namespace brindlemoor
