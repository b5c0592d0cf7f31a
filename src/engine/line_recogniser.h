#pragma once
// Splits runs of whole lines and recognises their shapes, for the lines
// read ahead of their layout.
//
// Searching each line for its end, its indentation and its quotation marks
// one after the other costs a search per step and line. Instead one pass
// over the run marks three kinds of bytes in bit masks, 64 bytes to a word:
// blanks, control characters (line ends among them), and quotation marks
// or backslashes. A line of fewer than 64 bytes is then taken apart with a
// few bit operations on the words where it stands. Longer lines, and lines
// holding a control character other than a blank or their end, are taken
// one at a time the way RecogniseLine takes them. Either way a line is
// recognised exactly as RecogniseLine recognises it.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/common_line.h"
#include "engine/recognised_lines.h"

namespace brindlemoor {

class LineRecogniser {
 public:
  // Whether the processor marks 32 bytes at a step (AVX2) rather than 16.
  static bool WideMarksAvailable();

  // `wide_marks` may only be true where WideMarksAvailable(); the marks
  // are the same either way.
  explicit LineRecogniser(bool wide_marks = WideMarksAvailable()) : wide_marks_(wide_marks) {}

  // Splits run[from, end) as ForEachLine does and appends each line,
  // recognised, to `*out`. Offsets count from the start of `run`, which
  // must be shorter than 4 GiB.
  void Recognise(std::string_view run, std::size_t from, std::vector<RecognisedLine>* out);

 private:
  // The marks of 64 bytes: bit i for the i-th byte.
  struct Marks {
    std::uint64_t blank;    // space or TAB
    std::uint64_t control;  // below 0x20 (TAB, CR and LF among them)
    std::uint64_t quote;    // '"' or '\\'
  };

  Marks MarkBlock(const char* bytes) const;  // 64 bytes
  // Marks the blocks of text[0, size) before `upto` not marked yet. The
  // block after the text's last marks every byte as a line's end.
  void MarkBlocks(const char* text, std::size_t size, std::size_t upto);
  // Blocks marked ahead of the line being taken apart: 2 kB.
  static constexpr std::size_t kMarkAhead = 32;
  // The line at run[at...], `from` being where the marks start: recognised
  // into `*out` and the start of the next line given back, or 0 when the
  // line is not short or holds another control character.
  std::size_t TakeShortLine(std::string_view run, std::size_t from, std::size_t at,
                            std::vector<RecognisedLine>* out);
  // The same for any line, searched byte by byte.
  std::size_t TakeAnyLine(std::string_view run, std::size_t at, std::vector<RecognisedLine>* out);

  bool wide_marks_;
  PlainKeys keys_;
  std::vector<Marks> marks_;  // kept from run to run; only grows
  std::size_t marked_ = 0;    // blocks of the current run marked so far
};

}  // namespace brindlemoor
