#include "engine/json_text.h"

#include <array>

#include "engine/byte_search.h"

namespace brindlemoor {
namespace {

// What a byte outside a string literal means to the scan and the clean-up.
enum ByteClass : unsigned char {
  kPlain = 0,
  kQuote,
  kPunct,  // one of : , { } [ ]
};

constexpr std::array<unsigned char, 256> MakeScanTable() {
  std::array<unsigned char, 256> table{};
  table['"'] = kQuote;
  for (unsigned char c : {':', ',', '{', '}', '[', ']'}) table[c] = kPunct;
  return table;
}
constexpr std::array<unsigned char, 256> kScanTable = MakeScanTable();

constexpr std::array<unsigned char, 256> MakePunctTable() {
  std::array<unsigned char, 256> table{};
  table[':'] = kColon;
  table[','] = kComma;
  table['{'] = kOpenBrace;
  table['}'] = kCloseBrace;
  table['['] = kOpenBracket;
  table[']'] = kCloseBracket;
  return table;
}
constexpr std::array<unsigned char, 256> kPunctTable = MakePunctTable();

// Outside strings during the clean-up.
enum CleanClass : unsigned char {
  kKeep = 0,
  kOpenString,
  kDrop,       // , { } ]
  kBracket,    // [
  kNullStart,  // n or N
};

constexpr std::array<unsigned char, 256> MakeCleanTable() {
  std::array<unsigned char, 256> table{};
  table['"'] = kOpenString;
  for (unsigned char c : {',', '{', '}', ']'}) table[c] = kDrop;
  table['['] = kBracket;
  table['n'] = kNullStart;
  table['N'] = kNullStart;
  return table;
}
constexpr std::array<unsigned char, 256> kCleanTable = MakeCleanTable();

constexpr char kNullWord[] = "null";

// Compares `c` with letter `index` of "null" without regard to case. Setting
// bit 5 maps exactly the two ASCII cases of n, u and l onto the lower-case
// letter; no other byte, and none from 0x80 up, becomes one of them.
inline bool MatchesNullAt(char c, int index) {
  return (static_cast<unsigned char>(c) | 0x20u) == static_cast<unsigned char>(kNullWord[index]);
}

// Index of the first byte at or after `i` that ends a string's plain content:
// a quotation mark or a backslash; `n` when there is none.
inline std::size_t SkipStringContent(const char* p, std::size_t i, std::size_t n) {
  return FindEitherByte<'"', '\\'>(p, i, n);
}

// Walks `text` and calls `on_punct(pos, bit)` for each punctuation character
// outside strings.
template <typename OnPunct>
void ScanOutside(std::string_view text, OnPunct&& on_punct) {
  const char* p = text.data();
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const auto c = static_cast<unsigned char>(p[i]);
    switch (kScanTable[c]) {
      case kPlain:
        ++i;
        while (i < n && kScanTable[static_cast<unsigned char>(p[i])] == kPlain) ++i;
        break;
      case kPunct:
        on_punct(i, static_cast<OutsideChar>(kPunctTable[c]));
        ++i;
        break;
      default:  // kQuote: skip the string literal, escapes included
        ++i;
        for (;;) {
          i = SkipStringContent(p, i, n);
          if (i >= n) return;
          if (p[i] == '"') {
            ++i;
            break;
          }
          i += 2;  // backslash and the byte it escapes
        }
        break;
    }
  }
}

}  // namespace

unsigned FindMarks(std::string_view text, std::vector<Mark>& marks) {
  marks.clear();
  unsigned found = 0;
  ScanOutside(text, [&](std::size_t pos, OutsideChar ch) {
    marks.emplace_back(pos, ch);
    found |= ch;
  });
  return found;
}

unsigned OutsideChars(std::string_view text) {
  unsigned found = 0;
  ScanOutside(text, [&](std::size_t, OutsideChar ch) { found |= ch; });
  return found;
}

void TextCleaner::Begin(std::string* out, std::string_view bracket_replacement) {
  out_ = out;
  bracket_ = bracket_replacement;
  in_string_ = false;
  escaped_ = false;
  after_bracket_ = false;
  pending_count_ = 0;
}

void TextCleaner::FlushPending() {
  after_bracket_ = false;
  out_->append(pending_, static_cast<std::size_t>(pending_count_));
  pending_count_ = 0;
}

void TextCleaner::Feed(std::string_view piece) {
  const char* p = piece.data();
  const std::size_t n = piece.size();
  std::size_t i = 0;
  std::string& out = *out_;
  while (i < n) {
    if (in_string_) {
      if (escaped_) {
        out.push_back(p[i++]);
        escaped_ = false;
        continue;
      }
      const std::size_t end = SkipStringContent(p, i, n);
      out.append(p + i, end - i);
      i = end;
      if (i == n) break;
      if (p[i] == '\\') {
        out.push_back('\\');
        escaped_ = true;
      } else {
        in_string_ = false;  // the closing quotation mark is dropped
      }
      ++i;
      continue;
    }

    const char c = p[i];
    if (pending_count_ > 0) {
      if (MatchesNullAt(c, pending_count_)) {
        ++i;
        if (pending_count_ == 3) {
          pending_count_ = 0;  // a whole "null": dropped
        } else {
          pending_[pending_count_++] = c;
        }
        continue;
      }
      if (c == ',') {  // commas go before "null" is looked for
        ++i;
        continue;
      }
      FlushPending();
    }

    switch (kCleanTable[static_cast<unsigned char>(c)]) {
      case kKeep: {
        if (after_bracket_) {
          // The list marker that replaced "[" is followed by the item itself,
          // not by blanks: a TAB there would sit in the YAML indentation.
          while (i < n && IsBlank(p[i])) ++i;
          if (i == n || kCleanTable[static_cast<unsigned char>(p[i])] != kKeep) break;
          after_bracket_ = false;
        }
        std::size_t end = i + 1;
        while (end < n && kCleanTable[static_cast<unsigned char>(p[end])] == kKeep) ++end;
        out.append(p + i, end - i);
        i = end;
        break;
      }
      case kOpenString:
        in_string_ = true;
        after_bracket_ = false;
        ++i;
        break;
      case kDrop:
        ++i;
        break;
      case kBracket:
        out.append(bracket_);
        after_bracket_ = !bracket_.empty();
        ++i;
        break;
      default:  // kNullStart
        pending_[0] = c;
        pending_count_ = 1;
        ++i;
        break;
    }
  }
}

void TextCleaner::End() {
  // A run outside strings ends with the text; so does an unfinished "null".
  if (pending_count_ > 0) FlushPending();
}

}  // namespace brindlemoor
