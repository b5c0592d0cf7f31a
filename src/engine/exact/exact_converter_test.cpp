/*
 * Tests the exact converter through its overload that reports only the repeated-key warnings and
 * an ExactError. The converter's output is compared byte for byte against tables of expected YAML,
 * which are written with LF and turned into CR LF first. Other tests check repeated keys: the
 * value kept and each warning's line and column. The deep-nesting tests cover the change to flow
 * style past kBlockDepthLimit and the refusal past kMaxNestingDepth. A table of invalid texts
 * checks each refusal's reason and place, and that the YAML is left empty.
 */
#include "engine/exact/exact_converter.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace brindlemoor::exact {
namespace {

using namespace std::string_literals;

// Expected texts are written with LF line ends; the converter ends every line
// with CR LF.
std::string Crlf(const std::string& lf) {
  // Every LF gets a CR put in front of it, so "---\na: b\n" becomes "---\r\na: b\r\n". A
  // backslash-n escape inside an expected string is two characters, not an LF, so it is left
  // alone.
  std::string out;
  for (const char c : lf) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  return out;
}

// Checks that the conversion succeeds and prints the source, line, column and reason when it does
// not. The YAML is returned either way, so a failing case also shows up as an output mismatch.
// Warnings go into a throwaway vector when the caller asks for none.
std::string Convert(const std::string& json, std::vector<std::string>* warnings = nullptr) {
  std::string yaml;
  std::vector<std::string> ignored;
  ExactError err;
  EXPECT_TRUE(ConvertJsonToYaml(json, &yaml, warnings ? warnings : &ignored, &err))
      << json << " -> line " << err.line << ", column " << err.column << ": " << err.reason;
  return yaml;
}

// `name` becomes the test's name through the naming lambda of the suite, so it must be a valid
// test-name identifier.
struct OutputCase {
  const char* name;
  std::string json;
  std::string yaml;  // with LF line ends
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.name; }

class OutputTest : public ::testing::TestWithParam<OutputCase> {};

// Compares the whole output, including the leading "---" and every CR LF.
TEST_P(OutputTest, WritesExactYaml) { EXPECT_EQ(Convert(GetParam().json), Crlf(GetParam().yaml)); }

// A 1001-character key, which the tables expect to be written as an explicit "? " key. The huge
// integer is 401 digits, beyond a double's range; it must come out as its own text.
const std::string kLongKey(1001, 'k');
const std::string kHugeInteger = "9" + std::string(400, '0');

// The cases cover quoting of strings that a YAML 1.1 or 1.2 reader would resolve to other types,
// the escapes, number text, literal blocks and key forms.
INSTANTIATE_TEST_SUITE_P(
    Table, OutputTest,
    ::testing::Values(
        OutputCase{"RootScalars", R"(["x", 42, null, true, false, {}, []])",
                   "---\n- x\n- 42\n- null\n- true\n- false\n- {}\n- []\n"},
        OutputCase{"EmptyObjectRoot", "{}", "---\n{}\n"},
        OutputCase{"ByteOrderMarkIgnored", "\xEF\xBB\xBF{\"a\":\"b\"}", "---\na: b\n"},
        OutputCase{"EmptyArrayRoot", " [ ] ", "---\n[]\n"},
        OutputCase{"StringRoot", R"("yes")", "---\n\"yes\"\n"},
        OutputCase{"MultiLineStringRoot", R"("a\nb")", "---\n\"a\\nb\"\n"},
        OutputCase{"Nesting", R"({"a":{"b":[1,[2,3],{"c":null,"d":[]}]},"e":[],"f":{}})",
                   "---\na:\n  b:\n    - 1\n    - - 2\n      - 3\n    - c: null\n      d: []\n"
                   "e: []\nf: {}\n"},
        OutputCase{"ResolvingStringsAreQuoted",
                   R"(["yes","No","ON","off","y","N","~","null","NULL","true","False","",)"
                   R"(" a","a ","1e3","0x1F","012","12:30","2001-12-14","1_000","<<","=",)"
                   R"(".inf","-.Inf",".NaN",".5","...","+1","0o7"])",
                   "---\n- \"yes\"\n- \"No\"\n- \"ON\"\n- \"off\"\n- \"y\"\n- \"N\"\n- \"~\"\n"
                   "- \"null\"\n- \"NULL\"\n- \"true\"\n- \"False\"\n- \"\"\n- \" a\"\n- \"a \"\n"
                   "- \"1e3\"\n- \"0x1F\"\n- \"012\"\n- \"12:30\"\n- \"2001-12-14\"\n"
                   "- \"1_000\"\n- \"<<\"\n- \"=\"\n- \".inf\"\n- \"-.Inf\"\n- \".NaN\"\n"
                   "- \".5\"\n- \"...\"\n- \"+1\"\n- \"0o7\"\n"},
        OutputCase{"IndicatorsAndComments",
                   R"(["a: b","# x","- x","-x","?","a:","[a]","{a}","*a","&a","!a","|",">",)"
                   R"("'a'","\"a","%a","@a","`a",",a","a #b"])",
                   "---\n- \"a: b\"\n- \"# x\"\n- \"- x\"\n- \"-x\"\n- \"?\"\n- \"a:\"\n"
                   "- \"[a]\"\n- \"{a}\"\n- \"*a\"\n- \"&a\"\n- \"!a\"\n- \"|\"\n- \">\"\n"
                   "- \"'a'\"\n- \"\\\"a\"\n- \"%a\"\n- \"@a\"\n- \"`a\"\n- \",a\"\n- \"a #b\"\n"},
        OutputCase{"SafePlainStrings",
                   R"(["a:b","a#b","http://x/y?q=1","a [b] {c}, d","q\"b\\","yesterday",)"
                   R"("x-1","\u00e9t\u00e9","\ud83d\ude00","e","e+","ex5","x.y"])",
                   "---\n- a:b\n- a#b\n- http://x/y?q=1\n- a [b] {c}, d\n- q\"b\\\n"
                   "- yesterday\n- x-1\n- \xC3\xA9t\xC3\xA9\n- \xF0\x9F\x98\x80\n- e\n- e+\n"
                   "- ex5\n- x.y\n"},
        // YAML 1.1's float pattern takes ".", "._" and more for numbers, and a
        // common 1.1 reader takes a bare exponent for one.
        OutputCase{"DotStartsAndBareExponentsAreQuoted",
                   R"([".", ".e+1", "._1", "._", ".gitignore", "e5", "E+10", "e-3"])",
                   "---\n- \".\"\n- \".e+1\"\n- \"._1\"\n- \"._\"\n- \".gitignore\"\n"
                   "- \"e5\"\n- \"E+10\"\n- \"e-3\"\n"},
        OutputCase{"DotStartsAsKeys", R"({".": 1, "._": 2, "e5": 3})",
                   "---\n\".\": 1\n\"._\": 2\n\"e5\": 3\n"},
        OutputCase{"Escapes",
                   R"(["tab\there","cr\r","nul\u0000","del\u007f","nel\u0085","ls\u2028",)"
                   R"("ps\u2029","bom\ufeff","\ufffe\uffff","c1\u0080\u009f","esc\u001b"])",
                   "---\n- \"tab\\there\"\n- \"cr\\r\"\n- \"nul\\u0000\"\n- \"del\\u007F\"\n"
                   "- \"nel\\u0085\"\n- \"ls\\L\"\n- \"ps\\P\"\n- \"bom\\uFEFF\"\n"
                   "- \"\\uFFFE\\uFFFF\"\n- \"c1\\u0080\\u009F\"\n- \"esc\\u001B\"\n"},
        OutputCase{"Numbers",
                   "[1e10, 1E-5, -0.0, 1.5, 12345678901234567890123, -0, 2.5e+3, 1.0E5, "
                   "-98765432109876543210.125e-007]",
                   "---\n- 1.0e+10\n- 1.0E-5\n- -0.0\n- 1.5\n- 12345678901234567890123\n- -0\n"
                   "- 2.5e+3\n- 1.0E+5\n- -98765432109876543210.125e-007\n"},
        OutputCase{
            "NumbersBeyondDoubleRange",
            "{\"a\": [1e400, -1E-400, " + kHugeInteger + "], \"b\": \"1e999\"}",
            "---\na:\n  - 1.0e+400\n  - -1.0E-400\n  - " + kHugeInteger + "\nb: \"1e999\"\n"},
        OutputCase{"LiteralBlocks",
                   R"({"a":"l1\nl2","b":"l1\nl2\n","c":"l1\n\n","d":" lead\nx","e":"x\n \ny",)"
                   R"("f":"\nx","g":"x\r\ny","h":"\n\n","i":"t\tx\ny "})",
                   "---\na: |-\n  l1\n  l2\nb: |\n  l1\n  l2\nc: |+\n  l1\n\nd: |2-\n   lead\n  x\n"
                   "e: \"x\\n \\ny\"\nf: |-\n\n  x\ng: \"x\\r\\ny\"\nh: \"\\n\\n\"\n"
                   "i: |-\n  t\tx\n  y \n"},
        OutputCase{"LiteralsInSequences", R"(["a\nb",["c\nd"],{"k":["e\n"]}])",
                   "---\n- |-\n  a\n  b\n- - |-\n    c\n    d\n- k:\n    - |\n      e\n"},
        OutputCase{"Keys", R"({"":1,"1":2,"true":3,"a b":4,"a\nb":5,"-":6,"k:":7})",
                   "---\n\"\": 1\n\"1\": 2\n\"true\": 3\na b: 4\n\"a\\nb\": 5\n\"-\": 6\n"
                   "\"k:\": 7\n"},
        OutputCase{"LongKeyIsExplicit", "{\"" + kLongKey + "\":1,\"x\":[1,2]}",
                   "---\n? " + kLongKey + "\n: 1\nx:\n  - 1\n  - 2\n"},
        OutputCase{"LongKeyWithCollection", "[{\"" + kLongKey + "\":{\"a\":[1]}}]",
                   "---\n- ? " + kLongKey + "\n  : a:\n      - 1\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RepeatedKeyTest, KeepsLastValueAtFirstPlaceAndWarnsInTextOrder) {
  std::vector<std::string> warnings;
  EXPECT_EQ(Convert("{\n  \"a\": 1,\n  \"b\": [1],\n  \"a\": {\"x\": 1, \"x\": 2},\n  \"a\": 3\n}",
                    &warnings),
            Crlf("---\na: 3\nb:\n  - 1\n"));
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "line 4, column 3: repeated key \"a\": the last value is kept",
                          "line 4, column 17: repeated key \"x\": the last value is kept",
                          "line 5, column 3: repeated key \"a\": the last value is kept"}));
}

