#pragma once
// Runs of whole lines split and recognised ahead of their layout. Finding a
// line's end, its indentation and its shape needs nothing of the lines
// before it, so this part of the work can run on another thread while the
// layout places earlier lines.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/byte_search.h"
#include "engine/common_line.h"

namespace brindlemoor {

// Where the line after the one ending at data[end] starts: `end` is a CR or
// an LF, or `size` for a line that ends with the text. CR LF ends a line as
// one terminator.
inline std::size_t NextLineStart(const char* data, std::size_t end, std::size_t size) {
  if (end == size) return size;
  const std::size_t next = end + 1;
  return data[end] == '\r' && next < size && data[next] == '\n' ? next + 1 : next;
}

// Calls take(line, indent) for each line of `lines` (whole lines, each ended
// by CR LF, LF or CR, the last maybe by nothing), without its terminator,
// with the number of blanks it starts with. The indentation is skipped first
// and the line's end looked for after it, so each byte is looked at once.
template <typename Take>
void ForEachLine(std::string_view lines, Take&& take) {
  const char* p = lines.data();
  const std::size_t n = lines.size();
  std::size_t start = 0;
  while (start < n) {
    const std::size_t text = SkipBlanks(p, start, n);
    const std::size_t end = FindEitherByte<'\n', '\r'>(p, text, n);
    take(std::string_view(p + start, end - start), text - start);
    start = NextLineStart(p, end, n);
  }
}

// Recognises `line` (without its terminator), which starts with `indent`
// blanks: its shape in `*out` (kNone for a line of blanks only).
void RecogniseLine(std::string_view line, std::size_t indent, PlainKeys& keys, CommonLine* out);

// One line of a run, recognised: where it and its texts stand in the run,
// as offsets (so the run may move), and its shape. Kept small, as a large
// source's millions of lines pass through memory from one thread to the
// other.
struct RecognisedLine {
  std::uint32_t begin = 0;   // its first byte
  std::uint32_t size = 0;    // its length, without the terminator
  std::uint32_t indent = 0;  // the blanks it starts with
  std::uint32_t key_begin = 0;
  std::uint32_t key_size = 0;
  std::uint32_t value_begin = 0;
  std::uint32_t value_size = 0;
  CommonLine::Shape shape = CommonLine::Shape::kNone;  // kNone: read it token by token
  bool comma = false;
  bool object = false;
  bool closed = false;
  bool value_is_string = false;
  bool value_plain = false;

  // `line` of `run`, which starts with `indent` blanks and is recognised as
  // `common`.
  static RecognisedLine Of(std::string_view run, std::string_view line, std::size_t indent,
                           const CommonLine& common);

  // The line's shape, its texts in `run`, and whether its key and value
  // may stand bare. The key verdicts are left to the layout's side, which
  // then has about as much to do as the side that reads and recognises
  // lines; `keys` remembers them.
  CommonLine Common(std::string_view run, PlainKeys& keys) const {
    CommonLine line;
    line.shape = shape;
    line.comma = comma;
    line.object = object;
    line.closed = closed;
    line.value_is_string = value_is_string;
    line.value_plain = value_plain;
    line.key = std::string_view(run.data() + key_begin, key_size);
    line.value = std::string_view(run.data() + value_begin, value_size);
    if (shape == CommonLine::Shape::kMember || shape == CommonLine::Shape::kKeyOpens) {
      line.key_plain = keys.CanWritePlain(line.key);
    }
    return line;
  }
};

}  // namespace brindlemoor
