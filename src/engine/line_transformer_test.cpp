#include "engine/line_transformer.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace brindlemoor {
namespace {

using Lines = std::vector<std::string>;

// Splits text written with CR LF after every produced text into the lines a
// reader of the output file sees.
Lines SplitCrLf(const std::string& text) {
  Lines lines;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2) {
    lines.push_back(text.substr(start, at - start));
  }
  EXPECT_EQ(start, text.size()) << "output does not end with CR LF";
  return lines;
}

// Converts one source with both entry points, and once more without the
// short cuts for common lines; checks that all agree and returns the output
// lines after the header.
Lines Convert(const Lines& source) {
  LineTransformer by_list;
  LineTransformer into_text;
  LineTransformer general(false);
  by_list.ResetNesting();
  into_text.ResetNesting();
  general.ResetNesting();
  std::string joined;
  std::string written;
  std::string written_in_general;
  std::size_t counted = 0;
  std::vector<std::string> produced;
  for (const std::string& line : source) {
    produced.clear();
    by_list.ConvertLine(line, produced);
    for (const std::string& text : produced) joined += text + "\r\n";
    counted += into_text.ConvertLineInto(line, written);
    general.ConvertLineInto(line, written_in_general);
    EXPECT_EQ(by_list.state(), into_text.state());
    EXPECT_EQ(general.state(), into_text.state()) << line;
  }
  EXPECT_EQ(written, joined);
  EXPECT_EQ(written_in_general, joined);
  Lines lines = SplitCrLf(joined);
  EXPECT_LE(counted, lines.size());
  return lines;
}

struct ConvertCase {
  const char* name;
  Lines source;
  Lines expected;
};

void PrintTo(const ConvertCase& c, std::ostream* os) { *os << c.name; }

