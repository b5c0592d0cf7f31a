/*
 * Builds the indentation and list-marker texts for a nesting level, closes the gap after a
 * segment's first bracket, and moves a NestingState by the braces and brackets a text holds
 * outside string literals. The text form of AddPrefix finds those characters with OutsideChars and
 * the trimmed length with TrimBlanks, then hands both to the bit form, which is the only code that
 * changes the state. ReplaceSpace works the same way: it finds the bracket with FindMarks and lets
 * ReplaceSpaceIn cut the segment.
 */
#include "engine/nesting_state.h"

#include <vector>

#include "engine/json_text.h"

namespace brindlemoor {

std::string StringIdents(std::int64_t level, bool for_objects) {
  std::string text;
  AppendIdents(text, level, for_objects);
  return text;
}

// Level 3 gives six spaces for objects and "- - - " for lists. The list form grows the string once
// and fills in the pairs in place.
void AppendIdents(std::string& out, std::int64_t level, bool for_objects) {
  if (level <= 0) return;
  const auto count = static_cast<std::size_t>(level);
  if (for_objects) {
    out.append(2 * count, ' ');
    return;
  }
  const std::size_t start = out.size();
  out.resize(start + 2 * count);
  char* p = out.data() + start;
  for (std::size_t i = 0; i < count; ++i) {
    p[2 * i] = '-';
    p[2 * i + 1] = ' ';
  }
}

SpaceReplaced ReplaceSpaceIn(std::string_view trimmed, std::size_t bracket) {
  // With no bracket, the whole segment is the head and the tail is empty. For "[ x" with the
  // bracket at 0, the head is "[" and the tail is "x".
  if (bracket == std::string_view::npos || bracket >= trimmed.size()) return {trimmed, {}};
  std::size_t rest = bracket + 1;
  while (rest < trimmed.size() && IsBlank(trimmed[rest])) ++rest;
  return {trimmed.substr(0, bracket + 1), trimmed.substr(rest)};
}

std::string ReplaceSpace(std::string_view segment) {
  const std::string_view trimmed = TrimBlanks(segment);
  std::vector<Mark> marks;
  FindMarks(trimmed, marks);
  std::size_t bracket = std::string_view::npos;
  // Only the first bracket mark counts; blanks after any later bracket stay.
  for (const Mark& mark : marks) {
    if (mark.ch() == kOpenBracket) {
      bracket = mark.pos();
      break;
    }
  }
  const SpaceReplaced parts = ReplaceSpaceIn(trimmed, bracket);
  std::string result(parts.head);
  result.append(parts.tail);
  return result;
}

std::string NestingState::BracketBreak() const {
  // A negative level also gives the empty text, not a bare line break.
  if (BracketBreakLevel <= 0) return {};
  std::string text = "\r\n";
  AppendIdents(text, BracketBreakLevel, false);
  return text;
}

void NestingState::AddPrefix(std::string_view text, bool count_braces) {
  AddPrefix(OutsideChars(text), TrimBlanks(text).size(), count_braces);
}

void NestingState::AddPrefix(unsigned outside_chars, std::size_t trimmed_length,
                             bool count_braces) {
  // Inside a list, a new object is a list item that is now due, and the object indent keeps its
  // level.
  if ((outside_chars & kOpenBrace) && count_braces) {
    ++NestLevel;
    if (InArray) {
      ListItemPending = true;
    } else {
      ObjectIndentLevel = NestLevel;
    }
  }
  // A brace that closes inside a list leaves the depth alone; only a closing bracket lowers it
  // there.
  if ((outside_chars & kCloseBrace) && NestLevel > 0 && !InArray) {
    --NestLevel;
    ObjectIndentLevel = NestLevel;
  }
  if (outside_chars & kOpenBracket) {
    InArray = true;
    ++NestLevel;
    ListPrefixLevel = NestLevel;
    if (trimmed_length > 2) {
      // An inline list with content on the same text: its first item begins
      // a new line with the list marker.
      ListItemPending = true;
      BracketBreakLevel = ListPrefixLevel;
    } else {
      BracketBreakLevel = 0;
    }
  }
  if (outside_chars & kCloseBracket) {
    if (NestLevel > 0) --NestLevel;
    ListPrefixLevel = NestLevel;
    // Leaving the outermost bracket ends list mode, so no item is still due afterwards.
    if (NestLevel == 0) {
      ListItemPending = false;
      InArray = false;
    }
  }
}

}  // namespace brindlemoor
