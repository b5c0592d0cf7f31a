/*
 * Recognises the common JSON line shapes from a single line by trimming blanks and a trailing
 * comma from the right, then walking from the left through an optional quoted first string, a
 * colon and a value. Scalars go through TakeValue, which records the value and whether it may
 * stand bare, and rejects words that are not JSON literals and strings holding control bytes. The
 * key's verdict comes from the caller's PlainKeys cache, whose misses fall back to the
 * plain-scalar check. Any doubt leaves the shape at kNone, so the token-by-token path handles the
 * line instead.
 */
#include "engine/common_line.h"

#include <cstdint>
#include <cstring>

#include "engine/byte_search.h"
#include "engine/plain_scalar.h"

namespace brindlemoor {
namespace {

bool IsBlankByte(char c) { return c == ' ' || c == '\t'; }

// Follows the JSON number grammar in order: sign, integer, fraction, exponent. For "-0.5e+3", the
// sign and '0' are taken, ".5" and "e+3" each find digits, and i reaches n. For "01", the '0' is
// taken alone, the '1' is left over, and the result is false.
bool IsJsonNumber(std::string_view s) {
  std::size_t i = 0;
  const std::size_t n = s.size();
  const auto digits = [&] {
    const std::size_t start = i;
    while (i < n && s[i] >= '0' && s[i] <= '9') ++i;
    return i - start;
  };
  if (i < n && s[i] == '-') ++i;
  // A leading zero is taken alone, so no further integer digits may follow it.
  if (i < n && s[i] == '0') {
    ++i;
  } else if (digits() == 0) {
    return false;
  }
  if (i < n && s[i] == '.') {
    ++i;
    if (digits() == 0) return false;
  }
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  return i == n;
}

// A scalar value: the word or string's content. False when the
// token-by-token path must take it: it reports the control characters in a
// string as faults of the JSON.
bool TakeValue(std::string_view value, bool is_string, CommonLine* line) {
  line->value = value;
  line->value_is_string = is_string;
  // A string fails only on a control byte, and a bare token fails unless it is true, false, null
  // or a number.
  if (is_string ? HasControlByte(value.data(), 0, value.size()) : !IsJsonWord(value)) return false;
  line->value_plain = ValueCanStandBare(value, is_string);
  return true;
}

}  // namespace

bool PlainKeys::Check(std::string_view key) {
  return brindlemoor::CanWritePlain(key, ScalarPlace::kBlockKey, false);
}

bool PlainKeys::Remember(std::string_view key, std::uint64_t head, std::uint64_t tail,
                         Entry* entry) {
  entry->plain = Check(key);
  entry->size = static_cast<unsigned char>(key.size());
  entry->head = head;
  entry->tail = tail;
  return entry->plain;
}

bool ValueCanStandBare(std::string_view value, bool is_string) {
  return !is_string || CanWritePlain(value, ScalarPlace::kBlockValue, false);
}

bool IsJsonWord(std::string_view s) {
  switch (s.empty() ? '\0' : s[0]) {
    case 't':
      return s == "true";
    case 'f':
      return s == "false";
    case 'n':
      return IsNullWord(s);
    default:
      return IsJsonNumber(s);
  }
}

bool StartMatters(std::string_view key) {
  return key.size() >= 3 && (key.substr(0, 3) == "---" || key.substr(0, 3) == "..." ||
                             key.substr(0, 3) == "\xEF\xBB\xBF");
}

void ParseCommonLine(std::string_view text, PlainKeys& keys, CommonLine* out) {
  CommonLine& line = *out;
  line.shape = CommonLine::Shape::kNone;
  line.comma = false;
  const char* begin = text.data();
  const char* end = begin + text.size();
  while (end > begin && IsBlankByte(end[-1])) --end;
  // A line of blanks and commas only has no shape.
  if (end == begin) return;
  if (end[-1] == ',') {
    line.comma = true;
    --end;
    while (end > begin && IsBlankByte(end[-1])) --end;
    if (end == begin) return;
  }
  const auto size = static_cast<std::size_t>(end - begin);
  if (size == 1 && (*begin == '{' || *begin == '[' || *begin == '}' || *begin == ']')) {
    const bool opens = *begin == '{' || *begin == '[';
    // An opener followed by a comma is not one of the shapes.
    if (opens && line.comma) return;
    line.shape = opens ? CommonLine::Shape::kOpen : CommonLine::Shape::kClose;
    line.object = *begin == '{' || *begin == '}';
    return;
  }
  // A bare value is only a JSON number or literal, which holds no
  // punctuation or blank.
  if (*begin != '"') {
    if (TakeValue(text.substr(0, size), false, &line)) line.shape = CommonLine::Shape::kItem;
    return;
  }
  // The first quote or backslash after the opening quote decides: a backslash means an escape,
  // which leaves the line to the token path.
  const std::size_t quote = FindEitherByte<'"', '\\'>(begin, 1, size);
  if (quote == size || begin[quote] != '"') return;
  const std::string_view first(begin + 1, quote - 1);
  const char* p = begin + quote + 1;
  while (p < end && IsBlankByte(*p)) ++p;
  if (p == end) {
    if (TakeValue(first, true, &line)) line.shape = CommonLine::Shape::kItem;
    return;
  }
  if (*p != ':') return;
  ++p;
  while (p < end && IsBlankByte(*p)) ++p;
  if (p == end) return;
  line.key = first;
  // For "a": "b", p is at the value's quote, end - p is 3, and the only byte checked is 'b', so
  // the value is "b".
  if (*p == '"') {
    // The value's closing quotation mark ends the line, and nothing between
    // could end the literal earlier.
    if (end - p < 2 || end[-1] != '"' ||
        HasEitherByte<'"', '\\'>(p, 1, static_cast<std::size_t>(end - p - 1))) {
      return;
    }
    if (TakeValue(std::string_view(p + 1, end - p - 2), true, &line)) {
      line.shape = CommonLine::Shape::kMember;
      line.key_plain = keys.CanWritePlain(first);
    }
    return;
  }
  if (*p == '{' || *p == '[') {
    line.object = *p == '{';
    line.closed = end - p == 2 && p[1] == (line.object ? '}' : ']');
    // Only "{" or "[" alone, or the empty pair, is accepted, and a comma may follow only the empty
    // pair.
    if ((end - p != 1 && !line.closed) || (line.comma && !line.closed)) return;
    line.shape = CommonLine::Shape::kKeyOpens;
    line.key_plain = keys.CanWritePlain(first);
    return;
  }
  if (TakeValue(std::string_view(p, end - p), false, &line)) {
    line.shape = CommonLine::Shape::kMember;
    line.key_plain = keys.CanWritePlain(first);
  }
}

}  // namespace brindlemoor
