#pragma once
// Line-by-line rewriting of JSON text into YAML text.
//
// The transformer does not parse JSON: it looks at one line at a time, keeps a
// small nesting state from line to line, drops JSON punctuation outside string
// literals and puts an indentation or list marker in front of what it
// produces. Lines are byte strings: for sources without a byte-order mark the
// bytes pass through untouched, Unicode sources arrive as UTF-8.

#include <string>
#include <string_view>
#include <vector>

#include "engine/nesting_state.h"

namespace brindlemoor {

class LineTransformer {
 public:
  // Clears the nesting state and the pending prefix; call before each source.
  void ResetNesting();

  // Rewrites one input line (without its terminator). The produced texts are
  // appended to `produced` in output order; each is written followed by CR LF
  // and may itself hold CR LF. Most lines produce nothing.
  void ConvertLine(std::string_view line, std::vector<std::string>& produced);

  const NestingState& state() const { return state_; }

 private:
  NestingState state_;
  std::string next_prefix_;
};

}  // namespace brindlemoor
