/*
 * Streams a source file or stream through one growing text buffer and hands out its lines, pieces
 * of long lines, or runs of whole lines. Open and OpenStream call Start, which reads the first
 * four bytes for the mark test. UTF-16 and UTF-32 bytes wait in raw_ until DecodeWide turns their
 * whole units into UTF-8 in text_; other sources are read straight into text_. Read and ReadLines
 * consume text_ from pos_ and call Fill when they find no usable terminator; Fill drops the
 * consumed front and appends more. NextTerminator finds CR and LF through a cached 64-bit map of
 * the current window, which any change to the buffer invalidates.
 */
#include "engine/source_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <istream>

#include "engine/byte_search.h"

namespace brindlemoor {
namespace {

// Wide sources read raw bytes in blocks of this size, and the text buffer's first capacity is
// twice it, whatever SetReadSize sets.
constexpr std::size_t kChunk = SourceReader::kDefaultReadSize;

bool IsWide(SourceEncoding encoding) {
  return encoding == SourceEncoding::kUtf16Le || encoding == SourceEncoding::kUtf16Be ||
         encoding == SourceEncoding::kUtf32Le || encoding == SourceEncoding::kUtf32Be;
}

std::size_t UnitSize(SourceEncoding encoding) {
  switch (encoding) {
    case SourceEncoding::kUtf16Le:
    case SourceEncoding::kUtf16Be:
      return 2;
    case SourceEncoding::kUtf32Le:
    case SourceEncoding::kUtf32Be:
      return 4;
    default:
      return 1;
  }
}

// Builds one code unit from its bytes in the encoding's order; the default case serves UTF-32BE.
// For example, the UTF-16LE bytes 3D 00 give 0x003D. Callers pass only wide encodings.
std::uint32_t Unit(const unsigned char* p, SourceEncoding encoding) {
  switch (encoding) {
    case SourceEncoding::kUtf16Le:
      return p[0] | (p[1] << 8);
    case SourceEncoding::kUtf16Be:
      return (p[0] << 8) | p[1];
    case SourceEncoding::kUtf32Le:
      return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
             (std::uint32_t{p[3]} << 24);
    default:
      return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
             (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
  }
}

// Called only for wide encodings, so any unit size other than 2 is named UTF-32.
std::string IncompleteUnit(SourceEncoding encoding, std::uint64_t offset) {
  const char* kind = UnitSize(encoding) == 2 ? "UTF-16" : "UTF-32";
  return std::string("incomplete ") + kind + " character at byte offset " +
         std::to_string(offset);
}

std::string InvalidUtf32(std::uint32_t value, std::uint64_t offset) {
  char hex[16];
  // "0x" plus eight hex digits plus the terminator needs 11 bytes, which fits in the 16-byte
  // buffer.
  std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(value));
  return std::string("invalid UTF-32 value ") + hex + " at byte offset " + std::to_string(offset);
}

}  // namespace

UnicodeMark ClassifyUnicodeMark(std::string_view first_bytes) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(first_bytes[i]); };
  const std::size_t n = first_bytes.size();
  UnicodeMark mark;
  // UTF-32LE is tested before UTF-16LE because its mark starts with the UTF-16LE one. Without that
  // order, FF FE 00 00 would read as UTF-16LE followed by a zero unit. Input too short for any
  // mark stays kAnsi with mark_length 0.
  if (n >= 4 && byte(0) == 0xFF && byte(1) == 0xFE && byte(2) == 0 && byte(3) == 0) {
    mark = {SourceEncoding::kUtf32Le, true, false, 4};
  } else if (n >= 4 && byte(0) == 0 && byte(1) == 0 && byte(2) == 0xFE && byte(3) == 0xFF) {
    mark = {SourceEncoding::kUtf32Be, true, false, 4};
  } else if (n >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) {
    mark = {SourceEncoding::kUtf8, false, true, 3};
  } else if (n >= 2 && byte(0) == 0xFF && byte(1) == 0xFE) {
    mark = {SourceEncoding::kUtf16Le, true, false, 2};
  } else if (n >= 2 && byte(0) == 0xFE && byte(1) == 0xFF) {
    mark = {SourceEncoding::kUtf16Be, true, false, 2};
  }
  return mark;
}

