/*
 * Turns a stream of JSON tokens into YAML text in out_, going on past faults and keeping the first
 * one with its line. The On* handlers drive a state machine held in expect_. Key and Value write
 * through the block frames in block_, or through flow_ with brackets once a collection nests past
 * kBlockDepth and past what the source's indentation shows. A block key waits in key_ until its
 * value shows how its line must look, and a root scalar waits in root_ until the next token shows
 * whether it is a key. MemberLine, ItemLine, KeyOpensLine and CloseLine take a whole common source
 * line at once, and return false to leave it to the token handlers.
 */
#include "engine/yaml_layout.h"

#include <algorithm>
#include <cstring>

#include "engine/byte_search.h"
#include "engine/quoted_scalar.h"

namespace brindlemoor {
namespace {

// Implicit keys longer than this many characters are refused by YAML
// readers; longer keys are written in the explicit "? key" form.
constexpr std::size_t kImplicitKeyLimit = 1024;

// Indentation is mostly a few levels deep, which a copy from this row of
// spaces covers without a library call.
constexpr char kSpaces[] = "                                ";  // 32
// kSpaces holds 32 spaces; sizeof also counts its closing null, hence the minus one.
constexpr std::size_t kRowOfSpaces = sizeof kSpaces - 1;

// Counts UTF-8 code points by counting each byte that is not a continuation byte (10xxxxxx): "aé"
// has 3 bytes and 2 code points.
std::size_t CodePoints(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

// Shows a word in a problem message, cut to its first 24 bytes with "..." after them.
std::string Quoted(std::string_view text) {
  constexpr std::size_t kShown = 24;
  if (text.size() <= kShown) return "'" + std::string(text) + "'";
  return "'" + std::string(text.substr(0, kShown)) + "...'";
}

}  // namespace

void YamlLayout::FrameStack::Grow() {
  // Block style goes at most kMostBlockDepth deep, so this happens once.
  frames_.resize(std::max<std::size_t>(2 * frames_.size(), kMostBlockDepth + 1));
}

// Kinds are kept one bit each, 64 to a word, for the first kKeptKinds levels; deeper levels only
// count in size_. The bit is set or cleared because Pop leaves old bits behind. Example: size_ 70
// uses word 1, bit 6.
void YamlLayout::FlowStack::Push(bool object) {
  if (size_ < kKeptKinds) {
    const auto word = static_cast<std::size_t>(size_ / 64);
    // size_ grows by one per push, so words are only ever added one past the end.
    if (word == bits_.size()) bits_.push_back(0);
    const std::uint64_t bit = std::uint64_t{1} << (size_ % 64);
    bits_[word] = object ? bits_[word] | bit : bits_[word] & ~bit;
  }
  ++size_;
}

bool YamlLayout::FlowStack::Top() const {
  const std::int64_t at = size_ - 1;
  // An empty stack, or a level at or past kKeptKinds, reports false, the list kind.
  if (at < 0 || at >= kKeptKinds) return false;
  return (bits_[static_cast<std::size_t>(at / 64)] >> (at % 64)) & 1u;
}

bool YamlLayout::FlowStack::Pop() {
  const bool object = Top();
  --size_;
  return object;
}

void YamlLayout::FlowStack::Clear() {
  bits_.clear();
  size_ = 0;
}

YamlLayout::YamlLayout() = default;

// Readies the layout for a new source: a root value is expected, no collection is open, no key or
// root scalar is pending and no problem is noted.
void YamlLayout::Reset() {
  problem_.reset();
  line_ = 0;
  indent_ = 0;
  expect_ = Expect::kRoot;
  block_.clear();
  flow_.Clear();
  head_ = false;
  head_column_ = 0;
  head_markers_ = 0;
  key_pending_ = false;
  key_.Clear();
  root_pending_ = false;
  root_.Clear();
  root_list_line_colon_ = false;
  blank_before_first_item_ = false;
  first_document_ = true;
  flow_indent_ = 0;
  flow_blank_due_ = false;
  flow_break_ok_ = false;
  had_value_ = false;
}

void YamlLayout::EndFlowLine() {
  // A flow collection's output line follows the source's lines, broken only
  // where YAML allows it: after a "," or an opening bracket.
  if (flow_break_ok_) {
    // flow_break_ok_ is set only after an opening bracket or a written ','; an entry or a close
    // clears it. The new line's indent takes the place of the blank owed after a comma.
    WriteLineEnd();
    WriteSpaces(flow_indent_);
    flow_blank_due_ = false;
    flow_break_ok_ = false;
  }
}

void YamlLayout::NoteProblem(std::string_view reason) {
  // Only the first problem is kept, with the line it was met on.
  if (!problem_) problem_ = JsonProblem{line_, std::string(reason)};
}

bool YamlLayout::InnermostIsObject() const {
  // Flow collections sit inside the block frames, so an open one is the innermost. With nothing
  // open the answer is false.
  if (InFlow()) return flow_.Top();
  return !block_.empty() && block_.back().object;
}

// ---------------------------------------------------------------------------
// Tokens

void YamlLayout::ResolveRootPending() {
  // A root scalar waits for the next token, since a ':' after it makes it the first key of members
  // without braces (see OnColon).
  if (!root_pending_) return;
  root_pending_ = false;
  WriteRootScalar();
}

void YamlLayout::AfterMissingComma() {
  NoteProblem(InnermostIsObject() ? "a ',' is missing between two members"
                                  : "a ',' is missing between two list items");
  // Goes on as if the comma were there: a key is due in an object, a value in a list.
  expect_ = InnermostIsObject() ? Expect::kKey : Expect::kValue;
}

// Readies the state for a token that starts a value or a key (a string, a
// word, an opening bracket), noting what is missing before it. True when a
// key is due, so the token is taken as one.
bool YamlLayout::KeyIsDue() {
  ResolveRootPending();
  switch (expect_) {
    case Expect::kKeyOrClose:
    case Expect::kKey:
      return true;
    case Expect::kColon:
      // The token is then taken as the member's value, as if the ':' were there.
      NoteProblem("a ':' is missing after a key");
      return false;
    case Expect::kCommaOrClose:
      // With the comma assumed, a key is due only inside an object.
      AfterMissingComma();
      return expect_ == Expect::kKey;
    case Expect::kDocumentEnd:
      NoteProblem("more text follows the end of the document");
      // A second top-level value starts a new YAML document after "---".
      StartNextDocument();
      return false;
    default:
      // For kRoot, kValue and kValueOrClose the token is a value.
      return false;
  }
}

void YamlLayout::OnString(TokenText& content, bool has_escape) {
  if (KeyIsDue()) {
    Key(content, has_escape);
    return;
  }
  // A string token: Scalar{is_string, has_escape}.
  Value(content, Scalar{true, has_escape});
}

void YamlLayout::OnBareWord(TokenText& word, bool spaced) {
  if (KeyIsDue()) {
    NoteProblem("a key is not in double quotation marks");
    Key(word, false);
    return;
  }
  // A spilled word is not checked, because view() holds only its unspilled tail. A word that is
  // not JSON is still written as it stands.
  if (!word.spilled() && !IsJsonWord(word.view())) {
    NoteProblem(Quoted(word.view()) + " is not a JSON value");
  }
  Value(word, Scalar{false, false, spaced});
}

void YamlLayout::OnOpen(bool object) {
  if (KeyIsDue()) {
    // A value without a key: it is kept under an empty key.
    NoteProblem("a member has no key");
    // The empty key lets the opened collection stand as a member's value.
    TokenText none;
    Key(none, false);
  }
  OpenValue(object);
}

void YamlLayout::OnClose(bool object) {
  ResolveRootPending();
  // A stray closer is noted and dropped.
  if (Depth() == 0) {
    NoteProblem(object ? "a '}' closes nothing" : "a ']' closes nothing");
    return;
  }
  const bool inner = InnermostIsObject();
  // On a mismatch the innermost collection is still the one closed.
  if (inner != object) NoteProblem(object ? "a '}' closes a list" : "a ']' closes an object");
  switch (expect_) {
    case Expect::kColon:
    case Expect::kValue:
      // In an object the member gets null as its value; in a list, kValue here follows a comma.
      if (inner) {
        NoteProblem("a member has no value");
        WriteMissingValue();
      } else {
        NoteProblem("a ',' comes before the end of a list");
      }
      break;
    case Expect::kKey:
      NoteProblem("a ',' comes before the end of an object");
      break;
    default:
      break;
  }
  CloseInnermost();
}

void YamlLayout::OnComma() {
  ResolveRootPending();
  switch (expect_) {
    case Expect::kCommaOrClose:
      if (InFlow()) {
        Write(",");
        // The next entry gets a blank after the ',' unless the line breaks here instead; block
        // output shows no commas.
        flow_blank_due_ = true;
        flow_break_ok_ = true;
      }
      expect_ = InnermostIsObject() ? Expect::kKey : Expect::kValue;
      return;
    case Expect::kColon:
    case Expect::kValue:
      if (InnermostIsObject()) {
        NoteProblem("a member has no value");
        WriteMissingValue();
        // AfterValue, reached through Value, has set kCommaOrClose, so this second call takes the
        // comma normally.
        OnComma();
      } else {
        // The extra comma is dropped, and a value is still due.
        NoteProblem("a list item is missing");
      }
      return;
    default:
      // Reached right after an opening bracket, on a second comma in an object, before any value,
      // or after the document's end.
      NoteProblem("a ',' stands where no value ends");
      return;
  }
}

void YamlLayout::OnColon() {
  if (root_pending_) {
    // Members without the braces around them: read as the object they
    // would make.
    NoteProblem("the members are not enclosed in braces");
    // The held root scalar becomes the first key of a block object at column 0. Key leaves expect_
    // at kColon, so the ':' is then taken below.
    root_pending_ = false;
    expect_ = Expect::kKey;
    block_.push_back(Frame{0, true, true});
    Key(root_, root_kind_.is_string && root_kind_.has_escape);
  }
  if (expect_ == Expect::kColon) {
    expect_ = Expect::kValue;
    // colon_line_ lets StartFirstItem tell whether the key, the ':' and the '[' share a source
    // line.
    colon_line_ = line_;
    return;
  }
  NoteProblem("a ':' stands where no key ends");
}

void YamlLayout::Finish() {
  ResolveRootPending();
  // Example: a source ending inside "[{" leaves 2 open and notes "the source ends before 2 objects
  // or lists are closed".
  const std::int64_t open = Depth();
  if (open > 0) {
    NoteProblem("the source ends before " + std::to_string(open) +
                (open == 1 ? " object or list is closed" : " objects or lists are closed"));
  }
  // A key left without a ':' or a value still gets a null, before the remaining collections are
  // closed.
  if (expect_ == Expect::kColon || (expect_ == Expect::kValue && InnermostIsObject())) {
    NoteProblem("a member has no value");
    WriteMissingValue();
  }
  while (Depth() > 0) CloseInnermost();
  // had_value_ is set by any value or opened collection, so only a source with neither reaches
  // this.
  if (!had_value_) NoteProblem("the source holds no JSON value");
}

[[gnu::always_inline]] inline char* YamlLayout::GrowLine(std::int64_t column, std::int64_t markers,
                                                          std::size_t rest) {
  // One Grow covers the indent, each "- " marker and rest more bytes. The pointer returned lies
  // just past the markers, and the caller writes exactly rest bytes there: column 4, 1 marker and
  // rest 7 take 13 bytes. Column and markers must not be negative.
  const auto spaces = static_cast<std::size_t>(column);
  const auto dashes = static_cast<std::size_t>(markers);
  char* p = out_->Grow(spaces + 2 * dashes + rest);
  if (spaces <= kRowOfSpaces) {
    CopyBytes(p, kSpaces, spaces);
  } else {
    std::memset(p, ' ', spaces);
  }
  p += spaces;
  for (std::size_t i = 0; i < dashes; ++i) {
    p[0] = '-';
    p[1] = ' ';
    p += 2;
  }
  return p;
}

[[gnu::always_inline]] inline bool YamlLayout::BeginShortCutKey(Frame& frame,
                                                                  const CommonLine& line,
                                                                  LineStart* start) {
  // The key of an object's first member may be due first, on its own line.
  const bool key_line_due = frame.empty && key_pending_;
  // compact puts the key on a pending item line, as in "- key: value"; when the key line is still
  // due, the key starts its own line at the frame's column instead.
  const bool compact = head_ && !key_line_due;
  const std::int64_t column = compact ? head_column_ : frame.column;
  const std::int64_t markers = compact ? head_markers_ : 0;
  // The limit is tested on bytes, and code points never outnumber bytes. Both checks come before
  // any output or change of state, so false leaves the line untouched for the token path.
  if (line.key.size() > kImplicitKeyLimit ||
      !BlockKeyCanStandBare(line.key, column == 0 && markers == 0, line.key_plain)) {
    return false;
  }
  if (key_line_due) FlushKeyLine(false);
  frame.empty = false;
  *start = {column, markers};
  return true;
}

bool YamlLayout::MemberLine(const CommonLine& line) {
  if (InFlow() || root_pending_ || (expect_ != Expect::kKey && expect_ != Expect::kKeyOrClose)) {
    return false;
  }
  Frame& frame = block_.back();
  if (!frame.object) return false;
  LineStart start;
  if (!BeginShortCutKey(frame, line, &start)) return false;
  const auto [column, markers] = start;
  const std::string_view key = line.key;
  const std::string_view value = line.value;
  // A bare null word gives "key:" with nothing after the colon.
  const bool is_null = !line.value_is_string && IsNullWord(value);
  const bool value_plain = line.value_plain;
  if (value_plain) {
    // The common line in one piece of room: its start, key and value.
    const std::size_t value_size = is_null ? 0 : 1 + value.size();
    char* p = GrowLine(column, markers, key.size() + 1 + value_size + 2);
    CopyBytes(p, key.data(), key.size());
    p += key.size();
    *p++ = ':';
    if (!is_null) {
      *p++ = ' ';
      CopyBytes(p, value.data(), value.size());
      p += value.size();
    }
    p[0] = '\r';
    p[1] = '\n';
  } else {
    // A value that is not plain is always written in double quotes; the key has already been found
    // able to stand bare.
    WriteSpaces(column);
    WriteMarkers(markers);
    Write(key);
    Write(": ");
    WritePlainOrQuoted(value, false);
    WriteLineEnd();
  }
  head_ = false;
  had_value_ = true;
  colon_line_ = line_;
  // A ',' at the end of the source line means the next member's key is due.
  expect_ = line.comma ? Expect::kKey : Expect::kCommaOrClose;
  return true;
}

bool YamlLayout::ItemLine(const CommonLine& line) {
  if (InFlow() || root_pending_ || (expect_ != Expect::kValue && expect_ != Expect::kValueOrClose)) {
    return false;
  }
  Frame& frame = block_.back();
  if (frame.object) return false;
  // markers counts this item's own dash too, so it is at least 1.
  const auto [column, markers] = BeginItem(frame);
  const std::string_view value = line.value;
  if (!line.value_is_string && IsNullWord(value)) {
    // A null item is a lone "-": one marker fewer, then the dash and CRLF, such as "  -" at column
    // 2.
    char* p = GrowLine(column, markers - 1, 3);
    p[0] = '-';
    p[1] = '\r';
    p[2] = '\n';
  } else if (line.value_plain) {
    char* p = GrowLine(column, markers, value.size() + 2);
    CopyBytes(p, value.data(), value.size());
    p[value.size()] = '\r';
    p[value.size() + 1] = '\n';
  } else {
    WriteSpaces(column);
    WriteMarkers(markers);
    WritePlainOrQuoted(value, false);
    WriteLineEnd();
  }
  head_ = false;
  had_value_ = true;
  // As in MemberLine, a trailing ',' means another item follows.
  expect_ = line.comma ? Expect::kValue : Expect::kCommaOrClose;
  return true;
}

bool YamlLayout::KeyOpensLine(const CommonLine& line) {
  // Only a key due in an open block object qualifies; anything else goes to the token handlers.
  if (line.closed || InFlow() || root_pending_ || block_.empty() ||
      (expect_ != Expect::kKey && expect_ != Expect::kKeyOrClose)) {
    return false;
  }
  Frame& frame = block_.back();
  // Deeper, the collection may go in flow style.
  if (!frame.object || Depth() + 1 > kBlockDepth) return false;
  LineStart start;
  if (!BeginShortCutKey(frame, line, &start)) return false;
  const auto [column, markers] = start;
  const std::string_view key = line.key;
  // The key waits, bare, for the collection's first entry.
  head_ = true;
  head_column_ = column;
  head_markers_ = markers;
  key_.Clear();
  key_.Append(key);
  key_pending_ = true;
  // BeginShortCutKey has already found the key able to stand bare and within the implicit-key
  // limit.
  key_plain_ = true;
  key_explicit_ = false;
  colon_line_ = line_;
  open_line_ = line_;
  had_value_ = true;
  const std::int64_t key_column = column + 2 * markers;
  // Members go two columns past the key, and list items go at the key's own column. Example: "-
  // key:" at column 0 gives key_column 2, with members at 4 and items at 2.
  block_.push_back(Frame{line.object ? key_column + 2 : key_column, line.object, true});
  expect_ = line.object ? Expect::kKeyOrClose : Expect::kValueOrClose;
  return true;
}

bool YamlLayout::CloseLine(const CommonLine& line) {
  if (InFlow() || root_pending_ || block_.empty() || expect_ != Expect::kCommaOrClose) {
    return false;
  }
  const Frame& frame = block_.back();
  // A comma after the document's last bracket is a fault the tokens report.
  if (frame.object != line.object || frame.empty || (line.comma && block_.size() < 2)) {
    // An empty frame needs CloseInnermost to write "{}" or "[]", and a mismatch needs its problem
    // noted, so both go to the token path.
    return false;
  }
  // Block style has no closing text, so only the frame is removed.
  block_.pop_back();
  if (block_.empty()) {
    expect_ = Expect::kDocumentEnd;
  } else {
    // With a trailing ',' the enclosing collection expects its next key or item.
    expect_ = !line.comma ? Expect::kCommaOrClose
              : block_.back().object ? Expect::kKey
                                     : Expect::kValue;
  }
  MaybeDrain();
  return true;
}

void YamlLayout::WritePlainOrQuoted(std::string_view value, bool plain) {
  if (plain) {
    Write(value);
    return;
  }
  // Quoted with no fault record; the true flag, as in the last call of WriteInPieces, takes all of
  // value.
  Write("\"");
  AppendQuotedContent(value, true, *out_, nullptr);
  Write("\"");
}

// ---------------------------------------------------------------------------
// Structure

void YamlLayout::Key(TokenText& text, bool has_escape) {
  const bool flow = InFlow();
  if (!flow) {
    Frame& frame = block_.back();
    if (frame.empty) {
      // The first member of an object under a key: the key's line first.
      if (key_pending_) FlushKeyLine(false);
      frame.empty = false;
    }
    if (!head_) {
      // With no pending item line, the key's line starts at the frame's column with no markers.
      head_ = true;
      head_column_ = frame.column;
      head_markers_ = 0;
    }
  } else {
    // FlowEntry writes the blank that a preceding ',' left due.
    FlowEntry();
  }
  // Take moves the text without copying while neither side holds bytes.
  key_.Take(text);
  key_pending_ = true;
  colon_line_ = 0;  // no ":" for this key yet
  const ScalarPlace place = flow ? ScalarPlace::kFlow : ScalarPlace::kBlockKey;
  // starts_line tells the plain checks that the key opens a line at column 0.
  const bool starts_line = !flow && head_column_ == 0 && head_markers_ == 0;
  if (key_.spilled()) {
    // Far too long for an implicit key; written from its pieces.
    key_plain_ = !has_escape && CanWritePlainInPieces(key_, place, starts_line);
    // A spilled key is always explicit: it holds over kHeldLimit (8 MiB), far past
    // kImplicitKeyLimit.
    key_explicit_ = true;
    expect_ = Expect::kColon;
    if (flow) {
      WriteKeyText();
      key_pending_ = false;
    }
    return;
  }
  key_plain_ = !has_escape && (flow ? CanWritePlain(key_.view(), place, starts_line)
                                    : BlockKeyCanStandBare(key_.view(), starts_line,
                                                           keys_.CanWritePlain(key_.view())));
  // Bytes are tested first as the cheaper check, since code points never outnumber bytes. Example:
  // 1500 bytes of two-byte characters are 750 code points, so the key stays implicit.
  key_explicit_ = key_plain_ && key_.size() > kImplicitKeyLimit &&
                  CodePoints(key_.view()) > kImplicitKeyLimit;
  // An explicit key ends its line, so a ":" at its end must be quoted.
  if (key_explicit_ && key_.view().back() == ':') key_plain_ = false;
  if (!key_plain_) {
    // key_quoted_ keeps the quoted form, so its length with the quotes decides explicitness and
    // FlushKeyLine can copy it.
    key_quoted_.Clear();
    key_quoted_.Append("\"");
    StringContentFaults faults;
    AppendQuotedContent(key_.view(), true, key_quoted_, &faults);
    key_quoted_.Append("\"");
    NoteContentFaults(faults);
    key_explicit_ = CodePoints(key_quoted_.view()) > kImplicitKeyLimit;
  }
  expect_ = Expect::kColon;
  // In flow style the key is written at once; its ': ' comes with the value.
  if (flow) {
    WriteKeyText();
    key_pending_ = false;
  }
}

void YamlLayout::Value(TokenText& text, Scalar kind) {
  had_value_ = true;
  if (expect_ == Expect::kRoot) {
    // A root scalar is held; ResolveRootPending writes it, or OnColon turns it into a key.
    root_.Take(text);
    root_kind_ = kind;
    root_pending_ = true;
    expect_ = Expect::kDocumentEnd;
    return;
  }
  // A spilled text is far longer than "null", so only an unspilled view is compared.
  const bool is_null = !kind.is_string && !text.spilled() && text.view() == "null";
  if (InFlow()) {
    if (InnermostIsObject()) {
      // The key is already written, so only ': ' comes before the value.
      Write(": ");
    } else {
      FlowEntry();
    }
    if (is_null) {
      Write("null");
    } else {
      WriteScalar(text, kind, ScalarPlace::kFlow, false);
    }
    AfterValue();
    return;
  }
  Frame& frame = block_.back();
  if (frame.object) {
    WriteKeyStart();
    // A null member ends as "key:" with no blank after it.
    if (is_null) {
      Write(":");
    } else {
      Write(": ");
      WriteScalar(text, kind, ScalarPlace::kBlockValue, false);
    }
  } else {
    const auto [column, markers] = BeginItem(frame);
    WriteSpaces(column);
    if (is_null) {
      // A null item is a lone dash, such as "- -" for two markers; kind.spaced adds a blank after
      // it.
      WriteMarkers(markers - 1);
      Write(kind.spaced ? "- " : "-");
    } else {
      WriteMarkers(markers);
      WriteScalar(text, kind, ScalarPlace::kBlockValue, false);
    }
  }
  WriteLineEnd();
  head_ = false;
  key_pending_ = false;
  AfterValue();
}

void YamlLayout::WriteMissingValue() {
  // Goes through Value so the state moves on as it would for a null in the source.
  TokenText null_word;
  null_word.Append("null");
  Value(null_word, Scalar{false, false});
}

void YamlLayout::OpenValue(bool object) {
  had_value_ = true;
  // depth is the new collection's level, counted before it is pushed.
  const std::int64_t depth = Depth() + 1;
  if (InFlow()) {
    if (InnermostIsObject()) {
      Write(": ");
    } else {
      FlowEntry();
    }
    OpenFlow(object);
    return;
  }
  // Deeper than the source's indentation shows, a collection goes in flow
  // style: block style would indent every line by its depth. A source line
  // shows at most two levels ("[ {"), and no source shows more than
  // kMostBlockDepth.
  const bool flow = depth > kBlockDepth && (static_cast<std::int64_t>(indent_) + 1 < depth ||
                                            depth > line_start_depth_ + 2 || depth > kMostBlockDepth);
  if (block_.empty()) {
    if (flow) {
      // Lines that a flow root breaks onto are indented by 2 spaces.
      flow_indent_ = 2;
      OpenFlow(object);
      return;
    }
    block_.push_back(Frame{0, object, true});
    open_line_ = line_;
    // Set only for a root list in the first document when root_list_line_colon_ is set;
    // StartFirstItem then writes an empty line if the first item shares the "[" line.
    blank_before_first_item_ = !object && root_list_line_colon_ && first_document_;
  } else if (block_.back().object) {
    // The value of a member: its key waits for the collection's first entry
    // (or for "{}" / "[]").
    const std::int64_t key_column = head_column_ + 2 * head_markers_;
    if (flow) {
      // A deep member value goes in flow style on the key's own line, "key: {"; lines it breaks
      // onto are indented two past the key.
      WriteKeyStart();
      Write(": ");
      head_ = false;
      key_pending_ = false;
      flow_indent_ = key_column + 2;
      OpenFlow(object);
      return;
    }
    open_line_ = line_;
    // Members go two columns past the key and items at its column, as in KeyOpensLine.
    block_.push_back(Frame{object ? key_column + 2 : key_column, object, true});
  } else {
    // A list item: the collection starts on the item's "- " line.
    Frame& frame = block_.back();
    const auto [column, markers] = BeginItem(frame);
    // A deep item's flow collection follows its "- " markers, and lines it breaks onto line up
    // after them.
    if (flow) {
      WriteSpaces(column);
      WriteMarkers(markers);
      head_ = false;
      flow_indent_ = column + 2 * markers;
      OpenFlow(object);
      return;
    }
    // The item's line stays pending so the collection's first entry shares it. For [[1]] at the
    // root this writes "- - 1" (column 0, then 2 markers), with the inner frame at column 2.
    head_ = true;
    head_column_ = column;
    head_markers_ = markers;
    block_.push_back(Frame{column + 2 * markers, object, true});
  }
  expect_ = object ? Expect::kKeyOrClose : Expect::kValueOrClose;
}

YamlLayout::LineStart YamlLayout::BeginItem(Frame& frame) {
  // Returns the line's column and its marker count, this item's dash included; a pending item line
  // adds its own markers.
  if (frame.empty) StartFirstItem(frame);
  return {head_ ? head_column_ : frame.column, (head_ ? head_markers_ : 0) + 1};
}

// Before the first item of a block list: the line of the key it belongs to,
// "key: " when the key, the "[" and the item share a source line.
void YamlLayout::StartFirstItem(Frame& frame) {
  const bool same_line = open_line_ == line_;
  // FlushKeyLine gets true only when the key, the ':' and the '[' all came on this source line.
  if (key_pending_) FlushKeyLine(same_line && colon_line_ == line_);
  // The empty line is written at most once, before the root list's first item.
  if (blank_before_first_item_ && same_line && block_.size() == 1) WriteLineEnd();
  blank_before_first_item_ = false;
  frame.empty = false;
}

void YamlLayout::CloseInnermost() {
  if (InFlow()) {
    // Pop returns the kind that was pushed, so the matching bracket closes it.
    Write(flow_.Pop() ? "}" : "]");
    flow_blank_due_ = false;
    flow_break_ok_ = false;
    if (!InFlow()) WriteLineEnd();  // the flow collection ends its block line
    AfterValue();
    return;
  }
  // The frame is copied, because pop_back would leave a reference to it dangling.
  const Frame frame = block_.back();
  block_.pop_back();
  if (frame.empty) {
    const std::string_view empty = frame.object ? "{}" : "[]";
    // An empty collection never had its key or item line written, so that line is written now, as
    // in "key: {}" or "- []".
    if (key_pending_) {
      WriteKeyStart();
      Write(": ");
    } else if (head_) {
      WriteSpaces(head_column_);
      WriteMarkers(head_markers_);
    }
    Write(empty);
    WriteLineEnd();
    head_ = false;
    key_pending_ = false;
  }
  AfterValue();
}

void YamlLayout::AfterValue() {
  // Depth zero means the root value is complete.
  expect_ = Depth() > 0 ? Expect::kCommaOrClose : Expect::kDocumentEnd;
  // Deep lines of short values can make much more text than a piece of
  // input holds: it is passed on before it piles up.
  MaybeDrain();
}

void YamlLayout::MaybeDrain() {
  // With no drain_ set, output only piles up in out_.
  if (drain_ && out_->size() >= kDrainAt) drain_(*out_);
}

void YamlLayout::StartNextDocument() {
  // Later documents are set apart by "---", and kRoot takes the next token as the new root.
  first_document_ = false;
  Write("---");
  WriteLineEnd();
  expect_ = Expect::kRoot;
}

void YamlLayout::WriteRootScalar() {
  // A null document is the empty document.
  if (root_kind_.is_string || root_.view() != "null") {
    // The root scalar starts its line at column 0.
    WriteScalar(root_, root_kind_, ScalarPlace::kBlockValue, true);
    WriteLineEnd();
  }
  root_.Clear();
}

// ---------------------------------------------------------------------------
// Output

// The key's line up to the key, and for an explicit key its line and the
// start of the next, so that ":" follows in every case.
void YamlLayout::WriteKeyStart() {
  WriteSpaces(head_column_);
  WriteMarkers(head_markers_);
  WriteKeyText();
  if (key_explicit_) {
    WriteLineEnd();
    // The ':' goes on the next line, indented past the markers: head column 2 with one marker
    // gives 4 spaces.
    WriteSpaces(head_column_ + 2 * head_markers_);
  }
}

void YamlLayout::FlushKeyLine(bool before_list_on_same_line) {
  if (!key_explicit_ && !key_.spilled()) {
    // The common key line in one piece of room.
    const std::string_view key = key_plain_ ? key_.view() : key_quoted_.view();
    // Example: plain key "ab" takes 2 + 1 + 2 = 5 bytes, "ab:" and CRLF, and one byte more with
    // the trailing blank.
    const std::size_t colon = before_list_on_same_line ? 2 : 1;
    char* p = GrowLine(head_column_, head_markers_, key.size() + colon + 2);
    CopyBytes(p, key.data(), key.size());
    p += key.size();
    *p++ = ':';
    if (before_list_on_same_line) *p++ = ' ';
    p[0] = '\r';
    p[1] = '\n';
  } else {
    WriteKeyStart();
    Write(before_list_on_same_line ? ": " : ":");
    WriteLineEnd();
  }
  head_ = false;
  key_pending_ = false;
  // Clearing key_ also drops any held copy or temporary file.
  key_.Clear();
}

void YamlLayout::WriteKeyText() {
  if (key_explicit_) Write("? ");
  if (key_.spilled()) {
    // A spilled key is written chunk by chunk, plain or quoted as Key decided.
    WriteInPieces(key_, key_plain_);
  } else if (key_plain_) {
    Write(key_.view());
  } else {
    // key_quoted_ already carries its quotation marks.
    Write(key_quoted_.view());
  }
}

void YamlLayout::WriteScalar(const TokenText& text, Scalar kind, ScalarPlace place,
                             bool starts_line) {
  if (text.spilled()) {
    // Bare words are written as they stand; a string is plain only when it has no escapes and its
    // chunks pass the plain check.
    WriteInPieces(text, !kind.is_string ||
                            (!kind.has_escape && CanWritePlainInPieces(text, place, starts_line)));
    return;
  }
  const std::string_view view = text.view();
  if (!kind.is_string || (!kind.has_escape && CanWritePlain(view, place, starts_line))) {
    Write(view);
    return;
  }
  Write("\"");
  StringContentFaults faults;
  AppendQuotedContent(view, true, *out_, &faults);
  Write("\"");
  NoteContentFaults(faults);
}

bool YamlLayout::CanWritePlainInPieces(const TokenText& text, ScalarPlace place,
                                       bool starts_line) {
  // The check reads the whole spilled text back once, and writing it reads the text again.
  PlainCheck check(place, starts_line);
  text.ForEachChunk([&](std::string_view chunk) { check.Feed(chunk); });
  return check.Finish();
}

void YamlLayout::WriteInPieces(const TokenText& text, bool plain) {
  const auto drain = [&] { MaybeDrain(); };
  // Draining after each chunk keeps the output bounded while a spilled text is copied.
  if (plain) {
    text.ForEachChunk([&](std::string_view chunk) {
      Write(chunk);
      drain();
    });
    return;
  }
  // What a chunk leaves of an escape or a character that goes on in the
  // next chunk is carried over.
  Write("\"");
  StringContentFaults faults;
  std::string carried;
  text.ForEachChunk([&](std::string_view chunk) {
    carried.append(chunk);
    // Quoting stops short of an escape or a character cut off by the chunk's end, and returns how
    // many bytes it used; the rest waits in carried for the next chunk.
    const std::size_t used = AppendQuotedContent(carried, false, *out_, &faults);
    carried.erase(0, used);
    drain();
  });
  // The final call quotes whatever is left.
  AppendQuotedContent(carried, true, *out_, &faults);
  Write("\"");
  NoteContentFaults(faults);
}

void YamlLayout::NoteContentFaults(const StringContentFaults& faults) {
  // Since only the first problem is kept, a bad escape is reported ahead of the other faults in
  // the same text.
  if (faults.bad_escape) NoteProblem("a string holds a '\\' that starts no JSON escape");
  if (faults.raw_control) NoteProblem("a string holds a control character");
  if (faults.lone_surrogate) NoteProblem("a string holds half a surrogate pair");
}

// Lines end with CR LF, as they do in the direct writes after GrowLine.
void YamlLayout::WriteLineEnd() { Write("\r\n"); }

void YamlLayout::WriteSpaces(std::int64_t count) {
  if (count <= 0) return;
  const auto n = static_cast<std::size_t>(count);
  char* p = out_->Grow(n);
  if (n <= kRowOfSpaces) {
    CopyBytes(p, kSpaces, n);
  } else {
    std::memset(p, ' ', n);
  }
}

void YamlLayout::WriteMarkers(std::int64_t count) {
  if (count <= 0) return;
  const auto n = static_cast<std::size_t>(count);
  // Writes count "- " markers with one Grow; 2 gives "- - ".
  char* p = out_->Grow(2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    p[2 * i] = '-';
    p[2 * i + 1] = ' ';
  }
}

void YamlLayout::FlowEntry() {
  // Writes the blank owed after a ','. Once an entry starts, the line may no longer break before
  // it.
  if (flow_blank_due_) Write(" ");
  flow_blank_due_ = false;
  flow_break_ok_ = false;
}

void YamlLayout::OpenFlow(bool object) {
  Write(object ? "{" : "[");
  flow_.Push(object);
  flow_blank_due_ = false;
  // A source line break right after the opening bracket may be kept.
  flow_break_ok_ = true;
  expect_ = object ? Expect::kKeyOrClose : Expect::kValueOrClose;
}

}  // namespace brindlemoor