// Keys are the same by their text, however they are escaped; braces, colons
// and quotation marks inside strings are no structure.
TEST(RepeatedKeyTest, KeysCompareByTheirTextPastStringsThatLookLikeJson) {
  std::vector<std::string> warnings;
  EXPECT_EQ(Convert("[{\"a\": \"{\\\"a\\\": 1}\", \"\\u0061\": \"}:\"},\n"
                    " {\"\\ud83d\\ude00\": [{\"x\": 1}], \"x\": \"\\\\\", \"\xF0\x9F\x98\x80\": 2}]",
                    &warnings),
            Crlf("---\n- a: \"}:\"\n- \xF0\x9F\x98\x80: 2\n  x: \\\n"));
  EXPECT_EQ(warnings,
            (std::vector<std::string>{
                "line 1, column 22: repeated key \"a\": the last value is kept",
                "line 2, column 42: repeated key \"\xF0\x9F\x98\x80\": the last value is kept"}));
}

// Keys k0 to k19 come first, then k5 again with 100. The expected YAML keeps k5 in its first place
// with 100.
TEST(RepeatedKeyTest, LargeObjectsToo) {
  std::string json = "{";
  std::string yaml = "---\n";
  for (int i = 0; i < 20; ++i) {
    json += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    yaml += "k" + std::to_string(i) + ": " + (i == 5 ? "100" : std::to_string(i)) + "\n";
  }
  json += "\"k5\":100}";
  std::vector<std::string> warnings;
  EXPECT_EQ(Convert(json, &warnings), Crlf(yaml));
  ASSERT_EQ(warnings.size(), 1u);
  // The text is one ASCII line, so the column is the byte offset of the last "k5" plus one. rfind
  // finds that repeat, not the first k5.
  EXPECT_EQ(warnings[0], "line 1, column " + std::to_string(json.rfind("\"k5\"") + 1) +
                             ": repeated key \"k5\": the last value is kept");
}