// The length follows the range. For example, U+00E9 is below 0x800 and gives 0xC0|3 = C3, then
// 0x80|0x29 = A9. Surrogate values take the three-byte branch unchecked.
void AppendUtf8(std::uint32_t cp, std::string* out) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

SourceReader::SourceReader() = default;

SourceReader::~SourceReader() { Close(); }

// Returns to the unopened state and frees the buffers. name_ and mark_ are kept, so the mark
// accessors still report the last source. A stream has fd_ -1 and is not closed here.
void SourceReader::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  stream_ = nullptr;
  window_valid_ = false;
  text_.reset();
  text_cap_ = text_len_ = 0;
  read_size_ = kChunk;
  decoded_.clear();
  decoded_.shrink_to_fit();
  raw_.clear();
  raw_.shrink_to_fit();
}

std::string SourceReader::Failure(const std::string& reason) const {
  return name_ + ": " + reason;
}

// Clearing source_is_utf8 first means a failed open leaves SourceIsUtf8() false, as
// DetectUnicodeMark promises.
bool SourceReader::OpenFile(const std::string& path, std::string* err) {
  Close();
  name_ = path;
  mark_.source_is_utf8 = false;
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) {
    *err = Failure(std::strerror(errno));
    return false;
  }
  return true;
}

// Reads at most four bytes and closes before classifying, so the reader is closed afterwards. A
// shorter file is classified on the bytes it has.
bool SourceReader::DetectUnicodeMark(const std::string& path, std::string* err) {
  if (!OpenFile(path, err)) return false;
  char head[4];
  const long got = RawRead(head, sizeof head, err);
  Close();
  if (got < 0) return false;
  mark_ = ClassifyUnicodeMark(std::string_view(head, static_cast<std::size_t>(got)));
  return true;
}

bool SourceReader::Open(const std::string& path, std::string* err) {
  if (!OpenFile(path, err)) return false;
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    *err = Failure(std::strerror(errno));
    Close();
    return false;
  }
  // A folder is refused here with EISDIR before Start tries to read from it.
  if (S_ISDIR(st.st_mode)) {
    *err = Failure(std::strerror(EISDIR));
    Close();
    return false;
  }
  // Pipes and devices get 0. That turns off CheckLength and keeps FractionConsumed at 0 until the
  // end.
  total_size_ = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
  // Both checks need the mark that Start sets. CheckUtf32Values reads with pread at explicit
  // offsets, so it leaves the descriptor's position where Start left it.
  if (!Start(err) || !CheckLength(err) || !CheckUtf32Values(err)) {
    Close();
    return false;
  }
  return true;
}

// A stream skips both up-front checks; DecodeWide refuses bad UTF-32 values and partial units only
// as it reaches them.
bool SourceReader::OpenStream(std::istream& in, const std::string& name, std::string* err) {
  Close();
  name_ = name;
  mark_.source_is_utf8 = false;
  stream_ = &in;
  total_size_ = 0;
  if (!Start(err)) {
    Close();
    return false;
  }
  return true;
}

// For a stream, gcount counts a short read and only badbit is an error, since a read that meets
// the end also sets eof and fail.
long SourceReader::RawRead(char* buffer, std::size_t size, std::string* err) {
  if (stream_ != nullptr) {
    stream_->read(buffer, static_cast<std::streamsize>(size));
    const long got = static_cast<long>(stream_->gcount());
    if (stream_->bad()) {
      *err = Failure("read error");
      return -1;
    }
    return got;
  }
  // Loops until `size` bytes arrive or the end is reached, retrying on EINTR, so a short count
  // means the end.
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd_, buffer + got, size - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      *err = Failure(std::strerror(errno));
      return -1;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<long>(got);
}

// Starts at 2*kChunk or doubles the current capacity until the free space fits. For example,
// capacity 131072 holding 100000 has 31072 bytes free; with extra 65536 it grows to 262144. Only
// the text_len_ bytes in use are copied.
void SourceReader::ReserveText(std::size_t extra) {
  if (text_cap_ - text_len_ >= extra) return;
  std::size_t cap = text_cap_ > 0 ? 2 * text_cap_ : 2 * kChunk;
  while (cap - text_len_ < extra) cap *= 2;
  std::unique_ptr<char[]> grown(new char[cap]);
  if (text_len_ > 0) std::memcpy(grown.get(), text_.get(), text_len_);
  text_ = std::move(grown);
  text_cap_ = cap;
}

