#pragma once
// Looking at JSON text the way the line transformer does: text inside string
// literals is text, and only the punctuation outside them has a meaning.
//
// A piece of text is scanned from its start, outside a string. A double
// quotation mark outside a string opens one; inside a string a backslash
// escapes the next byte and an unescaped quotation mark closes it. A string
// left open runs to the end of the text. Only ASCII bytes are looked at;
// bytes from 0x80 up are ordinary characters and pass through untouched.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brindlemoor {

// The punctuation that matters to the rewriting, as bits of a set.
enum OutsideChar : unsigned {
  kColon = 1u << 0,
  kComma = 1u << 1,
  kOpenBrace = 1u << 2,
  kCloseBrace = 1u << 3,
  kOpenBracket = 1u << 4,
  kCloseBracket = 1u << 5,
};

// One punctuation character found outside string literals: its byte offset
// and which one it is, packed into one word so that long lines stay cheap.
class Mark {
 public:
  Mark(std::size_t pos, OutsideChar ch)
      : bits_((static_cast<std::uint64_t>(pos) << 6) | ch) {}
  std::size_t pos() const { return static_cast<std::size_t>(bits_ >> 6); }
  OutsideChar ch() const { return static_cast<OutsideChar>(bits_ & 63u); }

 private:
  std::uint64_t bits_;
};

// Blanks are the two JSON whitespace characters that may sit inside a line:
// space and TAB.
inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// `text` without leading and trailing blanks.
inline std::string_view TrimBlanks(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// Replaces `marks` with the punctuation of `text` that lies outside string
// literals, in order of position. Returns the set of those characters.
unsigned FindMarks(std::string_view text, std::vector<Mark>& marks);

// The set of punctuation characters that `text` holds outside string literals.
unsigned OutsideChars(std::string_view text);

// The clean-up of a work text. The text is fed in pieces, in order, as if it
// were one text: the delimiting quotation marks are dropped and everything
// inside strings is kept (escaped quotation marks stay as backslash + quote).
// Each run of characters outside strings loses, in this order, every ",",
// every "null" in any letter case, every "{" and "}", has every "[" replaced
// by the bracket text, and loses every "]". Blanks outside strings that
// follow a non-empty bracket text (with only removed characters between) are
// dropped too, so that the list marker it ends with is followed by the item.
class TextCleaner {
 public:
  // Starts a new text whose cleaned form is appended to `out`.
  void Begin(std::string* out, std::string_view bracket_replacement);
  void Feed(std::string_view piece);
  // Completes the text; call once after the last piece.
  void End();

 private:
  void FlushPending();

  std::string* out_ = nullptr;
  std::string_view bracket_;
  bool in_string_ = false;
  bool escaped_ = false;
  bool after_bracket_ = false;
  // The start of a possible "null" outside strings, held back until it is
  // known whether the word completes (commas in between are already gone).
  char pending_[3] = {};
  int pending_count_ = 0;
};

}  // namespace brindlemoor
