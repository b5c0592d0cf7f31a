#include "engine/line_transformer.h"

#include <array>

#include "engine/byte_search.h"

namespace brindlemoor {
namespace {

// Bytes that end a bare word: blanks and JSON punctuation.
constexpr std::array<bool, 256> MakeWordEndTable() {
  std::array<bool, 256> table{};
  for (const char c : std::string_view(" \t{}[],:\"")) table[static_cast<unsigned char>(c)] = true;
  return table;
}
constexpr std::array<bool, 256> kWordEnd = MakeWordEndTable();

// Whether p[i, n) holds a ":" outside string literals.
bool HoldsColonOutsideStrings(const char* p, std::size_t i, std::size_t n) {
  bool in_string = false;
  for (; i < n; ++i) {
    if (in_string) {
      if (p[i] == '\\') {
        ++i;
      } else if (p[i] == '"') {
        in_string = false;
      }
    } else if (p[i] == '"') {
      in_string = true;
    } else if (p[i] == ':') {
      return true;
    }
  }
  return false;
}

bool IsBlankByte(char c) { return c == ' ' || c == '\t'; }

std::size_t LeadingBlanks(std::string_view piece) {
  return SkipBlanks(piece.data(), 0, piece.size());
}

}  // namespace

LineTransformer::LineTransformer(bool short_cuts) : short_cuts_(short_cuts) { ResetNesting(); }

void LineTransformer::ResetNesting() {
  layout_.Reset();
  scan_ = Scan::kBetween;
  token_.Clear();
  token_has_escape_ = false;
  line_number_ = 0;
  at_line_start_ = true;
  indent_continues_ = false;
}

bool LineTransformer::ConvertLine(std::string_view line, TextBuffer& out) {
  return ConvertPiece(line, true, out);
}

bool LineTransformer::ConvertLine(std::string_view line, std::string& out) {
  scratch_.Clear();
  const bool produced = ConvertPiece(line, true, scratch_);
  out.append(scratch_.view());
  return produced;
}

void LineTransformer::Finish(std::string& out) {
  scratch_.Clear();
  Finish(scratch_);
  out.append(scratch_.view());
}

bool LineTransformer::ConvertPiece(std::string_view piece, bool ends_line, TextBuffer& out) {
  const std::size_t size_before = out.size();
  layout_.SetOutput(&out);
  const char* p = piece.data();
  const std::size_t n = piece.size();
  std::size_t i = 0;
  if (indent_continues_) {
    // The indentation of a line that began with a piece of blanks only.
    i = LeadingBlanks(piece);
    layout_.ExtendIndent(i);
    indent_continues_ = i == n && !ends_line;
  }
  if (at_line_start_) {
    i = LeadingBlanks(piece);
    layout_.BeginLine(++line_number_, i);
    last_punct_ = 0;
    indent_continues_ = i == n && !ends_line;
    if (short_cuts_ && ends_line && scan_ == Scan::kBetween &&
        ConvertCommonLine(piece.substr(i))) {
      layout_.EndLine();
      return out.size() != size_before;
    }
    at_line_start_ = false;
  }
  switch (scan_) {
    case Scan::kBetween:
      break;
    case Scan::kString:
      i = ScanString(p, 0, n);
      break;
    case Scan::kStringEscape:
      if (n > 0) {
        token_.Append(piece.substr(0, 1));
        scan_ = Scan::kString;
        i = ScanString(p, 1, n);
      }
      break;
    case Scan::kBareWord:
      i = ScanBareWord(p, 0, n);
      break;
    case Scan::kSlash:
      scan_ = Scan::kBetween;
      i = AfterSlash(p, 0, n, n > 0 ? p[0] : '\0');
      break;
    case Scan::kLineComment:
      i = n;
      break;
    case Scan::kBlockComment:
    case Scan::kBlockCommentStar:
      i = ScanBlockComment(p, 0, n);
      break;
  }
  while (i < n) {
    i = SkipBlanks(p, i, n);
    if (i == n) break;
    switch (p[i]) {
      case '"':
        token_.Clear();
        token_has_escape_ = false;
        i = ScanString(p, i + 1, n);
        break;
      case '{':
        layout_.OnOpen(true);
        last_punct_ = '{';
        ++i;
        break;
      case '}':
        layout_.OnClose(true);
        last_punct_ = '}';
        ++i;
        break;
      case '[':
        if (layout_.Depth() == 0 && HoldsColonOutsideStrings(p, i + 1, n)) {
          layout_.RootListLineHoldsColon();
        }
        layout_.OnOpen(false);
        last_punct_ = '[';
        ++i;
        break;
      case ']':
        layout_.OnClose(false);
        last_punct_ = ']';
        ++i;
        break;
      case ',':
        layout_.OnComma();
        last_punct_ = ',';
        ++i;
        break;
      case ':':
        layout_.OnColon();
        last_punct_ = ':';
        ++i;
        break;
      case '/':
        if (i + 1 == n && !ends_line) {
          scan_ = Scan::kSlash;
          i = n;
        } else {
          i = AfterSlash(p, i + 1, n, i + 1 < n ? p[i + 1] : '\0');
        }
        break;
      default:
        token_.Clear();
        word_after_blank_ = i > 0 && IsBlankByte(p[i - 1]);
        i = ScanBareWord(p, i, n);
        break;
    }
  }
  if (ends_line) {
    switch (scan_) {
      case Scan::kString:
      case Scan::kStringEscape:
        // A string literal cannot span lines: it ends with its line.
        layout_.NoteProblem("a string is not closed on its line");
        EndString();
        break;
      case Scan::kBareWord:
        EndBareWord(false);
        break;
      case Scan::kSlash:
      case Scan::kLineComment:
        scan_ = Scan::kBetween;
        break;
      default:
        break;
    }
    layout_.EndLine();
    at_line_start_ = true;
  } else {
    token_.Hold();
  }
  layout_.HoldAcrossPieces();
  return out.size() != size_before;
}

void LineTransformer::Finish(TextBuffer& out) {
  layout_.SetOutput(&out);
  if (scan_ == Scan::kBlockComment || scan_ == Scan::kBlockCommentStar) {
    layout_.NoteProblem("a comment is not closed");
  }
  scan_ = Scan::kBetween;
  layout_.Finish();
}

// A line "key": value with an optional comma, the key and a string value
// without escapes, or a list item that is such a scalar.
bool LineTransformer::ConvertCommonLine(std::string_view line) {
  const char* p = line.data();
  const std::size_t n = line.size();
  if (n == 0) return false;
  // A string literal without escapes at p[i]: gives the offset after it.
  const auto plain_string = [&](std::size_t i) -> std::size_t {
    const std::size_t end = FindEitherByte<'"', '\\'>(p, i + 1, n);
    return end < n && p[end] == '"' ? end + 1 : 0;
  };
  const auto word = [&](std::size_t i) {
    while (i < n && !kWordEnd[static_cast<unsigned char>(p[i])]) ++i;
    return i;
  };
  // Blanks and an optional comma up to the end: 1 with a comma, 0 without,
  // -1 when something else follows.
  const auto line_end = [&](std::size_t i) {
    i = SkipBlanks(p, i, n);
    if (i == n) return 0;
    if (p[i] != ',') return -1;
    return SkipBlanks(p, i + 1, n) == n ? 1 : -1;
  };
  std::size_t i = 0;
  if (p[0] == '"') {
    i = plain_string(0);
    if (i == 0) return false;
    const std::string_view first(p + 1, i - 2);
    i = SkipBlanks(p, i, n);
    if (i == n) return false;
    if (p[i] != ':') {
      const int comma = line_end(i);
      return comma >= 0 && layout_.ItemLine(first, true, comma == 1);
    }
    i = SkipBlanks(p, i + 1, n);
    if (i == n) return false;
    std::size_t end;
    bool is_string = p[i] == '"';
    std::string_view value;
    if (is_string) {
      end = plain_string(i);
      if (end == 0) return false;
      value = std::string_view(p + i + 1, end - i - 2);
    } else {
      end = word(i);
      if (end == i) return false;
      value = std::string_view(p + i, end - i);
    }
    const int comma = line_end(end);
    return comma >= 0 && layout_.MemberLine(first, value, is_string, comma == 1);
  }
  if (kWordEnd[static_cast<unsigned char>(p[0])] || p[0] == '/') return false;
  i = word(0);
  const int comma = line_end(i);
  return comma >= 0 && layout_.ItemLine(std::string_view(p, i), false, comma == 1);
}

std::size_t LineTransformer::ScanString(const char* p, std::size_t i, std::size_t n) {
  const std::size_t start = i;
  for (;;) {
    const std::size_t at = FindEitherByte<'"', '\\'>(p, i, n);
    if (at >= n) {
      token_.Append(std::string_view(p + start, n - start));
      scan_ = Scan::kString;
      return n;
    }
    if (p[at] == '"') {
      token_.Append(std::string_view(p + start, at - start));
      EndString();
      return at + 1;
    }
    token_has_escape_ = true;
    if (at + 1 == n) {
      token_.Append(std::string_view(p + start, n - start));
      scan_ = Scan::kStringEscape;
      return n;
    }
    i = at + 2;  // the backslash and the byte it escapes
  }
}

std::size_t LineTransformer::ScanBareWord(const char* p, std::size_t i, std::size_t n) {
  std::size_t end = i;
  while (end < n && !kWordEnd[static_cast<unsigned char>(p[end])]) ++end;
  token_.Append(std::string_view(p + i, end - i));
  if (end == n) {
    scan_ = Scan::kBareWord;  // may go on in the next piece
    return n;
  }
  EndBareWord(IsBlankByte(p[end]));
  return end;
}

std::size_t LineTransformer::AfterSlash(const char* p, std::size_t i, std::size_t n, char next) {
  if (next == '/') {
    layout_.NoteProblem("JSON has no comments");
    scan_ = Scan::kLineComment;
    return n;
  }
  if (next == '*') {
    layout_.NoteProblem("JSON has no comments");
    scan_ = Scan::kBlockComment;
    return ScanBlockComment(p, i + 1, n);
  }
  // A lone "/" starts a word.
  token_.Clear();
  word_after_blank_ = false;
  token_.Append("/");
  return ScanBareWord(p, i, n);
}

std::size_t LineTransformer::ScanBlockComment(const char* p, std::size_t i, std::size_t n) {
  for (; i < n; ++i) {
    if (scan_ == Scan::kBlockCommentStar && p[i] == '/') {
      scan_ = Scan::kBetween;
      return i + 1;
    }
    scan_ = p[i] == '*' ? Scan::kBlockCommentStar : Scan::kBlockComment;
  }
  return n;
}

void LineTransformer::EndString() {
  scan_ = Scan::kBetween;
  layout_.OnString(token_, token_has_escape_);
  token_.Clear();
}

void LineTransformer::EndBareWord(bool blank_after) {
  scan_ = Scan::kBetween;
  // A word between a "," and the next separator of its line with a blank
  // beside it: a null list item there has been written as "- ".
  layout_.OnBareWord(token_, last_punct_ == ',' && (word_after_blank_ || blank_after));
  token_.Clear();
}

}  // namespace brindlemoor