void SourceReader::AppendText(std::string_view text) {
  ReserveText(text.size());
  if (!text.empty()) std::memcpy(text_.get() + text_len_, text.data(), text.size());
  text_len_ += text.size();
}

// Expects pos_ to sit at the end of the given text. The incoming buffer is kept if it holds the
// rest plus one read. Otherwise a new one is made, at least the current capacity or twice the read
// size, doubled as needed.
void SourceReader::HandOverText(std::unique_ptr<char[]>* buffer, std::size_t* capacity) {
  // What follows the given text moves to the front of the other buffer, as
  // Fill would move it within this one.
  const std::size_t rest = text_len_ - pos_;
  std::unique_ptr<char[]> next = std::move(*buffer);
  std::size_t next_capacity = *capacity;
  if (next_capacity < rest + read_size_) {
    next_capacity = std::max(text_cap_, 2 * read_size_);
    while (next_capacity < rest + read_size_) next_capacity *= 2;
    next.reset(new char[next_capacity]);
  }
  if (rest > 0) std::memcpy(next.get(), text_.get() + pos_, rest);
  *buffer = std::move(text_);
  *capacity = text_cap_;
  text_ = std::move(next);
  text_cap_ = next_capacity;
  text_len_ = rest;
  // The handed-over bytes count as dropped, so FractionConsumed and later offsets stay right.
  text_dropped_ += pos_;
  scan_from_ = scan_from_ > pos_ ? scan_from_ - pos_ : 0;
  pos_ = 0;
  window_valid_ = false;
}

bool SourceReader::Start(std::string* err) {
  text_len_ = 0;
  ReserveText(kChunk);
  pos_ = scan_from_ = 0;
  window_valid_ = false;
  text_dropped_ = raw_consumed_ = text_produced_ = 0;
  raw_len_ = 0;
  pending_high_ = 0;
  at_eof_ = delivered_ = finished_ = false;

  char head[4];
  const long got = RawRead(head, sizeof head, err);
  if (got < 0) return false;
  // RawRead reads until full or until the end, so fewer than four bytes means the source has
  // ended.
  if (got < static_cast<long>(sizeof head)) at_eof_ = true;
  const std::string_view head_view(head, static_cast<std::size_t>(got));
  mark_ = ClassifyUnicodeMark(head_view);
  const std::string_view rest = head_view.substr(mark_.mark_length);
  // The mark's bytes count as consumed at once. For a wide source, the bytes after the mark count
  // only once DecodeWide decodes them.
  raw_consumed_ = mark_.mark_length;
  if (IsWide(mark_.encoding)) {
    // Room for one kChunk read after the leftover bytes. A wide source leaves at most two bytes
    // after its mark here, and DecodeWide leaves less than one unit.
    raw_.assign(kChunk + 8, '\0');
    raw_len_ = rest.size();
    std::memcpy(raw_.data(), rest.data(), rest.size());
    // Fill returns early once at_eof_ is set, so a source that ended within its first four bytes
    // must be decoded now.
    if (at_eof_) return DecodeWide(err);
  } else {
    AppendText(rest);
    raw_consumed_ += rest.size();
    text_produced_ = text_len_;
  }
  return true;
}

bool SourceReader::CheckLength(std::string* err) {
  if (!IsWide(mark_.encoding) || total_size_ == 0) return true;
  // For example, a 7-byte UTF-16 file has a 5-byte body and 1 odd byte, so the error names offset
  // 6, where the incomplete unit starts.
  const std::uint64_t body = total_size_ - mark_.mark_length;
  const std::uint64_t odd = body % UnitSize(mark_.encoding);
  if (odd == 0) return true;
  *err = Failure(IncompleteUnit(mark_.encoding, total_size_ - odd));
  return false;
}

