/*
 * Writes result text to a file descriptor or to an `std::ostream`, converting UTF-8 to UTF-16LE
 * when the Unicode format is chosen. `Open` or `OpenStream` sets the target, and
 * `Write`/`WriteLine` append to `buffer_` and then call `Commit`. With write-through, each commit
 * is flushed at once. Otherwise a buffer reaching `kBlock` is swapped into `in_flight_` for the
 * writer thread, and `WaitForWriter` keeps at most one block in flight so bytes stay in order.
 * `Close` flushes the rest, stops the thread and closes the target; `WriteOutputText` does one
 * open, write and close.
 */
#include "engine/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ostream>

namespace brindlemoor {
namespace {

// Written only at the start of an empty file, and always at the start of a stream.
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";

// Low byte first; `unit` is at most 0xFFFF here.
void PutUnit(std::uint32_t unit, std::string* out) {
  out->push_back(static_cast<char>(unit & 0xFF));
  out->push_back(static_cast<char>(unit >> 8));
}

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

void AppendUtf16Le(std::string_view text, std::string* out) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      out->push_back(static_cast<char>(c));
      out->push_back('\0');
      ++i;
      continue;
    }
    std::uint32_t cp = 0;
    std::size_t len = 0;
    // Leads C0 and C1 would only give overlong forms, so two-byte leads start at C2. Example: C3
    // A9 gives (3 << 6) | 0x29 = 0xE9.
    if (c >= 0xC2 && c <= 0xDF && i + 1 < n && IsContinuation(p[i + 1])) {
      cp = ((c & 0x1Fu) << 6) | (p[i + 1] & 0x3Fu);
      len = 2;
    } else if (c >= 0xE0 && c <= 0xEF && i + 2 < n && IsContinuation(p[i + 1]) &&
               IsContinuation(p[i + 2])) {
      cp = ((c & 0x0Fu) << 12) | ((p[i + 1] & 0x3Fu) << 6) | (p[i + 2] & 0x3Fu);
      // ED A0..BF is accepted, so a UTF-8 surrogate such as ED A0 80 becomes the lone unit 0xD800.
      len = cp >= 0x800 ? 3 : 0;  // overlong forms are not UTF-8
    } else if (c >= 0xF0 && c <= 0xF4 && i + 3 < n && IsContinuation(p[i + 1]) &&
               IsContinuation(p[i + 2]) && IsContinuation(p[i + 3])) {
      cp = ((c & 0x07u) << 18) | ((p[i + 1] & 0x3Fu) << 12) | ((p[i + 2] & 0x3Fu) << 6) |
           (p[i + 3] & 0x3Fu);
      // F4 followed by 90 or more would pass U+10FFFF and is rejected.
      len = cp >= 0x10000 && cp <= 0x10FFFF ? 4 : 0;
    }
    if (len == 0) {
      // Every byte here is at least 0x80, so it maps to 0xDC80..0xDCFF; 0xFF becomes 0xDCFF. For
      // C0 AF each byte is kept alone, giving DCC0 then DCAF, and a sequence cut off at the text's
      // end is handled the same way.
      PutUnit(0xDC00 + c, out);  // a byte that is not UTF-8, kept
      ++i;
      continue;
    }
    // Example: U+1F600 minus 0x10000 is 0xF600, which gives D800 + 0x3D = D83D and DC00 + 0x200 =
    // DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      PutUnit(0xD800 + (cp >> 10), out);
      PutUnit(0xDC00 + (cp & 0x3FF), out);
    } else {
      PutUnit(cp, out);
    }
    i += len;
  }
}

bool WriteOutputText(std::string_view text, const std::string& path, int mode,
                     bool source_is_unicode, std::string* err) {
  OutputFile file;
  // Modes 0 and -5 also replace; only modes above 1 append.
  const auto open_mode = mode <= 1 ? OutputFile::Mode::kReplace : OutputFile::Mode::kAppend;
  if (!file.Open(path, open_mode, source_is_unicode, /*write_through=*/false, err)) return false;
  if (!file.Write(text, err)) {
    // `nullptr` keeps the write error already in `err` from being overwritten.
    file.Close(nullptr);
    return false;
  }
  return file.Close(err);
}

OutputFile::~OutputFile() { Close(nullptr); }

bool OutputFile::Open(const std::string& path, Mode mode, bool unicode, bool write_through,
                      std::string* err) {
  // Reopening drops whatever an earlier target still held, unreported.
  Close(nullptr);
  name_ = path;
  unicode_ = unicode;
  write_through_ = write_through;
  const int flags =
      O_WRONLY | O_CREAT | O_CLOEXEC | (mode == Mode::kReplace ? O_TRUNC : O_APPEND);
  fd_ = ::open(path.c_str(), flags, 0666);
  if (fd_ < 0) {
    *err = path + ": " + std::strerror(errno);
    return false;
  }
  // In append mode the file's size decides the mark; after O_TRUNC the size is always 0. The mark
  // only enters the buffer and reaches the file with the first flush.
  if (unicode_) {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
      *err = path + ": " + std::strerror(errno);
      ::close(fd_);
      fd_ = -1;
      return false;
    }
    if (st.st_size == 0) buffer_.Append(kUtf16LeMark);
  }
  return true;
}