// Past kBlockDepthLimit levels collections are written in flow style, so the
// result stays a small multiple of the source however deep it nests.
TEST(DeepNestingTest, TenThousandLevelsConvertToFlowStylePastTheLimit) {
  // Exactly kMaxNestingDepth levels are accepted; only the level past it is refused. The first
  // kBlockDepthLimit arrays are written as "- " on a single line. The remaining depth minus
  // kBlockDepthLimit arrays are written as brackets.
  const std::size_t depth = kMaxNestingDepth;
  const std::string arrays = std::string(depth, '[') + std::string(depth, ']');
  std::string expected = "---\n";
  for (std::size_t i = 1; i <= kBlockDepthLimit; ++i) expected += "- ";
  const std::size_t flow = depth - kBlockDepthLimit;
  expected += std::string(flow, '[') + std::string(flow, ']') + "\n";
  EXPECT_EQ(Convert(arrays), Crlf(expected));

  // 10000 nested {"a": objects. The YAML must stay under twice the source's size. The last block
  // line is indented two spaces per level below the limit and then switches to flow.
  std::string objects;
  for (std::size_t i = 0; i < depth; ++i) objects += "{\"a\":";
  objects += "1" + std::string(depth, '}');
  const std::string yaml = Convert(objects);
  EXPECT_LT(yaml.size(), 2 * objects.size());
  const std::string last = std::string(2 * (kBlockDepthLimit - 1), ' ') + "a: {a: {a: ";
  EXPECT_NE(yaml.find("\r\n" + last), std::string::npos);
  EXPECT_NE(yaml.find("{a: {a: 1}}}"), std::string::npos);
  EXPECT_EQ(yaml.substr(yaml.size() - 3), "}\r\n");
}