// UTF-32 values above U+10FFFF have no UTF-16 form. A file is checked before
// its first line is returned, so such a file is refused before any result is
// written for it.
bool SourceReader::CheckUtf32Values(std::string* err) {
  // Streams are skipped, since pread needs a descriptor.
  if (UnitSize(mark_.encoding) != 4 || fd_ < 0) return true;
  std::vector<unsigned char> buffer(kChunk);
  std::uint64_t offset = mark_.mark_length;
  for (;;) {
    const ssize_t n = ::pread(fd_, buffer.data(), buffer.size(), static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      *err = Failure(std::strerror(errno));
      return false;
    }
    if (n == 0) return true;
    // A short pread that splits a unit leaves those bytes to be read again from the advanced
    // offset on the next round.
    const std::size_t whole = static_cast<std::size_t>(n) / 4 * 4;
    for (std::size_t i = 0; i < whole; i += 4) {
      const std::uint32_t value = Unit(buffer.data() + i, mark_.encoding);
      if (value > 0x10FFFF) {
        *err = Failure(InvalidUtf32(value, offset + i));
        return false;
      }
    }
    if (whole == 0) return true;  // a trailing partial unit is CheckLength's matter
    offset += whole;
  }
}

// Decodes the whole units in raw_ into text_; a partial unit stays in raw_.
// At the end of the source a partial unit is an error and a waiting high
// surrogate is kept as a lone one.
bool SourceReader::DecodeWide(std::string* err) {
  const std::size_t unit = UnitSize(mark_.encoding);
  const std::size_t whole = raw_len_ / unit * unit;
  const auto* p = reinterpret_cast<const unsigned char*>(raw_.data());
  decoded_.clear();
  for (std::size_t i = 0; i < whole; i += unit) {
    const std::uint32_t u = Unit(p + i, mark_.encoding);
    if (unit == 4) {
      if (u > 0x10FFFF) {
        *err = Failure(InvalidUtf32(u, raw_consumed_ + i));
        return false;
      }
      AppendUtf8(u, &decoded_);
      continue;
    }
    // Joins a pair. For example, D83D then DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (pending_high_ != 0) {
      if (u >= 0xDC00 && u <= 0xDFFF) {
        AppendUtf8(0x10000 + ((pending_high_ - 0xD800) << 10) + (u - 0xDC00), &decoded_);
        pending_high_ = 0;
        continue;
      }
      // A high surrogate followed by anything but a low one is written alone, in its three-byte
      // form, and the current unit is then handled as usual.
      AppendUtf8(pending_high_, &decoded_);
      pending_high_ = 0;
    }
    if (u < 0x80) {
      decoded_.push_back(static_cast<char>(u));
    } else if (u >= 0xD800 && u <= 0xDBFF) {
      // The high surrogate waits in a member because its partner may arrive only with the next
      // Fill.
      pending_high_ = u;
    } else {
      AppendUtf8(u, &decoded_);
    }
  }
  raw_consumed_ += whole;
  // The partial unit moves to the front, where the next read appends after it.
  std::memmove(raw_.data(), raw_.data() + whole, raw_len_ - whole);
  raw_len_ -= whole;
  if (at_eof_) {
    if (raw_len_ != 0) {
      *err = Failure(IncompleteUnit(mark_.encoding, raw_consumed_));
      return false;
    }
    if (pending_high_ != 0) AppendUtf8(pending_high_, &decoded_);
    pending_high_ = 0;
  }
  // decoded_ is reused by each call, so its capacity is not freed between blocks.
  AppendText(decoded_);
  text_produced_ += decoded_.size();
  return true;
}

