#include "engine/line_transformer.h"

#include <array>
#include <cstring>
#include <type_traits>

#include "engine/byte_search.h"

namespace brindlemoor {
namespace {

// Calls `fn(index, begin, end, first_mark, end_mark, chars)` for each colon
// segment of the comma part line[begin, end), whose punctuation is
// marks[first_mark, end_mark). Segments are split at every ":" outside
// strings, empty ones included, and numbered from 0; `chars` is the set of
// punctuation the segment holds.
template <typename Fn>
void ForEachColonSegment(const std::vector<Mark>& marks, std::size_t begin, std::size_t end,
                         std::size_t first_mark, std::size_t end_mark, Fn&& fn) {
  std::size_t index = 0;
  for (;;) {
    std::size_t mark = first_mark;
    unsigned chars = 0;
    while (mark < end_mark && marks[mark].ch() != kColon) chars |= marks[mark++].ch();
    const std::size_t segment_end = mark < end_mark ? marks[mark].pos() : end;
    fn(index, begin, segment_end, first_mark, mark, chars);
    if (mark == end_mark) return;
    begin = segment_end + 1;
    first_mark = mark + 1;
    ++index;
  }
}

// Index of the first "," mark at or after `mark`, or marks.size().
std::size_t NextComma(const std::vector<Mark>& marks, std::size_t mark) {
  while (mark < marks.size() && marks[mark].ch() != kComma) ++mark;
  return mark;
}

// TrimBlanks for a whole line, whose indentation is skipped a block at a
// time.
std::string_view TrimLine(std::string_view line) {
  const std::size_t begin = SkipBlanks(line.data(), 0, line.size());
  std::size_t end = line.size();
  while (end > begin && IsBlank(line[end - 1])) --end;
  return line.substr(begin, end - begin);
}

// Offset just past the string literal that opens at text[begin] (a quotation
// mark), or npos when it is not closed within `text`.
std::size_t StringEnd(std::string_view text, std::size_t begin) {
  const char* p = text.data();
  const std::size_t n = text.size();
  std::size_t i = begin + 1;
  for (;;) {
    i = FindEitherByte<'"', '\\'>(p, i, n);
    if (i >= n) return std::string_view::npos;
    if (p[i] == '"') return i + 1;
    i += 2;  // backslash and the byte it escapes
  }
}

// Bytes of a bare value (number, true, false) that the short cut takes as
// they are: none of them is punctuation, a blank, a quotation mark or a
// letter that could begin "null".
constexpr std::array<bool, 256> MakeBareTable() {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) table[static_cast<std::size_t>(c)] = true;
  for (unsigned char c : {'"', ':', ',', '{', '}', '[', ']', 'n', 'N', ' ', '\t'}) {
    table[c] = false;
  }
  return table;
}
constexpr std::array<bool, 256> kBareTable = MakeBareTable();

// Whether text[i, i + 4) is "null" in any letter case: the clean-up removes
// exactly that word, so such a value cleans to nothing.
bool IsNullWord(std::string_view text, std::size_t i) {
  if (text.size() - i < 4) return false;
  static constexpr char kNull[] = "null";
  for (std::size_t k = 0; k < 4; ++k) {
    // Setting bit 5 maps only the two ASCII cases of n, u and l onto the
    // lower-case letter.
    if ((static_cast<unsigned char>(text[i + k]) | 0x20u) != static_cast<unsigned char>(kNull[k])) {
      return false;
    }
  }
  return true;
}

// Whether `part` (a comma part, or a line without its last comma) is a
// member `"key": value` whose value is a string literal, a bare value
// without punctuation, blanks or an "n", the word "null" (which cleans to
// nothing), or a lone "{" or "[" that opens an object or list; blanks may
// surround each piece. Gives the contents of the key's and the value's
// literal (empty for null, "{" and "["), and which opening mark the value is
// (0 when none).
bool ParseMember(std::string_view part, std::string_view* key, std::string_view* value,
                 unsigned* opens) {
  const std::size_t n = part.size();
  std::size_t i = 0;
  while (i < n && IsBlank(part[i])) ++i;
  if (i == n || part[i] != '"') return false;
  const std::size_t key_begin = i;
  const std::size_t key_end = StringEnd(part, key_begin);
  if (key_end == std::string_view::npos) return false;
  i = key_end;
  while (i < n && IsBlank(part[i])) ++i;
  if (i == n || part[i] != ':') return false;
  ++i;
  while (i < n && IsBlank(part[i])) ++i;
  if (i == n) return false;
  *opens = 0;
  *value = {};
  const char first = part[i];
  if (first == '"') {
    // The value's closing quotation mark is mostly the last byte of the
    // part; then a check that nothing between could end the literal earlier
    // replaces the search for its end.
    if (n - i >= 2 && part[n - 1] == '"' && !HasEitherByte<'"', '\\'>(part.data(), i + 1, n - 1)) {
      *value = part.substr(i + 1, n - i - 2);
      *key = part.substr(key_begin + 1, key_end - key_begin - 2);
      return true;
    }
    const std::size_t value_end = StringEnd(part, i);
    if (value_end == std::string_view::npos) return false;
    *value = part.substr(i + 1, value_end - i - 2);
    i = value_end;
  } else if (first == '{' || first == '[') {
    *opens = first == '{' ? kOpenBrace : kOpenBracket;
    ++i;
  } else if (IsNullWord(part, i)) {
    i += 4;
  } else {
    const std::size_t value_begin = i;
    while (i < n && kBareTable[static_cast<unsigned char>(part[i])]) ++i;
    *value = part.substr(value_begin, i - value_begin);
  }
  while (i < n && IsBlank(part[i])) ++i;
  if (i != n) return false;
  *key = part.substr(key_begin + 1, key_end - key_begin - 2);
  return true;
}

// Writes `size` spaces at `p`: indentation is mostly a few levels deep,
// which a copy from a row of spaces covers without a library call.
inline void FillSpaces(char* p, std::size_t size) {
  static constexpr char kSpaces[] = "                                ";  // 32
  if (size <= sizeof kSpaces - 1) {
    CopyBytes(p, kSpaces, size);
  } else {
    std::memset(p, ' ', size);
  }
}

// Where produced texts go: a string of its own each, or all of them appended
// to one text with a terminator after each. Grow(size) gives room for one
// produced text of `size` bytes, which the caller fills.
class ListSink {
 public:
  explicit ListSink(std::vector<std::string>& produced) : produced_(produced) {}
  char* Grow(std::size_t size) { return produced_.emplace_back(size, '\0').data(); }

