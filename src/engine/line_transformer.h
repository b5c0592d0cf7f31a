#pragma once
// Line-by-line rewriting of JSON text into YAML text.
//
// The source is read one line at a time (a very long line may come in
// pieces). The transformer finds the JSON tokens of each piece: string
// literals, bare words (numbers, true, false, null) and punctuation. It keeps
// what is still open from line to line: the collections that enclose the
// current point, and a token or key that has not ended yet. The layout
// (YamlLayout) writes each value as soon as it is complete, so output
// streams with the input and memory stays small whatever the file's size.
//
// Lines are byte strings: for sources without a byte-order mark the bytes
// pass through untouched, Unicode sources arrive as UTF-8.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/common_line.h"
#include "engine/recognised_lines.h"
#include "engine/text_buffer.h"
#include "engine/token_text.h"
#include "engine/yaml_layout.h"

namespace brindlemoor {

class LineTransformer {
 public:
  // `short_cuts` lets the most common line shapes (a member with a scalar
  // value, a scalar list item) skip the token-by-token reading, with the
  // same result. Switching them off serves to check exactly that.
  explicit LineTransformer(bool short_cuts = true);

  // Forgets the earlier source; call before each source.
  void ResetNesting();

  // Rewrites one whole input line (without its terminator), appending what
  // it produces to `out`: complete YAML lines, each ending in CR LF, and in
  // flow style possibly the start of a line that later input completes.
  void ConvertLine(std::string_view line, TextBuffer& out);

  // Whole lines, each ended by CR LF, LF or CR (as SourceReader::ReadLines
  // gives them), rewritten one after the other.
  void ConvertLines(std::string_view lines, TextBuffer& out);

  // The same for a run whose lines LineRecogniser has split and recognised
  // already (maybe on another thread): the same result.
  void ConvertRecognisedLines(std::string_view lines,
                              const std::vector<RecognisedLine>& recognised, TextBuffer& out);

  // The same for a piece of a line: `ends_line` is false when the line
  // continues in the next piece.
  void ConvertPiece(std::string_view piece, bool ends_line, TextBuffer& out);

  // Called with the output buffer once it has grown large within one piece
  // of input, to pass the text on before it piles up.
  void SetDrain(std::function<void(TextBuffer&)> drain) { layout_.SetDrain(std::move(drain)); }

  // The source ended: writes what was still waiting (a last key, open
  // collections are closed).
  void Finish(TextBuffer& out);

  // The first way in which the source was not well-formed JSON, if any.
  const std::optional<JsonProblem>& problem() const { return layout_.problem(); }

  // The nesting depth at this point: open objects and lists.
  std::int64_t NestLevel() const { return layout_.Depth(); }

 private:
  enum class Scan : std::uint8_t {
    kBetween,          // between tokens
    kString,           // inside a string literal
    kStringEscape,     // inside a string literal, right after a backslash
    kBareWord,         // inside a number or word
    kSlash,            // after a "/" that may start a comment
    kLineComment,      // inside a "//" comment
    kBlockComment,     // inside a "/* */" comment
    kBlockCommentStar, // inside a "/* */" comment, right after a "*"
  };

  // Whether the next line may take a short cut: it starts a fresh line,
  // between tokens.
  bool ShortCutsApply() const {
    return short_cuts_ && at_line_start_ && !indent_continues_ && scan_ == Scan::kBetween;
  }
  // The short cuts, for a whole line without its indentation; the line in
  // common_ once parsed.
  bool ApplyCommonLine(std::string_view text);
  bool ApplyParsedLine(const CommonLine& line);
  // `indent`: the blanks the line starts with.
  bool ConvertCommonLineAlone(std::string_view line, std::size_t indent);
  // A whole line recognised as `line` (not kNone), indented by `indent`
  // blanks, on its own, where short cuts apply: false, with nothing
  // changed, when ConvertPiece must take it.
  bool ApplyLineAlone(std::size_t indent, const CommonLine& line);
  std::size_t ScanString(const char* p, std::size_t i, std::size_t n);
  std::size_t ScanBareWord(const char* p, std::size_t i, std::size_t n);
  std::size_t ScanBlockComment(const char* p, std::size_t i, std::size_t n);
  void EndString();
  // `blank_after`: a blank follows the word on its line.
  void EndBareWord(bool blank_after);
  // A "/" followed by `next` (0 at the end of the line).
  std::size_t AfterSlash(const char* p, std::size_t i, std::size_t n, char next);

  bool short_cuts_ = true;
  YamlLayout layout_;
  Scan scan_ = Scan::kBetween;
  TokenText token_;
  bool token_has_escape_ = false;
  std::uint64_t line_number_ = 0;
  bool at_line_start_ = true;
  bool indent_continues_ = false;  // the line so far is blanks only
  // The last punctuation of the current line (0 when none yet), and whether
  // the word being read has a blank before it.
  char last_punct_ = 0;
  bool word_after_blank_ = false;
  bool piece_ended_blank_ = false;  // the line's last piece so far ended in a blank
  CommonLine common_;   // the current line's shape, when it is a common one
  PlainKeys plain_keys_;
};

}  // namespace brindlemoor
