#pragma once
// The nesting state that the line transformer carries from line to line of
// one source, and the helpers that build and use its texts.
//
// The texts of the state (ObjectIndent, ListPrefix, BracketBreak) are always
// the StringIdents text of some level, so the state keeps those levels and
// builds a text only when it is written out. A deeply nested source then costs
// no more per line than a flat one.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace brindlemoor {

// Indentation or list marker for a nesting level: two spaces per level for
// objects (YAML allows no TAB in indentation), "- " per level for lists, and
// "" for level 0 or below.
std::string StringIdents(std::int64_t level, bool for_objects);

// Appends StringIdents(level, for_objects) to `out`.
void AppendIdents(std::string& out, std::int64_t level, bool for_objects);

// A segment trimmed of blanks (spaces and TABs), without the run of blanks
// directly after its first "[" outside string literals. Nothing else changes,
// and nothing carries over to other segments.
std::string ReplaceSpace(std::string_view segment);

// ReplaceSpace in two pieces, for a segment already trimmed of blanks whose
// first "[" outside strings is at offset `bracket` (npos when it has none):
// the result is `head` followed by `tail`.
struct SpaceReplaced {
  std::string_view head;
  std::string_view tail;
};
SpaceReplaced ReplaceSpaceIn(std::string_view trimmed, std::size_t bracket);

struct NestingState {
  // One depth counter shared by objects and lists.
  std::int64_t NestLevel = 0;
  // ObjectIndent is StringIdents(ObjectIndentLevel, for objects). It is
  // rebuilt from NestLevel only at certain moments, so the two may differ.
  std::int64_t ObjectIndentLevel = 0;
  // ListPrefix is StringIdents(ListPrefixLevel, for lists).
  std::int64_t ListPrefixLevel = 0;
  // BracketBreak, what replaces "[" in a produced text, is "" when this is 0,
  // else CR LF followed by StringIdents(BracketBreakLevel, for lists).
  std::int64_t BracketBreakLevel = 0;
  // From an opening bracket until the depth returns to 0 at a closing one.
  bool InArray = false;
  // The next produced text begins with ListPrefix rather than spaces.
  bool ListItemPending = false;

  std::string ObjectIndent() const { return StringIdents(ObjectIndentLevel, true); }
  std::string ListPrefix() const { return StringIdents(ListPrefixLevel, false); }
  std::string BracketBreak() const;

  // Moves the state by the braces and brackets that `text` holds outside
  // string literals. Each of the four checks fires at most once per call:
  // "{" (only when `count_braces`), "}", "[", "]", in that order. A "[" in a
  // text longer than 2 characters once trimmed opens an inline list: its
  // first item is due (ListItemPending) and "[" becomes a line break.
  void AddPrefix(std::string_view text, bool count_braces);

  // The same, for a text already scanned: `outside_chars` is its set of
  // OutsideChar bits and `trimmed_length` its length without outer blanks.
  void AddPrefix(unsigned outside_chars, std::size_t trimmed_length, bool count_braces);

  bool operator==(const NestingState&) const = default;
};

}  // namespace brindlemoor