 private:
  std::vector<std::string>& produced_;
};

template <typename Text>
class TextSink {
 public:
  TextSink(Text& out, std::string_view terminator) : out_(out), terminator_(terminator) {}
  char* Grow(std::size_t size) {
    ++count_;
    char* room = GrowText(size + terminator_.size());
    CopyBytes(room + size, terminator_.data(), terminator_.size());
    return room;
  }
  std::size_t count() const { return count_; }

 private:
  char* GrowText(std::size_t size) {
    if constexpr (std::is_same_v<Text, std::string>) {
      const std::size_t start = out_.size();
      out_.resize(start + size);
      return out_.data() + start;
    } else {
      return out_.Grow(size);
    }
  }

  Text& out_;
  std::string_view terminator_;
  std::size_t count_ = 0;
};

}  // namespace

void LineTransformer::ResetNesting() {
  state_ = NestingState{};
  next_prefix_ = Prefix{};
}

void LineTransformer::ConvertLine(std::string_view line, std::vector<std::string>& produced) {
  ListSink sink(produced);
  Convert(line, sink);
}

std::size_t LineTransformer::ConvertLineInto(std::string_view line, std::string& out,
                                             std::string_view terminator) {
  TextSink<std::string> sink(out, terminator);
  Convert(line, sink);
  return sink.count();
}

std::size_t LineTransformer::ConvertLineInto(std::string_view line, TextBuffer& out,
                                             std::string_view terminator) {
  TextSink<TextBuffer> sink(out, terminator);
  Convert(line, sink);
  return sink.count();
}

std::string LineTransformer::NextPrefix() const {
  std::string text(PrefixSize(next_prefix_), ' ');
  FillPrefix(text.data(), next_prefix_);
  return text;
}

std::size_t LineTransformer::PrefixSize(const Prefix& prefix) {
  std::size_t size = 0;
  if (prefix.object_level > 0) size += 2 * static_cast<std::size_t>(prefix.object_level);
  if (prefix.list_level > 0) size += 2 * static_cast<std::size_t>(prefix.list_level);
  return size;
}

char* LineTransformer::FillPrefix(char* p, const Prefix& prefix) {
  if (prefix.object_level > 0) {
    const auto size = 2 * static_cast<std::size_t>(prefix.object_level);
    FillSpaces(p, size);
    p += size;
  }
  if (prefix.list_level > 0) {
    const auto count = static_cast<std::size_t>(prefix.list_level);
    if (prefix.list_marker) {
      for (std::size_t i = 0; i < count; ++i) {
        p[2 * i] = '-';
        p[2 * i + 1] = ' ';
      }
    } else {
      FillSpaces(p, 2 * count);
    }
    p += 2 * count;
  }
  return p;
}

template <typename Sink>
void LineTransformer::Produce(Sink& sink, const Prefix& prefix, std::string_view text) {
  char* p = FillPrefix(sink.Grow(PrefixSize(prefix) + text.size()), prefix);
  CopyBytes(p, text.data(), text.size());
}

