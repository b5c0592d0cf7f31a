#include "engine/line_transformer.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "engine/line_recogniser.h"
#include "engine/source_reader.h"

namespace brindlemoor {
namespace {

using Lines = std::vector<std::string>;

struct Result {
  std::string text;  // everything written, CR LF line ends included
  std::string problem;  // "line N: reason", or "" for well-formed JSON
};

// Rewrites `source` (lines without terminators): with the short cuts, without
// them, all lines in one run (as the command-line tool reads them), the run's
// lines recognised first (as a second thread does for a large file), and
// with every line cut into pieces at random points. All must write the same
// text and find the same problem.
Result Rewrite(const Lines& source, bool in_pieces = true, unsigned seed = 1) {
  std::mt19937 rng(seed);
  Result results[5];
  const int ways = in_pieces ? 5 : 4;
  const char* const kWays[] = {"", "without short cuts", "in one run", "recognised first",
                               "in pieces"};
  for (int way = 0; way < ways; ++way) {
    LineTransformer transformer(way != 1);
    TextBuffer out;
    const bool in_one_run = way == 2 || way == 3;
    if (in_one_run) {
      std::string run;
      for (const std::string& line : source) run += line + "\n";
      if (way == 2) {
        transformer.ConvertLines(run, out);
      } else {
        std::vector<RecognisedLine> recognised;
        LineRecogniser().Recognise(run, 0, &recognised);
        transformer.ConvertRecognisedLines(run, recognised, out);
      }
    }
    for (const std::string& line : in_one_run ? Lines{} : source) {
      if (way != 4 || line.size() < 2) {
        transformer.ConvertLine(line, out);
        continue;
      }
      std::size_t at = 0;
      while (at < line.size()) {
        const std::size_t size = std::uniform_int_distribution<std::size_t>(1, line.size())(rng);
        const std::size_t end = std::min(line.size(), at + size);
        transformer.ConvertPiece(std::string_view(line).substr(at, end - at), end == line.size(),
                                 out);
        at = end;
      }
    }
    transformer.Finish(out);
    results[way].text = std::string(out.view());
    if (const auto& problem = transformer.problem()) {
      results[way].problem = "line " + std::to_string(problem->line) + ": " + problem->reason;
    }
  }
  for (int way = 1; way < ways; ++way) {
    EXPECT_EQ(results[way].text, results[0].text) << kWays[way];
    EXPECT_EQ(results[way].problem, results[0].problem) << kWays[way];
  }
  return results[0];
}

// The text read as the lines a reader of the result file sees.
Lines SplitCrLf(const std::string& text) {
  Lines lines;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2) {
    lines.push_back(text.substr(start, at - start));
  }
  EXPECT_EQ(start, text.size()) << "output does not end with CR LF";
  return lines;
}

// Whether a case is also rewritten with its lines cut into pieces. The empty
// line before a list's first item depends on a ":" later on the list's line,
// which only the line's first piece is searched for.
constexpr bool kWholeLines = false;

struct Case {
  const char* name;
  Lines source;
  Lines expected;
  const char* problem = "";  // for malformed JSON: "line N: reason"
  bool in_pieces = true;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class RewriteTest : public testing::TestWithParam<Case> {};

TEST_P(RewriteTest, WritesTheExpectedLines) {
  const Result result = Rewrite(GetParam().source, GetParam().in_pieces);
  EXPECT_EQ(SplitCrLf(result.text), GetParam().expected);
  EXPECT_EQ(result.problem, GetParam().problem);
}

std::string CaseName(const testing::TestParamInfo<Case>& info) { return info.param.name; }

// Results that already read back as the source's data: their bytes stay.
const Case kKeptCases[] = {
    {"FlatObject", {"{", "  \"name\": \"x\",", "  \"e\": 3", "}"}, {"name: x", "e: 3"}},
    {"NestedObjects",
     {"{", "  \"address\": {", "    \"city\": \"y\",", "    \"geo\": {", "      \"lat\": 1",
      "    }", "  },", "  \"e\": 2", "}"},
     {"address:", "  city: y", "  geo:", "    lat: 1", "e: 2"}},
    {"ListOfObjects",
     {"{", "  \"items\": [", "    {", "      \"id\": 1,", "      \"v\": \"a\"", "    },", "    {",
      "      \"id\": 2", "    }", "  ]", "}"},
     {"items:", "- id: 1", "  v: a", "- id: 2"}},
    {"TopLevelList",
     {"[", "  {", "    \"id\": 1,", "    \"n\": \"x\"", "  },", "  {", "    \"id\": 2,",
      "    \"n\": \"y\"", "  }", "]"},
     {"- id: 1", "  n: x", "- id: 2", "  n: y"}},
    {"InlineListBesideItsKey", {"{", "  \"tags\": [\"a\", \"b\"],", "  \"n\": 1", "}"},
     {"tags: ", "- a", "- b", "n: 1"}},
    {"ListItemsOnLinesOfTheirOwn", {"{", "  \"tags\": [", "    \"a\",", "    \"b\"", "  ]", "}"},
     {"tags:", "- a", "- b"}},
    {"CompactObject", {"{\"a\": 1, \"b\": \"two\"}"}, {"a: 1", "b: two"}},
    {"CompactInlineList", {"{\"t\":[\"a\",\"b\"],\"n\":12}"}, {"t: ", "- a", "- b", "n: 12"}},
    {"NullMemberAndNullWordsInStrings", {"{", "  \"n\": null,", "  \"m\": \"Nullable\"", "}"},
     {"n:", "m: Nullable"}},
    {"CommaInString", {"{\"text\": \"red, green\"}"}, {"text: red, green"}},
    {"GapAfterBracket", {"{", "  \"tags\": [ \"a\", \"b\" ],", "  \"title\": \"two words\"", "}"},
     {"tags: ", "- a", "- b", "title: two words"}},
    {"TabIndentedNesting", {"{", "\t\"o\": {", "\t\t\"k\": 1", "\t}", "}"}, {"o:", "  k: 1"}},
    {"BlanksOfEveryKindTrimmed", {"{", "\t \"k\":\t\"v\" \t,\t", "\"j\": 1 }"}, {"k: v", "j: 1"}},
    {"ScalarListItems", {"[", "  1,", "  \"two, three\",", "  true", "]"},
     {"- 1", "- two, three", "- true"}},
    {"ItemsBesideTheBrackets", {"[1, 2,", "  3", "]", ""}, {"- 1", "- 2", "- 3"}},
    {"ListOnOneLine", {"[1, \"a, b\", 3]"}, {"- 1", "- a, b", "- 3"}},
    {"ValueListOnTheNextLine", {"{", "  \"key\":", "    [1, 2]", "}"}, {"key:", "- 1", "- 2"}},
    {"NullItemsOfJavaStyleLists", {"{", "  \"a\" : [ \"x\", null ],", "  \"b\" : [ null, 1 ]", "}"},
     {"a: ", "- x", "- ", "b: ", "-", "- 1"}},
    {"ListOnALineWithAColonHasAnEmptyLineFirst", {"[\"y\", {\"k\": \"v\"}, \"z\"]"},
     {"", "- y", "- k: v", "- z"}, "", kWholeLines},
    {"NullDocumentIsEmpty", {"null"}, {}},
    {"KeysEndingInAColon", {"{\"a:\": null, \"b:c\": \"d:e\", \"...\": 1}"},
     {"a::", "b:c: d:e", "...: 1"}},
    {"HighBytesPassThrough", {"{\"caf\xC3\xA9\": \"\xE9t\xE9\"}"}, {"caf\xC3\xA9: \xE9t\xE9"}},
    {"WordsOnlyOneReaderResolves", {"[\"y\", \"n\", \"1.2.3\", \"yEs\", \"0x\", \"1:60\"]"},
     {"- y", "- n", "- 1.2.3", "- yEs", "- 0x", "- 1:60"}},
};
INSTANTIATE_TEST_SUITE_P(Kept, RewriteTest, testing::ValuesIn(kKeptCases), CaseName);

// What the line rewriting got wrong before: now the data of the source.
const Case kMendedCases[] = {
    {"ObjectsNestedInListItems",
     {"{", "  \"items\": [", "    {", "      \"id\": 1,", "      \"address\": {",
      "        \"city\": \"x\"", "      },", "      \"tags\": [", "        \"a\"", "      ]",
      "    },", "    {", "      \"id\": 2", "    }", "  ],", "  \"after\": 1", "}"},
     {"items:", "- id: 1", "  address:", "    city: x", "  tags:", "  - a", "- id: 2",
      "after: 1"}},
    {"ListsOfLists", {"[", "  [1, 2],", "  [", "    [3],", "    []", "  ],", "  {}", "]"},
     {"- - 1", "  - 2", "- - - 3", "  - []", "- {}"}},
    {"ListsNestedInObjects",
     {"{", "  \"a\": {", "    \"b\": [", "      1,", "      2", "    ]", "  }", "}"},
     {"a:", "  b:", "  - 1", "  - 2"}},
    {"EmptyCollections",
     {"{", "  \"o\": {},", "  \"l\": [],", "  \"jo\": { },", "  \"jl\": [ ]", "}"},
     {"o: {}", "l: []", "jo: {}", "jl: []"}},
    {"EmptyDocumentCollections", {"{}"}, {"{}"}},
    {"NullListItems", {"[", "  null,", "  1,", "  null", "]"}, {"-", "- 1", "-"}},
    {"StringsThatNeedQuotes",
     {"{\"a\": \"yes\", \"b\": \"1.10\", \"c\": \"\", \"d\": \"12:30\", \"e\": \"a: b\",",
      "\"f\": \"- x\", \"g\": \"#x\", \"h\": \"[a]\", \"i\": \" a\", \"j\": \"null\",",
      "\"k\": \"~\", \"l\": \"x #y\", \"m\": \"on\", \"n\": \"2001-12-14\", \"o\": \"0x1F\"}"},
     {"a: \"yes\"", "b: \"1.10\"", "c: \"\"", "d: \"12:30\"", "e: \"a: b\"", "f: \"- x\"",
      "g: \"#x\"", "h: \"[a]\"", "i: \" a\"", "j: \"null\"", "k: \"~\"", "l: \"x #y\"",
      "m: \"on\"", "n: \"2001-12-14\"", "o: \"0x1F\""}},
    {"KeysThatNeedQuotes",
     {"{\"1\": 1, \"true\": 2, \"\": 3, \" k\": 4, \"- k\": 5, \"--- x\": 6, \"a: b\": 7}"},
     {"\"1\": 1", "\"true\": 2", "\"\": 3", "\" k\": 4", "\"- k\": 5", "\"--- x\": 6",
      "\"a: b\": 7"}},
    {"EscapesInYamlForm",
     {"[\"line\\nbreak\", \"say \\\"hi\\\"\", \"caf\\u00e9\", \"a\\/b\", \"\\ud83d\\ude00\",",
      "\"C:\\\\dir\\\\\", \"nel\xC2\x85\", \"del\x7F\", \"ls\xE2\x80\xA8\"]"},
     {"- \"line\\nbreak\"", "- \"say \\\"hi\\\"\"", "- \"caf\\u00e9\"", "- \"a/b\"",
      "- \"\\U0001F600\"", "- \"C:\\\\dir\\\\\"", "- \"nel\\u0085\"", "- \"del\\u007F\"",
      "- \"ls\\L\""}},
    {"RootScalars", {"\"just text\""}, {"just text"}},
    {"RootScalarThatLooksLikeADocumentMarker", {"\"---\""}, {"\"---\""}},
    {"JavaStyleListOfObjects",
     {"{", "  \"b\" : [ {", "    \"c\" : 1", "  }, {", "    \"d\" : 2", "  } ],", "  \"e\" : 0",
      "}"},
     {"b: ", "- c: 1", "- d: 2", "e: 0"}},
    {"ValuesOnTheNextLine",
     {"{", "  \"a\":", "    \"b\",", "  \"c\":", "    {", "      \"d\": 1", "    }", "}"},
     {"a: b", "c:", "  d: 1"}},
    {"MinifiedNesting", {"{\"a\":{\"b\":[1,{\"c\":null}]},\"d\":\"x\"}"},
     {"a:", "  b: ", "  - 1", "  - c:", "d: x"}},
    {"KeyTooLongForAnImplicitKey", {"{\"" + std::string(1025, 'k') + "\": {\"x\": 1}}"},
     {"? " + std::string(1025, 'k'), ":", "  x: 1"}},
};
INSTANTIATE_TEST_SUITE_P(Mended, RewriteTest, testing::ValuesIn(kMendedCases), CaseName);

// Malformed JSON is rewritten as far as it goes, and its first fault is
// named with its line.
const Case kMalformedCases[] = {
    {"TrailingComma", {"{", "  \"a\": 1,", "}"}, {"a: 1"},
     "line 3: a ',' comes before the end of an object"},
    {"MissingComma", {"{", "  \"a\": 1", "  \"b\": [2 3]", "}"}, {"a: 1", "b: ", "- 2", "- 3"},
     "line 3: a ',' is missing between two members"},
    {"Comments", {"{", "  // note: x", "  \"a\": 1 /* x", "  */", "}"}, {"a: 1"},
     "line 2: JSON has no comments"},
    {"Truncated", {"{", "  \"a\": [", "    1,"}, {"a:", "- 1"},
     "line 3: the source ends before 2 objects or lists are closed"},
    {"TruncatedAfterAKey", {"{\"a\": {\"b\":"}, {"a:", "  b:"},
     "line 1: the source ends before 2 objects or lists are closed"},
    {"StringNotClosedOnItsLine", {"{", "  \"a\": \"abc", "}"}, {"a: abc"},
     "line 2: a string is not closed on its line"},
    {"KeyWithoutQuotes", {"{a: 1}"}, {"a: 1"}, "line 1: a key is not in double quotation marks"},
    {"MembersWithoutBraces", {"\"a\": 1,", "\"b\": 2"}, {"a: 1", "b: 2"},
     "line 1: the members are not enclosed in braces"},
    {"SeveralDocuments", {"{\"a\": 1}", "{\"b\": 2}", "3"}, {"a: 1", "---", "b: 2", "---", "3"},
     "line 2: more text follows the end of the document"},
    {"BadEscape", {"[\"a\\qb\"]"}, {"- \"a\\\\qb\""},
     "line 1: a string holds a '\\' that starts no JSON escape"},
    {"HalfASurrogatePair", {"[\"\\ud800 x\"]"}, {"- \"\\\\ud800 x\""},
     "line 1: a string holds half a surrogate pair"},
    {"WordsThatAreNoJson", {"[NaN, undefined, NULL]"}, {"- NaN", "- undefined", "- NULL"},
     "line 1: 'NaN' is not a JSON value"},
    {"ClosingBracketOfTheWrongKind", {"{\"a\": [1}"}, {"a: ", "- 1"},
     "line 1: a '}' closes a list"},
    {"ExtraClosingBrace", {"{\"a\": 1}}"}, {"a: 1"}, "line 1: a '}' closes nothing"},
    {"EmptySource", {""}, {}, "line 1: the source holds no JSON value"},
    {"RawControlCharacter", {"[\"a\tb\"]"}, {"- \"a\\tb\""},
     "line 1: a string holds a control character"},
    {"MissingValue", {"{\"a\": , \"b\": 1}"}, {"a:", "b: 1"}, "line 1: a member has no value"},
    {"ValueWithoutKey", {"{\"a\": 1, [2]}"}, {"a: 1", "\"\":", "- 2"},
     "line 1: a member has no key"},
};
INSTANTIATE_TEST_SUITE_P(Malformed, RewriteTest, testing::ValuesIn(kMalformedCases), CaseName);

// No prefix is longer than the nesting needs, and deep collections in a
// source that does not indent them go in flow style, so the result grows
// with the source, not with the square of its depth.
TEST(LineTransformer, DeepNestingStaysLinear) {
  constexpr int kDepth = 10000;
  std::string deep;
  for (int i = 0; i < kDepth; ++i) deep += "{\"k\":[";
  deep += "1";
  for (int i = 0; i < kDepth; ++i) deep += "]}";
  const Result result = Rewrite({deep});
  EXPECT_EQ(result.problem, "");
  EXPECT_LT(result.text.size(), 2 * deep.size());
  const Lines lines = SplitCrLf(result.text);
  // 64 levels in block style (32 keys, 32 lists), then one flow line.
  ASSERT_EQ(lines.size(), 33u);
  EXPECT_EQ(lines[0], "k: ");
  EXPECT_EQ(lines[1], "- k: ");
  EXPECT_EQ(lines[31], std::string(60, ' ') + "- k: ");
  EXPECT_EQ(lines[32].substr(0, 76), std::string(62, ' ') + "- {k: [{k: [{k");

  // Indentation shows one or two levels per line, not all a line opens.
  std::string indented(2 * kDepth, ' ');
  for (int i = 0; i < kDepth; ++i) indented += "{\"k\":";
  indented += "1";
  for (int i = 0; i < kDepth; ++i) indented += "}";
  EXPECT_LT(Rewrite({indented}).text.size(), 2 * indented.size());

  // An unbalanced source of the same shape still ends.
  std::string unbalanced;
  for (int i = 0; i < 50000; ++i) unbalanced += "[{\"\":";
  const Result open = Rewrite({unbalanced});
  EXPECT_LT(open.text.size(), 3 * unbalanced.size());
  EXPECT_EQ(open.problem, "line 1: the source ends before 100000 objects or lists are closed");
}

// A pretty-printed source indents its nesting itself: block style goes on
// however deep it is.
TEST(LineTransformer, DeepIndentedSourceStaysInBlockStyle) {
  constexpr int kDepth = 100;
  Lines source;
  for (int i = 0; i < kDepth; ++i) source.push_back(std::string(2 * i, ' ') + "{\"a\": 1, \"k\":");
  source.push_back(std::string(2 * kDepth, ' ') + "{}");
  for (int i = kDepth - 1; i >= 0; --i) source.push_back(std::string(2 * i, ' ') + "}");
  const Lines lines = SplitCrLf(Rewrite(source).text);
  ASSERT_EQ(lines.size(), 2u * kDepth);
  EXPECT_EQ(lines[2 * kDepth - 2], std::string(2 * (kDepth - 1), ' ') + "a: 1");
  EXPECT_EQ(lines.back(), std::string(2 * (kDepth - 1), ' ') + "k: {}");

  // Past the deepest block level, flow style however the source is
  // indented: no line of the result starts further in than that.
  constexpr int kDeeper = YamlLayout::kMostBlockDepth + 3;
  Lines deeper;
  for (int i = 0; i < kDeeper; ++i) deeper.push_back(std::string(i, ' ') + "{\"k\":");
  deeper.push_back(std::string(kDeeper, ' ') + "{\"a\": 1}" + std::string(kDeeper, '}'));
  const Lines written = SplitCrLf(Rewrite(deeper).text);
  ASSERT_FALSE(written.empty());
  EXPECT_EQ(written.back(), std::string(2 * (YamlLayout::kMostBlockDepth - 1), ' ') +
                                "k: {k: {k: {k: {a: 1}}}}");
}

// A minified source is one line: the rewriting takes it piece by piece and
// writes each value as it completes.
TEST(LineTransformer, HugeLineInPieces) {
  std::string line = "[";
  for (int i = 0; i < 50000; ++i) line += "{\"k\":" + std::to_string(i) + ",\"v\":[\"x\",null]},";
  line += "{}]";
  LineTransformer transformer;
  TextBuffer out;
  std::size_t largest = 0;
  constexpr std::size_t kPiece = 4096;
  for (std::size_t at = 0; at < line.size(); at += kPiece) {
    const std::size_t size = std::min(kPiece, line.size() - at);
    transformer.ConvertPiece(std::string_view(line).substr(at, size), at + size == line.size(),
                             out);
    largest = std::max(largest, out.size());
    out.Clear();
  }
  transformer.Finish(out);
  EXPECT_FALSE(transformer.problem());
  EXPECT_LT(largest, 2 * kPiece);
}

// Short values deep in a minified source make much more text than their
// piece held; the drain gets it before it piles up.
TEST(LineTransformer, DeepShortValuesAreDrained) {
  std::string line(60, '[');
  for (int i = 0; i < 200000; ++i) line += "1,";
  line += "1" + std::string(60, ']');
  LineTransformer transformer;
  TextBuffer out;
  std::size_t largest = 0;
  std::size_t written = 0;
  transformer.SetDrain([&](TextBuffer& buffer) {
    largest = std::max(largest, buffer.size());
    written += buffer.size();
    buffer.Clear();
  });
  for (std::size_t at = 0; at < line.size(); at += SourceReader::kMaxPiece) {
    const std::size_t size = std::min(SourceReader::kMaxPiece, line.size() - at);
    transformer.ConvertPiece(std::string_view(line).substr(at, size), at + size == line.size(), out);
    largest = std::max(largest, out.size());
    written += out.size();
    out.Clear();
  }
  transformer.Finish(out);
  EXPECT_FALSE(transformer.problem());
  EXPECT_GT(written, 200000u * 120);
  EXPECT_LT(largest, 2u << 20);
}

// A string longer than what is held in memory goes through a temporary
// file and is written whole, bare or quoted as it needs, passed on through
// the drain while it is written.
TEST(LineTransformer, StringsLongerThanWhatIsHeld) {
  std::string plain;
  while (plain.size() < TokenText::kHeldLimit + 12345) plain += "plain text ";
  plain += "end";
  const std::string quoted = std::string(TokenText::kHeldLimit + 10, 'b') + ": c";
  LineTransformer transformer;
  TextBuffer out;
  std::string text;
  std::size_t largest = 0;
  transformer.SetDrain([&](TextBuffer& buffer) {
    largest = std::max(largest, buffer.size());
    text += buffer.view();
    buffer.Clear();
  });
  const auto feed = [&](std::string_view piece, bool ends_line) {
    transformer.ConvertPiece(piece, ends_line, out);
    largest = std::max(largest, out.size());
    text += out.view();
    out.Clear();
  };
  const auto feed_in_pieces = [&](const std::string& s) {
    for (std::size_t at = 0; at < s.size(); at += 1000000) {
      feed(std::string_view(s).substr(at, 1000000), false);
    }
  };
  feed("{\"p\": \"", false);
  feed_in_pieces(plain);
  feed("\",", true);
  feed("\"q\": \"", false);
  feed_in_pieces(quoted);
  feed("\"}", true);
  transformer.Finish(out);
  text += out.view();
  EXPECT_FALSE(transformer.problem());
  const std::string expected = "p: " + plain + "\r\nq: \"" + quoted + "\"\r\n";
  ASSERT_EQ(text.size(), expected.size());
  const auto differ = std::mismatch(text.begin(), text.end(), expected.begin());
  EXPECT_TRUE(differ.first == text.end()) << "differs at " << (differ.first - text.begin()) << ": "
                                           << text.substr(differ.first - text.begin(), 20);
  EXPECT_LT(largest, 4u << 20);
}

}  // namespace
}  // namespace brindlemoor
