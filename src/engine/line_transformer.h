#pragma once
// Line-by-line rewriting of JSON text into YAML text.
//
// The transformer does not parse JSON: it looks at one line at a time, keeps a
// small nesting state from line to line, drops JSON punctuation outside string
// literals and puts an indentation or list marker in front of what it
// produces. Lines are byte strings: for sources without a byte-order mark the
// bytes pass through untouched, Unicode sources arrive as UTF-8.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/json_text.h"
#include "engine/nesting_state.h"
#include "engine/text_buffer.h"

namespace brindlemoor {

class LineTransformer {
 public:
  // `short_cuts` lets the most common line shapes ("key": value, a lone brace
  // or bracket) skip the general rewriting, with the same result. Switching
  // them off serves to check exactly that.
  explicit LineTransformer(bool short_cuts = true) : short_cuts_(short_cuts) {}

  // Clears the nesting state and the pending prefix; call before each source.
  void ResetNesting();

  // Rewrites one input line (without its terminator). The produced texts are
  // appended to `produced` in output order; each is written followed by CR LF
  // and may itself hold CR LF. Most lines produce nothing.
  void ConvertLine(std::string_view line, std::vector<std::string>& produced);

  // The same rewriting, for callers that write the texts out anyway: appends
  // every produced text followed by `terminator` to `out` and returns how many
  // texts were produced. Needs no allocation once `out` has grown.
  std::size_t ConvertLineInto(std::string_view line, std::string& out,
                              std::string_view terminator = "\r\n");
  std::size_t ConvertLineInto(std::string_view line, TextBuffer& out,
                              std::string_view terminator = "\r\n");

  // The text put in front of the next produced text.
  std::string NextPrefix() const;

  const NestingState& state() const { return state_; }

 private:
  // A prefix described by the levels it is built from: ObjectIndent for
  // `object_level`, then ListPrefix for `list_level` when `list_marker`,
  // else as many spaces as that ListPrefix has characters.
  struct Prefix {
    std::int64_t object_level = 0;
    std::int64_t list_level = 0;
    bool list_marker = false;
  };

  static std::size_t PrefixSize(const Prefix& prefix);
  // Writes the prefix's PrefixSize characters at `p`; returns the end.
  static char* FillPrefix(char* p, const Prefix& prefix);
  // Hands `prefix` followed by `text` to the sink as one produced text.
  template <typename Sink>
  void Produce(Sink& sink, const Prefix& prefix, std::string_view text);

  // NextPrefix becomes ObjectIndent followed by ListPrefix or its width in
  // spaces, as ListItemPending says.
  void UpdatePrefix();

  template <typename Sink>
  void Convert(std::string_view line, Sink& sink);
  // The short cuts. ConvertLonePunctuation returns false, having changed
  // nothing, for a line not of its shape; ConvertMember takes a member that
  // ParseMember has recognised: its key, its value and the OutsideChar of a
  // value that opens an object or list (0 for none).
  bool ConvertLonePunctuation(std::string_view line);
  template <typename Sink>
  void ConvertMember(std::string_view key, std::string_view value, unsigned opens, Sink& sink);
  template <typename Sink>
  void ConvertCommaPart(std::string_view line, std::size_t begin, std::size_t end,
                        std::size_t first_mark, std::size_t end_mark, Sink& sink);
  template <typename Sink>
  void ConvertListItems(std::string_view line, const Prefix& item, Sink& sink);

  // Feeds ReplaceSpace of line[begin, end) to the cleaner; marks
  // [first_mark, end_mark) are the punctuation of that range.
  void FeedReplaced(std::string_view line, std::size_t begin, std::size_t end,
                    std::size_t first_mark, std::size_t end_mark);
  std::string_view BracketBreakText();

  bool short_cuts_ = true;
  NestingState state_;
  Prefix next_prefix_;

  // Buffers reused from line to line.
  std::vector<Mark> marks_;
  std::string work_;  // the cleaned work text of one comma part or list item
  std::string bracket_break_;
  std::int64_t bracket_break_level_ = 0;
  TextCleaner cleaner_;
};

}  // namespace brindlemoor
