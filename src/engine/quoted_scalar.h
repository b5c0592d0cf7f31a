#pragma once
// Writes the content of a JSON string literal as the content of a YAML
// double-quoted scalar.
//
// JSON's escapes are YAML escapes too, so the content is mostly copied as it
// stands. Only what differs is rewritten: "\/" becomes "/", a surrogate pair
// "\uD83D\uDE00" becomes the one character's "\U0001F600", and characters
// YAML must not carry raw (controls, DEL, C1 controls, U+2028, U+2029,
// U+FEFF, U+FFFE, U+FFFF) are escaped. A backslash that starts no valid JSON
// escape, or the escape of half a surrogate pair (which no YAML reader takes),
// is kept as a backslash ("\\"), so nothing of the source is lost.

#include <cstddef>
#include <string_view>

#include "engine/text_buffer.h"

namespace brindlemoor {

// What the content held that JSON does not allow in a string.
struct StringContentFaults {
  bool bad_escape = false;    // a backslash not followed by a JSON escape
  bool raw_control = false;   // a control character written raw
  bool lone_surrogate = false;  // "\uD800" without its partner (or the reverse)
};

// Appends the YAML form of `content` (without the quotation marks around it)
// to `out`. Content may come in several chunks: then every chunk but the last
// is passed with `last` false, and the bytes it leaves unconsumed (fewer than
// 12, the tail of an escape or character that continues in the next chunk)
// must be passed again in front of the next chunk. Returns the number of
// bytes consumed.
std::size_t AppendQuotedContent(std::string_view content, bool last, TextBuffer& out,
                                StringContentFaults* faults);

}  // namespace brindlemoor