bool SourceReader::Fill(std::string* err) {
  window_valid_ = false;  // the text moves and grows
  // For example, with pos_ 60000 and text_len_ 65536, the unfinished 5536 bytes move to the front
  // and text_dropped_ grows by 60000.
  if (pos_ > 0) {
    // Only the start of an unfinished line is kept, moved to the front.
    std::memmove(text_.get(), text_.get() + pos_, text_len_ - pos_);
    text_len_ -= pos_;
    text_dropped_ += pos_;
    // A piece of a long line may have moved pos_ past scan_from_.
    scan_from_ = scan_from_ > pos_ ? scan_from_ - pos_ : 0;
    pos_ = 0;
  }
  // At the end, Fill only compacts the buffer.
  if (at_eof_) return true;
  if (IsWide(mark_.encoding)) {
    // Wide sources always read kChunk raw bytes; read_size_ applies only to text read directly.
    const long n = RawRead(raw_.data() + raw_len_, kChunk, err);
    if (n < 0) return false;
    if (n == 0) at_eof_ = true;
    raw_len_ += static_cast<std::size_t>(n);
    return DecodeWide(err);
  }
  // Unmarked and UTF-8 bytes go straight into text_, so raw and text counts grow together.
  ReserveText(read_size_);
  const long n = RawRead(text_.get() + text_len_, read_size_, err);
  if (n < 0) return false;
  text_len_ += static_cast<std::size_t>(n);
  raw_consumed_ += static_cast<std::uint64_t>(n);
  text_produced_ += static_cast<std::uint64_t>(n);
  // Only a read that gives nothing marks the end, so a short last read is followed by one more
  // Fill.
  if (n == 0) at_eof_ = true;
  return true;
}

// The terminators of the text are found 64 bytes at a time and kept as a
// bit map of the window at hand, so that a line's end is found with a shift
// and a bit count rather than a search that must wait for the end of the
// line before: finding lines then costs little more than the copy of the
// bytes. Windows start at multiples of 64 in the buffer; the map is made
// again after the buffer changes.
std::size_t SourceReader::NextTerminator(const char* data, std::size_t from, std::size_t size) {
  if (from >= size) return size;
  // For example, from 70 gives base 64, and the mask clears bits 0 to 5 so bytes 64 to 69 are
  // ignored.
  std::size_t base = from & ~std::size_t{63};
  if (!window_valid_ || window_base_ != base) LoadWindow(data, base, size);
  std::uint64_t bits = window_bits_ & (~std::uint64_t{0} << (from - base));
  while (bits == 0) {
    base += 64;
    if (base >= size) return size;
    LoadWindow(data, base, size);
    bits = window_bits_;
  }
  return base + static_cast<std::size_t>(std::countr_zero(bits));
}

void SourceReader::LoadWindow(const char* data, std::size_t base, std::size_t size) {
  // Near the buffer's end, only bytes before `size` are tested, so bytes not yet read never set a
  // bit.
  if (size - base >= 64) {
    window_bits_ = MatchBits64<'\n', '\r'>(data + base);
  } else {
    window_bits_ = 0;
    for (std::size_t i = base; i < size; ++i) {
      if (data[i] == '\n' || data[i] == '\r') window_bits_ |= std::uint64_t{1} << (i - base);
    }
  }
  window_base_ = base;
  window_valid_ = true;
}

SourceReader::ReadResult SourceReader::ReadLine(std::string_view* line, std::string* err) {
  bool ends_line = true;
  // The maximum size_t limit means a line is never split into pieces, and ends_line is always
  // true.
  return Read(line, &ends_line, std::numeric_limits<std::size_t>::max(), err);
}

SourceReader::ReadResult SourceReader::ReadPiece(std::string_view* piece, bool* ends_line,
                                                 std::string* err) {
  return Read(piece, ends_line, kMaxPiece, err);
}

SourceReader::ReadResult SourceReader::ReadLines(std::string_view* lines, std::string* err) {
  *lines = {};
  if (finished_ || (fd_ < 0 && stream_ == nullptr)) return ReadResult::kEnd;
  // If no sure terminator is found, one Fill may complete a line. After that, an empty run comes
  // back as kLine, which sends the caller to ReadPiece.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const char* data = text_.get();
    // The last terminator that surely ends a line: an LF, or a CR that is
    // not the buffer's last byte, where it may be the first half of CR LF.
    std::size_t end = text_len_;
    while (end > pos_) {
      const char c = data[end - 1];
      // For example, "a\nb\r" before the end skips the final CR and stops after the LF, giving the
      // run "a\n".
      if (c == '\n' || (c == '\r' && (end < text_len_ || at_eof_))) break;
      --end;
    }
    if (end > pos_) {
      *lines = std::string_view(data + pos_, end - pos_);
      pos_ = end;
      // pos_ jumped past the scanned region, so the cached window and scan_from_ no longer apply.
      scan_from_ = pos_;
      window_valid_ = false;
      delivered_ = true;
      return ReadResult::kLine;
    }
    if (at_eof_ || attempt == 1) break;
    if (!Fill(err)) return ReadResult::kError;
  }
  return ReadResult::kLine;
}

