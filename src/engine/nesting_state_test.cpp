/*
 * Checks the texts built for nesting levels, how AddPrefix moves a NestingState for each kind of
 * brace and bracket text, and how ReplaceSpace trims a segment. Each AddPrefix case starts from a
 * given state, applies one text and compares the outcome with the expected state: NestLevel and
 * the flags directly, the three indentation levels through the texts they build.
 */
#include "engine/nesting_state.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace brindlemoor {
namespace {

TEST(StringIdents, BuildsIndentationAndListMarkers) {
  EXPECT_EQ(StringIdents(2, true), "    ");
  EXPECT_EQ(StringIdents(3, false), "- - - ");
  for (bool for_objects : {true, false}) {
    EXPECT_EQ(StringIdents(0, for_objects), "");
    EXPECT_EQ(StringIdents(-1, for_objects), "");
  }
  // A list marker takes two characters per level, so 100000 levels give 200000 characters.
  EXPECT_EQ(StringIdents(100000, false).size(), 200000u);
}

struct AddPrefixCase {
  const char* name;
  NestingState before;
  std::string text;
  bool count_braces;
  NestingState after;
};

// Fields in declaration order: NestLevel, ObjectIndentLevel, ListPrefixLevel,
// BracketBreakLevel, InArray, ListItemPending.
void PrintTo(const AddPrefixCase& c, std::ostream* os) { *os << c.name; }

// In BareBracketKeepsPending, " [" trims to one character, so the break level drops from 3 to 0
// while the due item stays due. In EmptyObjectKeepsLevel, within one call "{" raises the level
// from 1 to 2 and "}" brings it back to 1. In ThreeBracketsCountOnce, "[[[" is longer than 2, so
// it opens one inline list.
const AddPrefixCase kAddPrefixCases[] = {
    {"InlineListOpens", {}, " [\"a\"", true, {1, 0, 1, 1, true, true}},
    {"InlineListWithGapOpens", {}, " [ \"a\"", true, {1, 0, 1, 1, true, true}},
    {"BareBracketKeepsPending", {0, 0, 0, 3, false, true}, " [", true, {1, 0, 1, 0, true, true}},
    {"BlanksAroundBareBracketAreTrimmed", {}, "\t[\t ", true, {1, 0, 1, 0, true, false}},
    {"BraceNotCountedWhenOff", {}, "    {", false, {}},
    {"ClosingBraceCountedWhenOff", {2, 2, 0, 0, false, false}, "  },", false, {1, 1, 0, 0, false, false}},
    {"EmptyObjectKeepsLevel", {1, 1, 0, 0, false, false}, " {}", true, {1, 1, 0, 0, false, false}},
    {"BraceInsideListMarksItem", {1, 0, 1, 0, true, false}, "{", true, {2, 0, 1, 0, true, true}},
    {"ClosingBraceInsideListKeepsLevel", {2, 0, 1, 0, true, false}, "}", true, {2, 0, 1, 0, true, false}},
    {"ClosingBracketLowersLevel", {1, 0, 1, 0, true, true}, "  ]", true, {0, 0, 0, 0, false, false}},
    {"ClosingBracketAtDepthZero", {0, 0, 0, 0, true, true}, "]", false, {0, 0, 0, 0, false, false}},
    {"ThreeBracketsCountOnce", {}, "[[[", true, {1, 0, 1, 1, true, true}},
    {"BracketsInsideStringsDoNotCount", {}, " \"[{}]\"", true, {}},
    {"EscapedQuoteKeepsStringOpen", {}, " \"a\\\"[\"", true, {}},
};

class AddPrefixTest : public testing::TestWithParam<AddPrefixCase> {};

// Comparing ObjectIndent, ListPrefix and BracketBreak as texts means that two levels that build
// the same text, such as 0 and a negative one, count as equal.
TEST_P(AddPrefixTest, MovesTheState) {
  const AddPrefixCase& c = GetParam();
  NestingState state = c.before;
  state.AddPrefix(c.text, c.count_braces);
  EXPECT_EQ(state.NestLevel, c.after.NestLevel);
  EXPECT_EQ(state.ObjectIndent(), c.after.ObjectIndent());
  EXPECT_EQ(state.ListPrefix(), c.after.ListPrefix());
  EXPECT_EQ(state.BracketBreak(), c.after.BracketBreak());
  EXPECT_EQ(state.InArray, c.after.InArray);
  EXPECT_EQ(state.ListItemPending, c.after.ListItemPending);
}

INSTANTIATE_TEST_SUITE_P(Cases, AddPrefixTest, testing::ValuesIn(kAddPrefixCases),
                         [](const testing::TestParamInfo<AddPrefixCase>& info) {
                           return std::string(info.param.name);
                         });

// The levels are set directly here, so the texts are checked apart from AddPrefix.
TEST(NestingState, TextsFollowTheirLevels) {
  NestingState state;
  state.ObjectIndentLevel = 2;
  state.ListPrefixLevel = 1;
  state.BracketBreakLevel = 2;
  EXPECT_EQ(state.ObjectIndent(), "    ");
  EXPECT_EQ(state.ListPrefix(), "- ");
  EXPECT_EQ(state.BracketBreak(), "\r\n- - ");
  EXPECT_EQ(NestingState{}.BracketBreak(), "");
}

// The sixth case shows that a bracket inside a string literal is passed over, and only the gap
// after the first bracket outside it closes. A segment of "[" followed by blanks leaves just "[".
TEST(ReplaceSpace, TrimsAndClosesTheGapAfterTheFirstBracket) {
  const struct {
    const char* segment;
    const char* expected;
  } cases[] = {
      {"  \"name\"", "\"name\""},
      {" [ \"a\"", "[\"a\""},
      {" \"two words\"", "\"two words\""},
      {"1", "1"},
      {"\t[\t \"a\" ]\t", "[\"a\" ]"},
      {"\"[  x\" [  1 [  2", "\"[  x\" [1 [  2"},
      {" [   ", "["},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReplaceSpace(c.segment), c.expected) << "segment: " << c.segment;
  }
}

}  // namespace
}  // namespace brindlemoor
