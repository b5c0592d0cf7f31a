#pragma once
// Writes YAML text to a result file in the format of its source.
//
// ANSI format: the bytes as given (UTF-8 or whatever 8-bit text the source
// held), no mark. Unicode format (for UTF-16 and UTF-32 sources): UTF-16
// little-endian with the mark FF FE once at the start of the file; the text
// given is UTF-8 as the reader decoded it, lone surrogates included. Bytes that
// are not UTF-8 become the lone surrogates U+DC80 to U+DCFF, so nothing is
// dropped.

#include <condition_variable>
#include <iosfwd>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "engine/text_buffer.h"

namespace brindlemoor {

// Writes `text` unchanged to the file at `path` and closes it again. A mode
// of 1 or less creates or replaces the file, a greater mode appends to it
// (creating it when missing). In the Unicode format an empty or new file gets
// the mark first. False with `err` ("<path>: <reason>") on failure.
bool WriteOutputText(std::string_view text, const std::string& path, int mode,
                     bool source_is_unicode, std::string* err);

// Appends the UTF-16LE form of UTF-8 `text` to `out`.
void AppendUtf16Le(std::string_view text, std::string* out);

// A result file held open while one source is converted.
class OutputFile {
 public:
  enum class Mode { kReplace, kAppend };

  OutputFile() = default;
  ~OutputFile();  // closes without reporting; call Close() to learn of errors
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // With `write_through` every Write reaches the file before it returns, so a
  // reader of the file sees each piece at once; otherwise writes are
  // gathered into large blocks, which a writer thread of the file's own
  // writes while the next block fills. A failed block write is then reported
  // by the next call that writes or by Close().
  bool Open(const std::string& path, Mode mode, bool unicode, bool write_through,
            std::string* err);
  // Writes to a stream instead (standard output), buffered; `name` names it
  // in errors. A Unicode result starts with the mark.
  bool OpenStream(std::ostream& out, const std::string& name, bool unicode, std::string* err);

  bool Write(std::string_view text, std::string* err);
  // `text` followed by CR LF, as one piece.
  bool WriteLine(std::string_view text, std::string* err);
  // For a writer that builds its text in place: the buffer that plain
  // (ANSI) output gathers, to append to directly, then call Commit(). Null
  // for Unicode output, whose text is converted on the way.
  TextBuffer* PlainBuffer() { return IsOpen() && !unicode_ ? &buffer_ : nullptr; }
  // Writes out what was appended to PlainBuffer() as Write() would have.
  bool Commit(std::string* err) {
    if (write_through_) return Flush(err);
    if (buffer_.size() >= kBlock) return FlushBlock(err);
    return true;
  }

  // Writes what is buffered and closes; `err` may be null when the caller
  // abandons the file anyway.
  bool Close(std::string* err);

  bool IsOpen() const { return fd_ >= 0 || stream_ != nullptr; }

 private:
  // Buffered text is written once it reaches this size.
  static constexpr std::size_t kBlock = 256 * 1024;

  void Append(std::string_view text);
  // Writes the buffer now and waits for it.
  bool Flush(std::string* err);
  // A full block of buffered output: handed to the writer thread for a
  // file, written at once for a stream.
  bool FlushBlock(std::string* err);
  bool WriteAll(const char* data, std::size_t size, std::string* err) const;
  // Waits until no block is in flight; false with the error of the last one.
  bool WaitForWriter(std::string* err);
  void StopWriter();
  void WriterLoop();

  std::string name_;
  int fd_ = -1;
  std::ostream* stream_ = nullptr;
  bool unicode_ = false;
  bool write_through_ = false;
  TextBuffer buffer_;
  std::string wide_;  // one text converted to UTF-16LE

  // The writer thread and the block it writes. `mutex_` guards the flags and
  // the error; `in_flight_` belongs to the thread while `block_ready_`.
  std::thread writer_;
  std::mutex mutex_;
  std::condition_variable changed_;
  TextBuffer in_flight_;
  bool block_ready_ = false;
  bool stop_writer_ = false;
  std::string writer_error_;
};

}  // namespace brindlemoor
