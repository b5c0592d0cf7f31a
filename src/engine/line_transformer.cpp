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

void LineTransformer::ConvertLine(std::string_view line, TextBuffer& out) {
  ConvertPiece(line, true, out);
}

void LineTransformer::ConvertLines(std::string_view lines, TextBuffer& out) {
  layout_.SetOutput(&out);
  // A common line goes straight to the layout; any other the long way.
  ForEachLine(lines, [&](std::string_view line, std::size_t indent) {
    if (!ConvertCommonLineAlone(line, indent)) ConvertPiece(line, true, out);
  });
  layout_.HoldAcrossPieces();
}

void LineTransformer::ConvertRecognisedLines(std::string_view lines,
                                             const std::vector<RecognisedLine>& recognised,
                                             TextBuffer& out) {
  layout_.SetOutput(&out);
  // A line a short cut takes leaves the reading at the start of a line,
  // between tokens: whether short cuts apply changes only where ConvertPiece
  // takes a line.
  bool short_cuts = ShortCutsApply();
  for (const RecognisedLine& line : recognised) {
    if (short_cuts && line.shape != CommonLine::Shape::kNone &&
        ApplyLineAlone(line.indent, line.Common(lines, plain_keys_))) {
      continue;
    }
    ConvertPiece(lines.substr(line.begin, line.size), true, out);
    short_cuts = ShortCutsApply();
  }
  layout_.HoldAcrossPieces();
}

// A whole common line on its own, the way ConvertPiece takes it: false, with
// nothing changed, when ConvertPiece must take the line.
bool LineTransformer::ConvertCommonLineAlone(std::string_view line, std::size_t indent) {
  if (!ShortCutsApply()) return false;
  RecogniseLine(line, indent, plain_keys_, &common_);
  return common_.shape != CommonLine::Shape::kNone && ApplyLineAlone(indent, common_);
}

bool LineTransformer::ApplyLineAlone(std::size_t indent, const CommonLine& line) {
  layout_.BeginLine(line_number_ + 1, indent);
  if (!ApplyParsedLine(line)) return false;  // ConvertPiece begins the line again
  // The next line starts afresh, as ConvertPiece would leave it: what it
  // keeps of a line's punctuation it sets again at the next line's start.
  ++line_number_;
  layout_.EndLine();
  // What waits may point into the run, which stays until its last line is
  // done: ConvertLines and ConvertRecognisedLines hold it then.
  return true;
}

void LineTransformer::ConvertPiece(std::string_view piece, bool ends_line, TextBuffer& out) {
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
    piece_ended_blank_ = false;
    indent_continues_ = i == n && !ends_line;
    if (short_cuts_ && ends_line && scan_ == Scan::kBetween && i < n &&
        ApplyCommonLine(piece.substr(i))) {
      layout_.EndLine();
      layout_.HoldAcrossPieces();
      return;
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
        if (layout_.AwaitsFirstDocument() && HoldsColonOutsideStrings(p, i + 1, n)) {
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
        word_after_blank_ = i > 0 ? IsBlankByte(p[i - 1]) : piece_ended_blank_;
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
    if (n > 0) piece_ended_blank_ = IsBlankByte(p[n - 1]);
  }
  layout_.HoldAcrossPieces();
}

void LineTransformer::Finish(TextBuffer& out) {
  layout_.SetOutput(&out);
  if (scan_ == Scan::kBlockComment || scan_ == Scan::kBlockCommentStar) {
    layout_.NoteProblem("a comment is not closed");
  }
  scan_ = Scan::kBetween;
  layout_.Finish();
}

// A common line, handed to the layout without the token by token reading.
bool LineTransformer::ApplyCommonLine(std::string_view text) {
  ParseCommonLine(text, plain_keys_, &common_);
  return ApplyParsedLine(common_);
}

bool LineTransformer::ApplyParsedLine(const CommonLine& line) {
  switch (line.shape) {
    case CommonLine::Shape::kNone:
      return false;
    case CommonLine::Shape::kOpen:
      layout_.OnOpen(line.object);
      return true;
    case CommonLine::Shape::kClose:
      if (layout_.CloseLine(line)) return true;
      layout_.OnClose(line.object);
      if (line.comma) layout_.OnComma();
      return true;
    case CommonLine::Shape::kMember:
      return layout_.MemberLine(line);
    case CommonLine::Shape::kItem:
      return layout_.ItemLine(line);
    case CommonLine::Shape::kKeyOpens:
      if (layout_.KeyOpensLine(line)) return true;
      token_.Clear();
      token_.Append(line.key);
      layout_.OnString(token_, false);
      token_.Clear();
      layout_.OnColon();
      layout_.OnOpen(line.object);
      if (line.closed) layout_.OnClose(line.object);
      if (line.comma) layout_.OnComma();
      return true;
  }
  return false;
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
