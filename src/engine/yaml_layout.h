#pragma once
// Places the tokens of a JSON source as YAML lines.
//
// The layout follows what encloses each value, not a single depth counter:
// members of an object stand at its column, an object under a key two spaces
// right of the key, a list under a key at the key's own column with "- "
// before each item, and an object or list that is a list item starts on the
// item's "- " line ("- id: 1", "- - a"). Strings stay bare where they read
// back as themselves and are double-quoted otherwise; numbers, true and false
// keep their text; a null member is "key:" and a null item "-"; empty objects
// and lists are "{}" and "[]".
//
// Collections nested deeper than the source's own indentation can show
// (beyond kBlockDepth levels; at most two more per source line, and never
// beyond kMostBlockDepth) are written in flow style ("{a: [1, 2]}") so the
// result grows with the source, not with the square of its depth.
//
// Malformed JSON is written as far as it can be understood: the first fault
// is remembered with its line, and the rest is taken as the nearest JSON
// would read (a missing comma or colon assumed, an extra one skipped, text
// after the document starting a new YAML document, open collections closed
// at the end).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/common_line.h"
#include "engine/plain_scalar.h"
#include "engine/quoted_scalar.h"
#include "engine/text_buffer.h"
#include "engine/token_text.h"

namespace brindlemoor {

// The first way in which a source is not well-formed JSON.
struct JsonProblem {
  std::uint64_t line = 0;  // 1-based source line
  std::string reason;
};

class YamlLayout {
 public:
  // Collections up to this depth are always written in block style.
  static constexpr std::int64_t kBlockDepth = 64;
  // Deeper than this, collections go in flow style however the source is
  // indented: a line's prefix stays a bounded multiple of the line.
  static constexpr std::int64_t kMostBlockDepth = 256;

  YamlLayout();

  // Forgets the earlier source.
  void Reset();
  // Where the produced text goes until the next call.
  void SetOutput(TextBuffer* out) { out_ = out; }
  // Called with the output once it has grown large within one piece of input
  // (a very long string, or many deep lines of short values), so that the
  // text can be passed on (and the buffer emptied) before it piles up.
  void SetDrain(std::function<void(TextBuffer&)> drain) { drain_ = std::move(drain); }

  // A source line begins; `indent` is the number of blanks it starts with.
  void BeginLine(std::uint64_t number, std::size_t indent) {
    line_ = number;
    indent_ = indent;
    line_start_depth_ = Depth();
  }
  // More blanks of the line's indentation, from its next piece.
  void ExtendIndent(std::size_t blanks) { indent_ += blanks; }
  // The source line ended.
  void EndLine() {
    if (InFlow()) EndFlowLine();
  }
  // The source ended.
  void Finish();

  // The tokens, in source order. A token's text may be taken over (swapped)
  // by the layout.
  void OnString(TokenText& content, bool has_escape);
  // `spaced`: the word has a blank beside it within the part of its line
  // that commas delimit; a null list item is then written "- ", else "-".
  void OnBareWord(TokenText& word, bool spaced = false);
  void OnOpen(bool object);
  void OnClose(bool object);
  void OnComma();
  void OnColon();

  // Says, before the document's "[" is passed on, that the rest of its line
  // holds a ":" outside strings. Such a list has been written with an empty
  // line before its first item when that item stands on the same line, and
  // the empty line is kept.
  void RootListLineHoldsColon() { root_list_line_colon_ = true; }
  // Whether the source's first document has not begun: only its root list
  // cares whether its line holds a colon.
  bool AwaitsFirstDocument() const { return first_document_ && expect_ == Expect::kRoot; }

  // Short cuts for the most common lines, a member with a scalar value and a
  // list item that is a scalar, maybe followed by a comma: they write what
  // the tokens one by one would write and return true, or change nothing
  // and return false when the line is not one they take (a key or value
  // that needs more care, or a fault).
  bool MemberLine(const CommonLine& line);
  bool ItemLine(const CommonLine& line);
  // "key": { or "key": [ with the collection left open, and a closing
  // bracket maybe followed by a comma, in the same way.
  bool KeyOpensLine(const CommonLine& line);
  bool CloseLine(const CommonLine& line);

  // Texts still waiting that point into the current piece of input are
  // copied before the piece goes.
  void HoldAcrossPieces() {
    if (key_pending_) key_.Hold();
    if (root_pending_) root_.Hold();
  }

  // Records a fault unless an earlier one was recorded.
  void NoteProblem(std::string_view reason);
  const std::optional<JsonProblem>& problem() const { return problem_; }

  // The nesting depth: open objects and lists.
  std::int64_t Depth() const { return static_cast<std::int64_t>(block_.size()) + flow_.size(); }

 private:
  enum class Expect : std::uint8_t {
    kRoot,           // the document's value
    kKeyOrClose,     // after "{"
    kKey,            // after "," in an object
    kColon,          // after a key
    kValueOrClose,   // after "["
    kValue,          // after ":" or after "," in a list
    kCommaOrClose,   // after a value
    kDocumentEnd,    // after the document's value
  };

  // A collection written in block style.
  struct Frame {
    std::int64_t column;  // where its keys or its items' "- " stand
    bool object;
    bool empty;  // nothing of it written yet
  };

  // The collections written in block style, innermost last. Opening one
  // must cost little, as a source opens one every few lines: the frames'
  // room grows seldom and out of line, so a push is a store.
  class FrameStack {
   public:
    void push_back(const Frame& frame) {
      if (size_ == frames_.size()) Grow();
      frames_[size_++] = frame;
    }
    void pop_back() { --size_; }
    Frame& back() { return frames_[size_ - 1]; }
    const Frame& back() const { return frames_[size_ - 1]; }
    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }
    void clear() { size_ = 0; }