// kBlockDepthLimit nested "k" objects. Only the first kBlockDepthLimit - 1 appear as "k:" lines;
// the value of the last one is written in flow style.
TEST(DeepNestingTest, FlowStyleQuotesWhatFlowScalarsCannotHold) {
  std::string json, expected = "---\n";
  for (std::size_t i = 1; i <= kBlockDepthLimit; ++i) {
    json += "{\"k\":";
    if (i < kBlockDepthLimit) expected += std::string(2 * (i - 1), ' ') + "k:\n";
  }
  const std::string long_key(1001, 'x');
  json += R"({"a": [",", "a:b", "x y", "?", "a\nb", "", "yes", "x]", ".5", 1E3, null, {}, [], )"
          R"({"b c": true, "d": [[]]}], ")" + long_key + R"(": 1, "e": "f"})";
  json += std::string(kBlockDepthLimit, '}');
  // Flow style quotes more than block style. "a:b" is plain in a block sequence but quoted here,
  // and so are ",", "?" and "x]". "x y" and "b c" stay plain. 1E3 becomes 1.0E+3, and the
  // 1001-character key still takes the "? " form.
  expected += std::string(2 * (kBlockDepthLimit - 1), ' ') +
              R"(k: {a: [",", "a:b", x y, "?", "a\nb", "", "yes", "x]", ".5", 1.0E+3, null, {}, )"
              R"([], {b c: true, d: [[]]}], ? )" + long_key + ": 1, e: f}\n";
  EXPECT_EQ(Convert(json), Crlf(expected));
}

// The JSON starts "left over" to show that a refusal clears it. Its 100000 openings would nest far
// past the limit.
TEST(DeepNestingTest, DeeperNestingFailsCleanly) {
  for (const char* open : {"[", "{\"k\":"}) {
    std::string json;
    for (int i = 0; i < 100000; ++i) json += open;
    std::string yaml = "left over";
    std::vector<std::string> warnings;
    ExactError err;
    EXPECT_FALSE(ConvertJsonToYaml(json, &yaml, &warnings, &err));
    EXPECT_EQ(err.reason, "nesting is deeper than 10000 levels");
    EXPECT_EQ(err.line, 1u);
    // The handler checks the depth before the reader takes the bracket. The place is therefore the
    // opening of level 10001: column 10001 for "[", and 10000 × 5 + 1 = 50001 for {"k":.
    EXPECT_EQ(err.column, 10000 * std::string(open).size() + 1);
    EXPECT_TRUE(yaml.empty());
  }
}

// Lines and columns are 1-based. A lone CR ends a line as LF and CR LF do, and a column counts
// characters, not bytes.
struct InvalidCase {
  const char* name;
  std::string json;
  std::size_t line;
  std::size_t column;
  const char* reason;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const InvalidCase& c, std::ostream* os) { *os << c.name; }