void LineTransformer::UpdatePrefix() {
  next_prefix_ = Prefix{state_.ObjectIndentLevel, state_.ListPrefixLevel, state_.ListItemPending};
}

std::string_view LineTransformer::BracketBreakText() {
  if (state_.BracketBreakLevel <= 0) return {};
  if (bracket_break_level_ != state_.BracketBreakLevel) {
    bracket_break_ = "\r\n";
    AppendIdents(bracket_break_, state_.BracketBreakLevel, false);
    bracket_break_level_ = state_.BracketBreakLevel;
  }
  return bracket_break_;
}

template <typename Sink>
void LineTransformer::Convert(std::string_view line, Sink& sink) {
  // Blanks around the whole line never reach the output: every text made from
  // them is trimmed. Dropping them first saves scanning indentation again.
  line = TrimLine(line);
  if (short_cuts_) {
    if (ConvertLonePunctuation(line)) return;
    // A member alone on its line, maybe followed by a comma.
    const bool comma = !line.empty() && line.back() == ',';
    std::string_view key;
    std::string_view value;
    unsigned opens;
    if (ParseMember(comma ? line.substr(0, line.size() - 1) : line, &key, &value, &opens)) {
      if (comma && state_.InArray) state_.ListItemPending = false;
      ConvertMember(key, value, opens, sink);
      return;
    }
  }
  const unsigned chars = FindMarks(line, marks_);

  if (chars & kColon) {
    if ((chars & kComma) && state_.InArray) state_.ListItemPending = false;
    // Each comma part is rewritten on its own and produces at most one text.
    std::size_t begin = 0;
    std::size_t first_mark = 0;
    for (;;) {
      const std::size_t comma = NextComma(marks_, first_mark);
      const std::size_t end = comma < marks_.size() ? marks_[comma].pos() : line.size();
      ConvertCommaPart(line, begin, end, first_mark, comma, sink);
      if (comma == marks_.size()) break;
      begin = end + 1;
      first_mark = comma + 1;
    }
    return;
  }

  // A line without ":" moves the nesting state; the list items on it are
  // produced as list entries. Items are never dropped because the line also
  // closes their list: items before a closing "]" ("  3]") take the marker of
  // the list they close, and a list opened and closed on the line ("[1, 2]")
  // gives its items the marker of the level it opened.
  const bool was_in_array = state_.InArray;
  const std::int64_t level_before = state_.NestLevel;
  const Prefix before{state_.ObjectIndentLevel, state_.ListPrefixLevel, true};
  if ((chars & kOpenBrace) && state_.InArray) state_.ListItemPending = true;
  state_.AddPrefix(chars, line.size(), false);
  UpdatePrefix();
  const bool opens = (chars & kOpenBracket) != 0;
  const bool closes = (chars & kCloseBracket) != 0;
  if (closes && opens) {
    ConvertListItems(line, Prefix{state_.ObjectIndentLevel, level_before + 1, true}, sink);
  } else if (closes && was_in_array) {
    ConvertListItems(line, before, sink);
  } else if (state_.InArray) {
    ConvertListItems(line, Prefix{state_.ObjectIndentLevel, state_.ListPrefixLevel, true}, sink);
  }
}

// A line that is one "{", "}", "[" or "]", maybe with a comma after it, or
// empty. The general rewriting only moves the nesting state for it: no ":",
// and a list item made of it cleans to nothing.
bool LineTransformer::ConvertLonePunctuation(std::string_view line) {
  unsigned chars = 0;
  if (!line.empty()) {
    if (line.size() > 2 || (line.size() == 2 && line[1] != ',')) return false;
    switch (line[0]) {
      case '{': chars = kOpenBrace; break;
      case '}': chars = kCloseBrace; break;
      case '[': chars = kOpenBracket; break;
      case ']': chars = kCloseBracket; break;
      default: return false;
    }
  }
  if (chars == kOpenBrace && state_.InArray) state_.ListItemPending = true;
  state_.AddPrefix(chars, line.size(), false);
  UpdatePrefix();
  return true;
}

