#pragma once
// Test support: whether a line recognised within a run is the line that
// recognising it on its own gives, in everything the layout reads of it.
// Shared by the recogniser's tests and the fuzzer.

#include <string_view>

#include "engine/common_line.h"
#include "engine/recognised_lines.h"

namespace brindlemoor::testing_support {

// `got` is a line of `run`; `want` is RecogniseLine's answer for `line` (a
// view into `run`), which starts with `indent` blanks. The fields a shape
// does not use are not compared; the verdicts are, as Common() gives them.
inline bool RecognisedAsAlone(std::string_view run, const RecognisedLine& got,
                              std::string_view line, std::size_t indent, const CommonLine& want,
                              PlainKeys& keys) {
  if (run.data() + got.begin != line.data() || got.size != line.size() || got.indent != indent ||
      got.shape != want.shape) {
    return false;
  }
  using Shape = CommonLine::Shape;
  if (want.shape == Shape::kNone) return true;
  const CommonLine common = got.Common(run, keys);
  const bool has_key = want.shape == Shape::kMember || want.shape == Shape::kKeyOpens;
  const bool has_value = want.shape == Shape::kMember || want.shape == Shape::kItem;
  const bool bracket =
      want.shape == Shape::kOpen || want.shape == Shape::kClose || want.shape == Shape::kKeyOpens;
  return common.comma == want.comma && (!bracket || common.object == want.object) &&
         (want.shape != Shape::kKeyOpens || common.closed == want.closed) &&
         (!has_key || (common.key == want.key && common.key_plain == want.key_plain)) &&
         (!has_value || (common.value == want.value &&
                         common.value_is_string == want.value_is_string &&
                         common.value_plain == want.value_plain));
}

}  // namespace brindlemoor::testing_support