   private:
    void Grow();
    std::vector<Frame> frames_;
    std::size_t size_ = 0;
  };

  // Collections written in flow style, innermost last: only their kinds.
  class FlowStack {
   public:
    void Push(bool object);
    bool Pop();  // the kind of the one closed
    bool Top() const;
    std::int64_t size() const { return size_; }
    void Clear();

   private:
    // Kinds are kept as bits up to a fixed depth; deeper ones are only
    // counted and taken to be whatever closes them.
    static constexpr std::int64_t kKeptKinds = std::int64_t{1} << 28;
    std::vector<std::uint64_t> bits_;
    std::int64_t size_ = 0;
  };

  struct Scalar {
    bool is_string;
    bool has_escape;
    bool spaced = false;
  };

  bool InFlow() const { return flow_.size() > 0; }
  bool InnermostIsObject() const;

  // The steps of the tokens.
  void ResolveRootPending();
  void AfterMissingComma();
  bool KeyIsDue();
  void Key(TokenText& text, bool has_escape);
  void Value(TokenText& text, Scalar kind);
  // A member that lacks its value gets null.
  void WriteMissingValue();
  void OpenValue(bool object);
  void StartFirstItem(Frame& frame);
  // Where a block line starts: its column, and the "- " markers it writes
  // (those of the list items it starts on the same line, and for a list
  // item its own).
  struct LineStart {
    std::int64_t column;
    std::int64_t markers;
  };
  LineStart BeginItem(Frame& frame);
  // For a member whose key a short cut writes in `frame`: where its line
  // starts, in `*start`. False, with nothing changed, when the key may not
  // stand bare there or is too long for an implicit key. The line of a key
  // still waiting (an object's first member under a key) is written first.
  bool BeginShortCutKey(Frame& frame, const CommonLine& line, LineStart* start);
  void CloseInnermost();
  void AfterValue();
  // Passes the output on through the drain once it has grown large.
  void MaybeDrain();
  static constexpr std::size_t kDrainAt = 1u << 20;
  void StartNextDocument();
  void WriteRootScalar();

  // Block style output.
  void WriteKeyStart();
  void FlushKeyLine(bool before_list_on_same_line);
  void WriteKeyText();
  // Whether a block key may stand bare, given whether it may away from a
  // line's start; `starts_line`: it begins its line.
  static bool BlockKeyCanStandBare(std::string_view key, bool starts_line, bool plain_elsewhere) {
    // At a line's start, a key's first bytes may mark something else.
    if (starts_line && StartMatters(key)) return CanWritePlain(key, ScalarPlace::kBlockKey, true);
    return plain_elsewhere;
  }
  void WriteScalar(const TokenText& text, Scalar kind, ScalarPlace place, bool starts_line);
  // A scalar without escapes or faults, as the short cuts take it.
  void WritePlainOrQuoted(std::string_view value, bool plain);
  // A text too long to hold in memory, bare or quoted.
  static bool CanWritePlainInPieces(const TokenText& text, ScalarPlace place, bool starts_line);
  void WriteInPieces(const TokenText& text, bool plain);
  void NoteContentFaults(const StringContentFaults& faults);
  void WriteLineEnd();
  void Write(std::string_view text) { out_->Append(text); }
  void WriteSpaces(std::int64_t count);
  void WriteMarkers(std::int64_t count);
  // Room for a block line's start, `column` spaces and `markers` "- ", and
  // `rest` bytes after it, in one piece: gives the room after the start.
  // Neither count is below zero.
  char* GrowLine(std::int64_t column, std::int64_t markers, std::size_t rest);

  // Flow style output.
  void EndFlowLine();
  void FlowEntry();
  void OpenFlow(bool object);

  TextBuffer* out_ = nullptr;
  std::function<void(TextBuffer&)> drain_;
  std::optional<JsonProblem> problem_;
  std::uint64_t line_ = 0;
  std::size_t indent_ = 0;
  std::int64_t line_start_depth_ = 0;  // collections open when the line began

  Expect expect_ = Expect::kRoot;
  FrameStack block_;
  FlowStack flow_;

  // The start of the next block line while none of it is written: spaces,
  // then list markers "- " of items whose collection starts on this line.
  bool head_ = false;
  std::int64_t head_column_ = 0;
  std::int64_t head_markers_ = 0;

  // The verdicts on the keys a source repeats.
  PlainKeys keys_;

  // A key waiting for its value.
  bool key_pending_ = false;
  TokenText key_;
  bool key_plain_ = true;
  TextBuffer key_quoted_;      // the key's written form when it is quoted
  bool key_explicit_ = false;  // written as "? key", its value after ": "
  std::uint64_t colon_line_ = 0;
  std::uint64_t open_line_ = 0;  // where the collection under the key opened

  // The document's value when it is a scalar: written once it is known
  // whether a ":" follows (a document of members without braces).
  bool root_pending_ = false;
  TokenText root_;
  Scalar root_kind_{};

  // Flow style: the column of continuation lines, whether a blank is due
  // before the next entry, and whether the output line may be broken here.
  std::int64_t flow_indent_ = 0;
  bool flow_blank_due_ = false;
  bool flow_break_ok_ = false;

  bool had_value_ = false;  // the source held any value at all
  bool root_list_line_colon_ = false;
  bool blank_before_first_item_ = false;
  bool first_document_ = true;  // no "---" written for text after the document
};

}  // namespace brindlemoor
