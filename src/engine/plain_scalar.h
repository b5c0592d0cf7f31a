#pragma once
// When a string can be written as a bare (plain) YAML scalar.
//
// A plain scalar is read back as the same string only when it is valid plain
// syntax where it stands and no reader resolves it to another type. The
// readers that count are a YAML 1.2 core-schema reader and PyYAML, the
// common YAML 1.1 reader: both must give the very string back. The test is
// exact, not cautious, so text that already reads back correctly stays bare.

#include <cstddef>
#include <string>
#include <string_view>

namespace brindlemoor {

// Where a scalar stands: a key or a value of block style, or anywhere inside
// a flow collection ("{a: 1, b: [2]}"), where ",[]{}" and ":" have meanings.
// A block key is followed at once by its ":".
enum class ScalarPlace { kBlockKey, kBlockValue, kFlow };

// Whether a reader takes `text`, written bare, for something other than a
// string: null, a boolean, an integer, a float, a date or time, or one of
// YAML 1.1's keys "<<" and "=". Covers the YAML 1.2 core schema and the
// patterns PyYAML resolves.
bool ResolvesToNonString(std::string_view text);

// Whether `text` may be written bare at `place` and read back as itself.
// `starts_line`: the scalar begins its output line, where "---" and "..."
// mark documents and U+FEFF could be a byte-order mark. Bytes that are not
// UTF-8 pass as ordinary characters.
bool CanWritePlain(std::string_view text, ScalarPlace place, bool starts_line);

// CanWritePlain for a text that comes in pieces (too long to hold whole).
// Its verdict is the same, except that a text longer than kHead bytes made
// only of the characters of numbers, dates and times is judged not plain
// without matching it against their patterns.
class PlainCheck {
 public:
  static constexpr std::size_t kHead = 64;

  PlainCheck(ScalarPlace place, bool starts_line);
  void Feed(std::string_view bytes);
  bool Finish();

 private:
  ScalarPlace place_;
  bool starts_line_;
  std::string head_;     // the first kHead bytes
  std::string pending_;  // bytes not judged yet, after `context_` bytes
  std::size_t context_ = 0;
  std::size_t checked_ = 0;
  std::size_t size_ = 0;
  char last_ = 0;
  bool ok_ = true;
  bool resolvable_ = true;
};

// The number of bytes of the character at text[i] when YAML cannot carry it
// raw, even inside double quotes, and it must be escaped: C0 controls, DEL,
// C1 controls (NEL included: YAML 1.1 breaks lines at it), U+2028, U+2029,
// U+FEFF, U+FFFE and U+FFFF. Zero for every other byte.
std::size_t UnsafeCharLength(std::string_view text, std::size_t i);

}  // namespace brindlemoor