const ConvertCase kConvertCases[] = {
    // Worked examples of the rewriting.
    {"FlatObject", {"{", "  \"name\": \"x\",", "  \"e\": 3", "}"}, {"name: x", "e: 3"}},
    {"NestedObjects",
     {"  \"address\": {", "    \"city\": \"y\",", "    \"geo\": {", "      \"lat\": 1", "    }",
      "  },", "  \"e\": 2"},
     {"address:", "  city: y", "  geo:", "    lat: 1", "e: 2"}},
    {"ListOfObjects",
     {"  \"items\": [", "    {", "      \"id\": 1,", "      \"v\": \"a\"", "    },", "    {",
      "      \"id\": 2", "    }", "  ]"},
     {"items:", "- id: 1", "  v: a", "- id: 2"}},
    {"TopLevelList",
     {"[", "  {", "    \"id\": 1,", "    \"n\": \"x\"", "  },", "  {", "    \"id\": 2,",
      "    \"n\": \"y\"", "  }", "]"},
     {"- id: 1", "  n: x", "- id: 2", "  n: y"}},
    {"InlineList", {"  \"tags\": [\"a\", \"b\"],"}, {"tags: ", "- a", "- b"}},
    {"ListItemsOnLinesOfTheirOwn", {"  \"tags\": [", "    \"a\",", "    \"b\"", "  ],"},
     {"tags:", "- a", "- b"}},
    {"EmptyObjectAndList", {"  \"e\": {},", "  \"f\": [],"}, {"e:", "f:"}},
    {"CompactObject", {"{\"a\": 1, \"b\": \"two\"}"}, {"a: 1", "b: two"}},
    {"NullOnlyOutsideStrings", {"  \"n\": null,", "  \"m\": \"Nullable\""}, {"n:", "m: Nullable"}},
    {"ColonsInStrings", {"  \"time\": \"12:30\",", "  \"ratio\": \"4:3:2\""},
     {"time: 12:30", "ratio: 4:3:2"}},
    {"CommaInString", {"  \"text\": \"red, green\""}, {"text: red, green"}},
    {"GapAfterBracketStaysInItsSegment",
     {"  \"tags\": [ \"a\", \"b\" ],", "  \"title\": \"two words\""},
     {"tags: ", "- a", "- b", "title: two words"}},
    {"EscapedQuotesStay", {"  \"q\": \"say \\\"hi\\\"\""}, {"q: say \\\"hi\\\""}},
    {"CompactInlineList", {"{\"t\":[\"a\",\"b\"],\"n\":12}"}, {"t: ", "- a", "- b", "n: 12"}},
    {"ListItemsWithPunctuation", {"  \"l\": [", "    \"12:30\",", "    \"a, b\"", "  ]"},
     {"l:", "- 12:30", "- a, b"}},
    {"TabIndentedMember", {"\t\"a\": 1"}, {"a: 1"}},
    {"TabIndentedNesting", {"{", "\t\"o\": {", "\t\t\"k\": 1", "\t}", "}"}, {"o:", "  k: 1"}},

    // Edge cases.
    {"NullInAnyCaseOutsideStrings", {"  \"a\": NULL,", "  \"b\": Null,", "  annulled: 1"},
     {"a:", "b:", "aned: 1"}},
    {"NullWordsInsideStringsStay", {"  \"nullable\": \"null\""}, {"nullable: null"}},
    {"SpaceInsideQuotesStays", {"  \"k\": \" a \""}, {"k:  a"}},
    {"BlankListItemGivesBareMarker", {"  \"t\": [\"a\", \" \"]"}, {"t: ", "- a", "- "}},
    {"BracesOnlyProduceNothing", {"{", "{", "}", "}", "{}"}, {}},
    {"LinesWithoutColonOutsideListsProduceNothing", {"  \"loose\",", "  42", "  \"a:b\""}, {}},
    {"ScalarListItems", {"[", "  1,", "  \"two, three\",", "  true", "]", "  7"},
     {"- 1", "- two, three", "- true"}},
    {"ItemsBesideOpeningBracket", {"[1, 2,", "  3", "]"}, {"- 1", "- 2", "- 3"}},
    {"ItemsBeforeClosingBracketAreKept", {"  \"n\": [", "    1,", "    2, 3]", "  \"e\": 1"},
     {"n:", "- 1", "- 2", "- 3", "e: 1"}},
    {"ListOpenedAndClosedOnOneLine", {"[1, \"a, b\", 3]"}, {"- 1", "- a, b", "- 3"}},
    {"ListOfListsIsFlattenedNotLost", {"[", "  [1, 2],", "  [3]", "]"},
     {"- - 1", "- - 2", "- - 3"}},
    {"BlanksOfEveryKindTrimmed", {"\t \"k\":\t\"v\" \t,\t"}, {"k: v"}},
    {"HighBytesPassThrough", {"  \"caf\xC3\xA9\": \"\xE9t\xE9\",", "  \"k\": \xCE\xD5\xCC\xCC"},
     {"caf\xC3\xA9: \xE9t\xE9", "k: \xCE\xD5\xCC\xCC"}},
    {"NulBytesPassThrough", {std::string("  \"a\": \"x\0y\"", 12)}, {std::string("a: x\0y", 6)}},
    {"BackslashesBeforeClosingQuote", {"  \"p\": \"C:\\\\dir\\\\\", \"n\": 1"},
     {"p: C:\\\\dir\\\\", "n: 1"}},
    {"UnterminatedStringRunsToLineEnd", {"  \"k\": \"abc, def: g", "  \"e\": 1"},
     {"k: abc, def: g", "e: 1"}},
    {"RemovalsInOrder", {"  \"k\": nu{ll"}, {"k: null"}},
    {"MemberShapes",
     {"  \" k \" :\t\" v \" ,", "\"e\": \"\"", "\"b\": \"  \"", "\"  \": 1", "\"x\": 1 2",
      "\"y\": -1.5e+3,,", "\"z\": \"a\\\\\"", "\"w\": tRUE \t"},
     {"k :  v", "e:", "b:", ": 1", "x: 1 2", "y: -1.5e+3", "z: a\\\\", "w: tRUE"}},
    {"OpeningAndNullValues",
     {"{", "  \"o\" : {", "    \"k\": nULl", "  },", "  \"l\": [ ", "    \"x\"", "  ],",
      "  \"t\": null ,", "  \"m\": nullx", "}"},
     {"o:", "  k:", "l:", "- x", "t:", "m: x"}},
    {"StringValuesThatDoNotEndTheLine",
     {"  \"n\": \"a\" \"b\",", "  \"q\": \"a\\\"\"", "  \"r\": \"\\\\\"", "  \"s\": \"\"",
      "  \"p\": {,", "    \"i\": 1", "  }"},
     {"n: a b", "q: a\\\"", "r: \\\\", "s:", "p:", "  i: 1"}},
    {"ObjectOpenedByAMemberInsideAList",
     {"[", "  {", "    \"o\": {", "      \"k\": 1", "    }", "  }", "]"}, {"- o:", "- k: 1"}},
    {"BackslashEndsTheLine", {"  \"k\": \"a\\", "  \"e\": \"b\\\\", "  \"\\", "[\"x\\", "]"},
     {"k: a\\", "e: b\\\\", "- x\\"}},
    {"NoBlankAfterInlineListMarker",
     {"  \"a\": [{\t\"b\"}]", "  \"c\": [{  \"d\"}]", "  \"e\": [\" f\"]"},
     {"a: ", "- b", "c: ", "- d", "e: ", "-  f"}},
};

class ConvertLineTest : public testing::TestWithParam<ConvertCase> {};