SourceReader::ReadResult SourceReader::Read(std::string_view* line, bool* ends_line,
                                            std::size_t max, std::string* err) {
  if (finished_ || (fd_ < 0 && stream_ == nullptr)) return ReadResult::kEnd;
  for (;;) {
    const char* data = text_.get();
    const std::size_t size = text_len_;
    // Scanning starts at scan_from_ when it lies past pos_, since the bytes between them are known
    // to hold no terminator.
    const std::size_t k = NextTerminator(data, scan_from_ > pos_ ? scan_from_ : pos_, size);
    // When no terminator lies within max bytes, for example 1 MiB for ReadPiece, exactly max bytes
    // are given and pos_ moves past them.
    if (k - pos_ > max) {
      // A piece of a line too long to hold whole.
      *line = std::string_view(data + pos_, max);
      *ends_line = false;
      pos_ += max;
      delivered_ = true;
      return ReadResult::kLine;
    }
    *ends_line = true;
    if (k < size) {
      // The scan resumes at that CR after the Fill, so a CR LF pair is split across reads only as
      // one terminator.
      if (data[k] == '\r' && k + 1 == size && !at_eof_) {
        // A CR at the end of the buffer may be the first half of CR LF.
        scan_from_ = k;
        if (!Fill(err)) return ReadResult::kError;
        continue;
      }
      *line = std::string_view(data + pos_, k - pos_);
      const bool crlf = data[k] == '\r' && k + 1 < size && data[k + 1] == '\n';
      pos_ = k + (crlf ? 2 : 1);
      scan_from_ = pos_;
      delivered_ = true;
      return ReadResult::kLine;
    }
    // There is no terminator yet, so the scan resumes at k after the Fill moves the text.
    if (!at_eof_) {
      scan_from_ = k;
      if (!Fill(err)) return ReadResult::kError;
      continue;
    }
    // End of the source: what is left is the last line. An empty rest is a
    // line of its own only after the UTF-8 mark (splitting the text at its
    // terminators) or when the source has no line at all.
    finished_ = true;
    // For example, unmarked "a\n" ends after "a", while UTF-8-marked "a\n" gives one more empty
    // line. An empty source gives one empty line because nothing was delivered.
    if (pos_ < size || mark_.encoding == SourceEncoding::kUtf8 || !delivered_) {
      *line = std::string_view(data + pos_, size - pos_);
      pos_ = size;
      delivered_ = true;
      return ReadResult::kLine;
    }
    return ReadResult::kEnd;
  }
}

double SourceReader::FractionConsumed() const {
  if (finished_) return 1.0;
  if (total_size_ == 0) return 0.0;
  const double text_done = static_cast<double>(text_dropped_ + pos_);
  double raw_done;
  // A wide source maps text bytes back to raw bytes by the ratio so far. For example, 1000 of 2000
  // decoded bytes with 4000 raw body bytes gives 2000, plus the mark's 2 bytes.
  if (IsWide(mark_.encoding)) {
    const double body = static_cast<double>(raw_consumed_ - mark_.mark_length);
    raw_done = text_produced_ == 0
                   ? 0.0
                   : text_done * body / static_cast<double>(text_produced_);
    raw_done += static_cast<double>(mark_.mark_length);
  } else {
    raw_done = static_cast<double>(mark_.mark_length) + text_done;
  }
  const double fraction = raw_done / static_cast<double>(total_size_);
  // Clamped, since the ratio estimate can overshoot.
  return fraction < 1.0 ? fraction : 1.0;
}

bool SourceReader::ReadSourceLines(const std::string& path, std::vector<std::string>* lines,
                                   std::string* err) {
  lines->clear();
  // A failing Open has already closed the reader; both later exits close it too.
  if (!Open(path, err)) return false;
  std::string_view line;
  for (;;) {
    switch (ReadLine(&line, err)) {
      case ReadResult::kLine:
        lines->emplace_back(line);
        break;
      case ReadResult::kEnd:
        Close();
        return true;
      case ReadResult::kError:
        Close();
        return false;
    }
  }
}

}  // namespace brindlemoor