class InvalidJsonTest : public ::testing::TestWithParam<InvalidCase> {};

// Every refusal must return false, give the expected reason and place, and leave the YAML empty.
TEST_P(InvalidJsonTest, NamesLineColumnAndReason) {
  const InvalidCase& c = GetParam();
  std::string yaml;
  std::vector<std::string> warnings;
  ExactError err;
  EXPECT_FALSE(ConvertJsonToYaml(c.json, &yaml, &warnings, &err));
  EXPECT_EQ(err.reason, c.reason);
  EXPECT_EQ(err.line, c.line);
  EXPECT_EQ(err.column, c.column);
  EXPECT_TRUE(yaml.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, InvalidJsonTest,
    ::testing::Values(
        InvalidCase{"Empty", "", 1, 1, "the text holds no JSON value"},
        InvalidCase{"OnlySpace", " \n ", 2, 2, "the text holds no JSON value"},
        InvalidCase{"TruncatedArray", "[1, 2", 1, 6, "unexpected end of the text"},
        InvalidCase{"TruncatedString", "{\"a\": \"abc", 1, 11, "the text ends inside a string"},
        InvalidCase{"TrailingGarbage", "[1] x", 1, 5, "unexpected text after the JSON value"},
        InvalidCase{"SecondValue", "{}\n{}", 2, 1, "unexpected text after the JSON value"},
        InvalidCase{"BadEscape", R"(["\x"])", 1, 3, "invalid escape in a string"},
        InvalidCase{"BadHex", R"(["\u12G4"])", 1, 3,
                    "invalid \\u escape: four hexadecimal digits expected"},
        InvalidCase{"LoneHighSurrogate", R"(["\uD800"])", 1, 3, "lone surrogate in \\u escape"},
        InvalidCase{"HighSurrogateThenLetter", R"(["\uD800\u0041"])", 1, 3,
                    "lone surrogate in \\u escape"},
        InvalidCase{"LoneLowSurrogate", R"(["ok", "a\n\uDC00"])", 1, 12,
                    "lone surrogate in \\u escape"},
        InvalidCase{"LeadingZero", "[01]", 1, 3, "leading zeros are not allowed in numbers"},
        InvalidCase{"NegativeLeadingZero", "-01", 1, 3, "leading zeros are not allowed in numbers"},
        InvalidCase{"TrailingCommaArray", "[\r\n1,\r\n]", 3, 1, "trailing comma"},
        InvalidCase{"CrLineEnds", "[\r1,\r\r]", 4, 1, "trailing comma"},
        InvalidCase{"TrailingCommaObject", "{\"a\":1,}", 1, 8, "trailing comma"},
        InvalidCase{"NaN", "[NaN]", 1, 2, "invalid value"},
        InvalidCase{"Comment", "// c\n1", 1, 1, "comments are not allowed"},
        InvalidCase{"RawTab", "[\"a\tb\"]", 1, 4, "control character in a string"},
        InvalidCase{"MissingFraction", "[1.]", 1, 4, "expected digits after the decimal point"},
        InvalidCase{"MissingExponent", "[1e]", 1, 4, "expected digits in the exponent"},
        InvalidCase{"MissingColon", "{\"a\" 1}", 1, 6, "expected ':' after the member name"},
        InvalidCase{"SingleQuotes", "{'a':1}", 1, 2, "expected a member name in double quotes"},
        InvalidCase{"MissingComma", "{\"a\":1 \"b\":2}", 1, 8,
                    "expected ',' or '}' after the member"},
        InvalidCase{"ColumnCountsCharacters", "[\"\xC3\xA9\", x]", 1, 7, "invalid value"},
        InvalidCase{"NulAfterValue", "[1]\0 "s, 1, 4, "NUL character in the text"},
        InvalidCase{"NulInString", "[\"a\0\"]"s, 1, 4, "NUL character in the text"},
        InvalidCase{"LoneLowSurrogateAfterOthers", R"({"\u00e9\ud83d\ude00": "x\uDFFF"})", 1, 26,
                    "lone surrogate in \\u escape"},
        InvalidCase{"BadUtf8AfterMark", "\xEF\xBB\xBF[\n \"\xC3\xA9\xFF\"]", 2, 4, "invalid UTF-8"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brindlemoor::exact