bool OutputFile::OpenStream(std::ostream& out, const std::string& name, bool unicode,
                            std::string* err) {
  Close(nullptr);
  (void)err;
  name_ = name;
  stream_ = &out;
  unicode_ = unicode;
  write_through_ = false;
  if (unicode_) buffer_.Append(kUtf16LeMark);
  return true;
}

void OutputFile::Append(std::string_view text) {
  if (unicode_) {
    // `wide_` is scratch space reused so it keeps its capacity between calls.
    wide_.clear();
    AppendUtf16Le(text, &wide_);
    buffer_.Append(wide_);
  } else {
    buffer_.Append(text);
  }
}

bool OutputFile::Write(std::string_view text, std::string* err) {
  if (!IsOpen()) {
    *err = name_ + ": " + std::strerror(EBADF);
    return false;
  }
  Append(text);
  return Commit(err);
}

bool OutputFile::WriteLine(std::string_view text, std::string* err) {
  if (!IsOpen()) {
    *err = name_ + ": " + std::strerror(EBADF);
    return false;
  }
  Append(text);
  // The CR LF joins the same commit, so write-through never shows a line without its ending.
  Append("\r\n");
  return Commit(err);
}

// `write` may write less than asked; the loop goes on from `done`. It runs on the writer thread
// for `in_flight_`, so it changes no member.
bool OutputFile::WriteAll(const char* data, std::size_t size, std::string* err) const {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd_, data + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      *err = name_ + ": " + std::strerror(errno);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool OutputFile::Flush(std::string* err) {
  // Waiting first keeps the order of blocks; after a writer failure the pending bytes are dropped
  // and the error reported.
  if (!WaitForWriter(err)) {
    buffer_.Clear();
    return false;
  }
  if (buffer_.empty()) return true;
  if (stream_ != nullptr) {
    // Cleared so a stale errno is not reported; without one the message is "write error".
    errno = 0;
    stream_->write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    buffer_.Clear();
    if (!stream_->good()) {
      *err = name_ + ": " + (errno != 0 ? std::strerror(errno) : "write error");
      return false;
    }
    return true;
  }
  const bool ok = WriteAll(buffer_.data(), buffer_.size(), err);
  buffer_.Clear();
  return ok;
}

bool OutputFile::FlushBlock(std::string* err) {
  if (stream_ != nullptr) return Flush(err);
  if (!WaitForWriter(err)) {
    buffer_.Clear();
    return false;
  }
  // The thread starts only with the first full block, so small results never create one.
  if (!writer_.joinable()) writer_ = std::thread(&OutputFile::WriterLoop, this);
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    // The full buffer goes to the thread, and `buffer_` receives the old `in_flight_`, which the
    // thread already cleared.
    std::swap(buffer_, in_flight_);
    block_ready_ = true;
  }
  changed_.notify_all();
  buffer_.Clear();
  return true;
}

bool OutputFile::WaitForWriter(std::string* err) {
  if (!writer_.joinable()) return true;
  std::unique_lock<std::mutex> lock(mutex_);
  // Returns once the thread has set `block_ready_` to false after its last write.
  changed_.wait(lock, [this] { return !block_ready_; });
  if (writer_error_.empty()) return true;
  *err = std::move(writer_error_);
  writer_error_.clear();
  return false;
}

void OutputFile::StopWriter() {
  if (!writer_.joinable()) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stop_writer_ = true;
  }
  changed_.notify_all();
  writer_.join();
  // The flags and the error are reset so a later `Open` on this object starts clean.
  stop_writer_ = false;
  block_ready_ = false;
  writer_error_.clear();
  in_flight_.Release();
}

void OutputFile::WriterLoop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return block_ready_ || stop_writer_; });
    // `block_ready_` is checked before `stop_writer_`, so a block handed over before the stop is
    // still written.
    if (!block_ready_) return;  // stopped with nothing left to write
    // The lock is released during the write so `FlushBlock` callers can fill `buffer_` meanwhile.
    lock.unlock();
    std::string error;
    const bool ok = WriteAll(in_flight_.data(), in_flight_.size(), &error);
    in_flight_.Clear();
    lock.lock();
    if (!ok) writer_error_ = std::move(error);
    block_ready_ = false;
    changed_.notify_all();
  }
}

bool OutputFile::Close(std::string* err) {
  if (!IsOpen()) return true;
  std::string ignored;
  if (err == nullptr) err = &ignored;
  // `Flush` writes the remainder from the calling thread after the last block lands.
  bool ok = Flush(err);  // waits for a block in flight first
  StopWriter();
  if (stream_ != nullptr) {
    stream_->flush();
    // A stream error counts only when nothing failed earlier, keeping the first error in `err`.
    if (ok && !stream_->good()) {
      *err = name_ + ": write error";
      ok = false;
    }
    stream_ = nullptr;
  } else {
    if (::close(fd_) != 0 && ok) {
      *err = name_ + ": " + std::strerror(errno);
      ok = false;
    }
    fd_ = -1;
  }
  // The buffers are released so a closed file holds no block-sized memory.
  buffer_.Release();
  wide_.clear();
  wide_.shrink_to_fit();
  return ok;
}

}  // namespace brindlemoor