TEST_P(ConvertLineTest, ProducesTheExpectedLines) {
  EXPECT_EQ(Convert(GetParam().source), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConvertLineTest, testing::ValuesIn(kConvertCases),
                         [](const testing::TestParamInfo<ConvertCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(LineTransformer, InlineListBreaksInsideOneProducedText) {
  LineTransformer transformer;
  transformer.ResetNesting();
  std::vector<std::string> produced;
  transformer.ConvertLine("  \"tags\": [\"a\", \"b\"],", produced);
  EXPECT_EQ(produced, (std::vector<std::string>{"tags: \r\n- a", "- b"}));
  EXPECT_EQ(transformer.state().NestLevel, 0);
  EXPECT_FALSE(transformer.state().InArray);
}

TEST(LineTransformer, ResetNestingForgetsTheEarlierSource) {
  LineTransformer transformer;
  transformer.ResetNesting();
  std::vector<std::string> produced;
  for (const char* line : {"  \"items\": [", "    {", "      \"o\": {"}) {
    transformer.ConvertLine(line, produced);
  }
  EXPECT_NE(transformer.NextPrefix(), "");
  transformer.ResetNesting();
  EXPECT_EQ(transformer.state(), NestingState{});
  EXPECT_EQ(transformer.NextPrefix(), "");
  produced.clear();
  transformer.ConvertLine("  \"a\": 1", produced);
  EXPECT_EQ(produced, (std::vector<std::string>{"a: 1"}));
}

TEST(LineTransformer, NoIndentationHoldsATab) {
  const Lines out = Convert({"{", "\t\"a\": {", "\t\t\"b\": [", "\t\t\t{", "\t\t\t\t\"c\": \"\td\"",
                             "\t\t\t}", "\t\t]", "\t}", "}"});
  ASSERT_FALSE(out.empty());
  for (const std::string& line : out) {
    EXPECT_EQ(line.find('\t'), line.find("\td")) << line;
  }
}

// 100,000 nesting levels, opened and closed one line at a time, cost the same
// per line as a flat source: only a produced text holds the deep prefix.
TEST(LineTransformer, HundredThousandNestingLevels) {
  constexpr int kDepth = 100000;
  LineTransformer transformer;
  transformer.ResetNesting();
  std::string out;
  for (int i = 0; i < kDepth; ++i) transformer.ConvertLineInto("[", out);
  EXPECT_EQ(transformer.state().NestLevel, kDepth);
  EXPECT_TRUE(out.empty());
  transformer.ConvertLineInto("{\"x\": 1}", out);
  EXPECT_EQ(out, std::string(2 * kDepth, ' ') + "x: 1\r\n");
  for (int i = 0; i < kDepth; ++i) transformer.ConvertLineInto("]", out);
  EXPECT_EQ(transformer.state(), NestingState{});

  // Objects: one compact line opens them all, one "}" per line closes them.
  transformer.ResetNesting();
  std::string deep;
  for (int i = 0; i < 2 * kDepth; ++i) deep += "\"k\":{";
  out.clear();
  EXPECT_EQ(transformer.ConvertLineInto(deep, out), 1u);
  EXPECT_EQ(transformer.state().NestLevel, kDepth);
  EXPECT_EQ(transformer.NextPrefix().size(), 2u * kDepth);
  for (int i = 0; i < kDepth; ++i) transformer.ConvertLineInto("}", out);
  out.clear();
  transformer.ConvertLineInto("\"z\": 1", out);
  EXPECT_EQ(out, "z: 1\r\n");
}

// A 10 MB line is rewritten in one pass: a compact document, one long string
// and one long run of colon segments.
TEST(LineTransformer, TenMegabyteLines) {
  constexpr std::size_t kSize = 10u << 20;
  std::string compact = "{";
  std::size_t members = 0;
  while (compact.size() < kSize) {
    compact += "\"k\":\"v, \\\"w\\\"\",\"l\":[10,\"x\"],";
    ++members;
  }
  compact += "\"end\":null}";

  LineTransformer transformer;
  transformer.ResetNesting();
  std::vector<std::string> produced;
  transformer.ConvertLine(compact, produced);
  ASSERT_EQ(produced.size(), 3 * members + 1);
  EXPECT_EQ(produced[0], "k: v, \\\"w\\\"");
  EXPECT_EQ(produced[1], "l: \r\n- 10");
  EXPECT_EQ(produced[2], "- x");
  EXPECT_EQ(produced.back(), "end:");

  transformer.ResetNesting();
  produced.clear();
  transformer.ConvertLine("\"s\": \"" + std::string(kSize, 'a') + "\"", produced);
  ASSERT_EQ(produced.size(), 1u);
  EXPECT_EQ(produced[0].size(), kSize + 3);

  // "s":a:a:a:a... gives "s: aa: aa: ..." with the last blank trimmed.
  constexpr std::size_t kColons = kSize / 2;
  std::string colons = "\"s\"";
  for (std::size_t i = 0; i < kColons; ++i) colons += ":a";
  transformer.ResetNesting();
  produced.clear();
  transformer.ConvertLine(colons, produced);
  ASSERT_EQ(produced.size(), 1u);
  EXPECT_EQ(produced[0].size(), 2 * kColons + 2);
  EXPECT_EQ(produced[0].substr(0, 10), "s: aa: aa:");
}

}  // namespace
}  // namespace brindlemoor
