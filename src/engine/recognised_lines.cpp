/*
 * Splits the work on one line of a run between two threads. RecogniseLine finds the line's shape
 * from the text after its indentation. RecognisedLine::Of then keeps that result as 32-bit offsets
 * from the run's start and as flags, so the record stays good even when the run's buffer moves.
 */
#include "engine/recognised_lines.h"

namespace brindlemoor {

void RecogniseLine(std::string_view line, std::size_t indent, PlainKeys& keys, CommonLine* out) {
  // When the indent covers the whole line, the line holds only blanks and is kNone without being
  // parsed, so ParseCommonLine never gets an empty text.
  if (indent == line.size()) {
    out->shape = CommonLine::Shape::kNone;
    return;
  }
  ParseCommonLine(line.substr(indent), keys, out);
}

RecognisedLine RecognisedLine::Of(std::string_view run, std::string_view line, std::size_t indent,
                                  const CommonLine& common) {
  const auto offset = [&](const char* at) { return static_cast<std::uint32_t>(at - run.data()); };
  RecognisedLine recognised;
  recognised.begin = offset(line.data());
  recognised.size = static_cast<std::uint32_t>(line.size());
  recognised.indent = static_cast<std::uint32_t>(indent);
  recognised.shape = common.shape;
  // A kNone line keeps its key and value offsets at 0 and all its flags false.
  if (common.shape == CommonLine::Shape::kNone) return recognised;
  recognised.comma = common.comma;
  recognised.object = common.object;
  recognised.closed = common.closed;
  recognised.value_is_string = common.value_is_string;
  recognised.value_plain = common.value_plain;
  // Members and key-opening lines carry a key; members and items carry a value. A text the shape
  // lacks keeps offset and size 0, so Common gives it an empty view at the run's start.
  const bool has_key =
      common.shape == CommonLine::Shape::kMember || common.shape == CommonLine::Shape::kKeyOpens;
  const bool has_value =
      common.shape == CommonLine::Shape::kMember || common.shape == CommonLine::Shape::kItem;
  if (has_key) {
    recognised.key_begin = offset(common.key.data());
    recognised.key_size = static_cast<std::uint32_t>(common.key.size());
  }
  if (has_value) {
    recognised.value_begin = offset(common.value.data());
    recognised.value_size = static_cast<std::uint32_t>(common.value.size());
  }
  return recognised;
}

}  // namespace brindlemoor