// For a member the general rewriting produces the key's and the value's
// text joined by ": " and trimmed as a whole: the key loses its leading
// blanks, the value its trailing ones, and a value of blanks only takes the
// space after the colon with it. A value that opens an object or a list
// cleans to nothing and moves the nesting state first, as the general
// rewriting counts a value's marks before it produces the text; the text
// still takes the prefix chosen before the line.
template <typename Sink>
void LineTransformer::ConvertMember(std::string_view key, std::string_view value,
                                    unsigned opens, Sink& sink) {
  if (opens != 0) state_.AddPrefix(opens, 1, true);
  std::size_t key_begin = 0;
  while (key_begin < key.size() && IsBlank(key[key_begin])) ++key_begin;
  std::size_t value_size = value.size();
  while (value_size > 0 && IsBlank(value[value_size - 1])) --value_size;
  const std::size_t key_size = key.size() - key_begin;
  const std::size_t colon_size = value_size > 0 ? 2 : 1;
  // One piece of room and plain copies: this runs for most lines of a source.
  char* p = sink.Grow(PrefixSize(next_prefix_) + key_size + colon_size + value_size);
  p = FillPrefix(p, next_prefix_);
  CopyBytes(p, key.data() + key_begin, key_size);
  p += key_size;
  p[0] = ':';
  if (colon_size == 2) p[1] = ' ';
  CopyBytes(p + colon_size, value.data(), value_size);
  UpdatePrefix();
}

template <typename Sink>
void LineTransformer::ConvertCommaPart(std::string_view line, std::size_t begin,
                                       std::size_t end, std::size_t first_mark,
                                       std::size_t end_mark, Sink& sink) {
  if (begin == end) {
    // An empty part (after a trailing comma) moves nothing and produces
    // nothing; only the prefix is brought up to date.
    UpdatePrefix();
    return;
  }
  std::string_view key;
  std::string_view value;
  unsigned opens;
  if (short_cuts_ && ParseMember(line.substr(begin, end - begin), &key, &value, &opens)) {
    ConvertMember(key, value, opens, sink);
    return;
  }
  unsigned part_chars = 0;
  for (std::size_t i = first_mark; i < end_mark; ++i) part_chars |= marks_[i].ch();
  const bool has_colon = (part_chars & kColon) != 0;

  // The nesting state moves first: values (the odd segments) count their
  // braces and brackets, or the whole part when it has no ":". The clean-up
  // below reads only the BracketBreak that results.
  if (has_colon) {
    ForEachColonSegment(marks_, begin, end, first_mark, end_mark,
                        [&](std::size_t index, std::size_t b, std::size_t e, std::size_t,
                            std::size_t, unsigned chars) {
                          if (index % 2 == 1) {
                            state_.AddPrefix(chars, TrimBlanks(line.substr(b, e - b)).size(),
                                             true);
                          }
                        });
  } else {
    state_.AddPrefix(part_chars, TrimBlanks(line.substr(begin, end - begin)).size(), true);
  }

  work_.clear();
  cleaner_.Begin(&work_, (part_chars & kOpenBracket) ? BracketBreakText() : std::string_view());
  if (has_colon) {
    ForEachColonSegment(marks_, begin, end, first_mark, end_mark,
                        [&](std::size_t index, std::size_t b, std::size_t e, std::size_t fm,
                            std::size_t em, unsigned) {
                          FeedReplaced(line, b, e, fm, em);
                          if (index % 2 == 0) cleaner_.Feed(": ");
                        });
  } else {
    FeedReplaced(line, begin, end, first_mark, end_mark);
  }
  cleaner_.End();

  // The emptiness test comes before the trim: blanks alone still produce the
  // prefix.
  if (!work_.empty()) Produce(sink, next_prefix_, TrimBlanks(work_));
  UpdatePrefix();
}

template <typename Sink>
void LineTransformer::ConvertListItems(std::string_view line, const Prefix& item,
                                       Sink& sink) {
  std::size_t begin = 0;
  std::size_t first_mark = 0;
  for (;;) {
    const std::size_t comma = NextComma(marks_, first_mark);
    const std::size_t end = comma < marks_.size() ? marks_[comma].pos() : line.size();
    work_.clear();
    cleaner_.Begin(&work_, std::string_view());  // "[" is removed here
    cleaner_.Feed(line.substr(begin, end - begin));
    cleaner_.End();
    const std::string_view text = TrimBlanks(work_);
    if (!text.empty()) Produce(sink, item, text);
    if (comma == marks_.size()) break;
    begin = end + 1;
    first_mark = comma + 1;
  }
}

void LineTransformer::FeedReplaced(std::string_view line, std::size_t begin, std::size_t end,
                                   std::size_t first_mark, std::size_t end_mark) {
  const std::string_view trimmed = TrimBlanks(line.substr(begin, end - begin));
  for (std::size_t i = first_mark; i < end_mark; ++i) {
    if (marks_[i].ch() == kOpenBracket) {
      const auto trimmed_begin = static_cast<std::size_t>(trimmed.data() - line.data());
      const SpaceReplaced parts = ReplaceSpaceIn(trimmed, marks_[i].pos() - trimmed_begin);
      cleaner_.Feed(parts.head);
      cleaner_.Feed(parts.tail);
      return;
    }
  }
  cleaner_.Feed(trimmed);
}

}  // namespace brindlemoor
