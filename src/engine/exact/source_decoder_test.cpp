// Decoding while streaming: every encoding, faults named by line and column,
// the Windows-1252 fall-back, and text that crosses the decoder's pieces.

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/exact/byte_source.h"
#include "engine/exact/exact_converter.h"

namespace brindlemoor::exact {
namespace {

using namespace std::string_literals;

// Each byte becomes one 16-bit unit with a zero high byte, so only characters below U+0100 can be
// written. "A" gives 41 00 little-endian and 00 41 big-endian.
std::string Utf16(const std::string& ascii_or_latin1, bool big_endian) {
  std::string out;
  for (const char ch : ascii_or_latin1) {
    const char c[2] = {ch, '\0'};
    out.push_back(big_endian ? c[1] : c[0]);
    out.push_back(big_endian ? c[0] : c[1]);
  }
  return out;
}

// Pads each byte with three zero bytes, before it for big-endian. The "s" literal is needed: a
// plain "\0\0\0" would end at its first NUL.
std::string Utf32(const std::string& ascii, bool big_endian) {
  std::string out;
  for (const char ch : ascii) {
    out += big_endian ? "\0\0\0"s + ch : ch + "\0\0\0"s;
  }
  return out;
}

struct Converted {
  bool ok = false;
  std::string yaml;
  ExactReport report;
};

// Converts the bytes held in memory and keeps both the result and the report, even on failure.
Converted Convert(const std::string& bytes) {
  Converted c;
  c.ok = ConvertJsonToYaml(bytes, &c.yaml, &c.report);
  return c;
}

// Formats the error as "line:column reason", the form that FaultCase::error is written in.
std::string Error(const ExactReport& r) {
  return std::to_string(r.error.line) + ":" + std::to_string(r.error.column) + " " + r.error.reason;
}

struct EncodingCase {
  const char* name;
  std::string bytes;
  bool unicode;
};

void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.name; }

class EncodingTest : public ::testing::TestWithParam<EncodingCase> {};

// Only ASCII, so every encoding helper below can write it. The expected YAML uses CRLF line ends
// and begins with "---".
const std::string kDocument = "{\"a\": [1, \"x\"]}";
const std::string kYaml = "---\r\na:\r\n  - 1\r\n  - x\r\n";

// unicode is true just for the UTF-16 and UTF-32 marks. The note stays empty because no fall-back
// happened.
TEST_P(EncodingTest, GivesTheSameYaml) {
  const Converted c = Convert(GetParam().bytes);
  ASSERT_TRUE(c.ok) << Error(c.report);
  EXPECT_EQ(c.yaml, kYaml);
  EXPECT_EQ(c.report.unicode, GetParam().unicode);
  EXPECT_EQ(c.report.encoding_note, "");
}

INSTANTIATE_TEST_SUITE_P(
    Marks, EncodingTest,
    ::testing::Values(EncodingCase{"NoMark", kDocument, false},
                      EncodingCase{"Utf8Mark", "\xEF\xBB\xBF" + kDocument, false},
                      EncodingCase{"Utf16Le", "\xFF\xFE" + Utf16(kDocument, false), true},
                      EncodingCase{"Utf16Be", "\xFE\xFF" + Utf16(kDocument, true), true},
                      EncodingCase{"Utf32Le", "\xFF\xFE\0\0"s + Utf32(kDocument, false), true},
                      EncodingCase{"Utf32Be", "\0\0\xFE\xFF"s + Utf32(kDocument, true), true}),
    [](const auto& info) { return std::string(info.param.name); });

struct FaultCase {
  const char* name;
  std::string bytes;
  const char* error;  // line:column reason
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class FaultTest : public ::testing::TestWithParam<FaultCase> {};

// A refused source leaves the YAML empty.
TEST_P(FaultTest, NamesLineAndColumn) {
  const Converted c = Convert(GetParam().bytes);
  EXPECT_FALSE(c.ok);
  EXPECT_EQ(c.report.outcome, ExactReport::Outcome::kRefused);
  EXPECT_EQ(Error(c.report), GetParam().error);
  EXPECT_EQ(c.yaml, "");
}

// Columns count from 1 on each line. "[1,\n \xFF]" puts the bad byte after the newline and a
// space, at 2:2. In Utf16LoneHigh the CR LF is one line break, '1' is column 1, ',' is 2 and the
// lone D800 is 3. Utf16HighAtTheEnd ends on the high surrogate D83D right after '[', at column 2.
// Utf32TooLarge holds 0x110000, above U+10FFFF.
INSTANTIATE_TEST_SUITE_P(
    Faults, FaultTest,
    ::testing::Values(
        FaultCase{"Utf8AfterMark", "\xEF\xBB\xBF[1,\n \xFF]"s, "2:2 invalid UTF-8"},
        FaultCase{"Utf8EncodedSurrogate", "\xEF\xBB\xBF\xED\xA0\x80"s, "1:1 invalid UTF-8"},
        FaultCase{"Utf8CutAtTheEnd", "\xEF\xBB\xBF[\"\xC3"s, "1:3 invalid UTF-8"},
        FaultCase{"Utf16LoneHigh", "\xFF\xFE"s + Utf16("[\r\n1,", false) + "\x00\xD8]\x00"s,
                  "2:3 invalid UTF-16: unpaired surrogate"},
        FaultCase{"Utf16LoneLow", "\xFE\xFF\xDC\x00"s, "1:1 invalid UTF-16: unpaired surrogate"},
        FaultCase{"Utf16HighAtTheEnd", "\xFF\xFE[\x00\x3D\xD8"s,
                  "1:2 invalid UTF-16: unpaired surrogate"},
        FaultCase{"Utf16OddLength", "\xFF\xFE[\x00]"s,
                  "1:2 invalid UTF-16: the file ends inside a character"},
        FaultCase{"Utf32TooLarge", "\xFF\xFE\x00\x00[\x00\x00\x00\x00\x00\x11\x00"s,
                  "1:2 invalid UTF-32: not a Unicode character"},
        FaultCase{"Utf32Short", "\x00\x00\xFE\xFF\x00\x00"s,
                  "1:1 invalid UTF-32: the file ends inside a character"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Windows1252Test, NotUtf8IsReadAsWindows1252WithANote) {
  const Converted c = Convert("[\n  \"caf\xC3\xA9\",\n  \"\xE9t\xE9\x80\x81\"]");
  ASSERT_TRUE(c.ok) << Error(c.report);
  // Once read as Windows-1252, the valid UTF-8 "é" too is two characters.
  EXPECT_EQ(c.yaml, "---\r\n- caf\xC3\x83\xC2\xA9\r\n- \"\xC3\xA9t\xC3\xA9\xE2\x82\xAC\\u0081\"\r\n");
  EXPECT_EQ(c.report.encoding_note,
            "not UTF-8 (first bad byte at line 3, column 4); read as Windows-1252");
  EXPECT_FALSE(c.report.unicode);
}

TEST(Windows1252Test, BadByteLongAfterTheStartStartsTheResultOver) {
  std::string json = "[\n";
  std::string yaml = "---\r\n";
  for (int i = 0; i < 40000; ++i) {
    json += "  \"entry " + std::to_string(i) + " \xC3\xA9\",\n";
    yaml += "- entry " + std::to_string(i) + " \xC3\x83\xC2\xA9\r\n";
  }
  json += "  \"\xFF\"\n]\n";
  yaml += "- \xC3\xBF\r\n";
  const Converted c = Convert(json);
  ASSERT_TRUE(c.ok) << Error(c.report);
  EXPECT_EQ(c.yaml, yaml);
  EXPECT_EQ(c.report.encoding_note,
            "not UTF-8 (first bad byte at line 40002, column 4); read as Windows-1252");
}

// The two columns count differently. The JSON error counts Windows-1252 characters, where C3 A9 is
// two: '[' 1, '"' 2, C3 3, A9 4, '"' 5, ',' 6, space 7, 'x' 8. The note counts the UTF-8 read,
// where C3 A9 is one character, which puts 0xFF at column 11.
TEST(Windows1252Test, RefusedJsonBeforeTheBadByteCountsWindows1252Characters) {
  const Converted c = Convert("[\"\xC3\xA9\", x, \"\xFF\"]");
  EXPECT_FALSE(c.ok);
  EXPECT_EQ(Error(c.report), "1:8 invalid value");
  EXPECT_EQ(c.report.encoding_note,
            "not UTF-8 (first bad byte at line 1, column 11); read as Windows-1252");
}

// A sequence cut by the end of the source, with nothing more to come, counts as not UTF-8. Its
// lead byte C3 follows the quotation mark, at column 2.
TEST(Windows1252Test, CutSequenceAtTheEnd) {
  const Converted c = Convert("\"\xC3");
  EXPECT_FALSE(c.ok);
  EXPECT_EQ(c.report.encoding_note,
            "not UTF-8 (first bad byte at line 1, column 2); read as Windows-1252");
}

// The decoder hands text over in pieces of 256 KiB (64 KiB of undecoded
// UTF-16 or UTF-32): characters, numbers and keys cut by a piece's end.
TEST(PieceBoundaryTest, CharactersCutByAPieceEnd) {
  // With "[\"" in front, the string's characters begin at byte pad + 2, so this range moves the
  // 3-byte and 4-byte characters across byte 262144, the piece size, at every split point.
  for (std::size_t pad = 262130; pad < 262150; ++pad) {
    const std::string json = "[\"" + std::string(pad, 'a') + "\xE6\x97\xA5\xF0\x9F\x98\x80\"]";
    const Converted c = Convert(json);
    ASSERT_TRUE(c.ok) << pad << ": " << Error(c.report);
    EXPECT_EQ(c.yaml, "---\r\n- " + std::string(pad, 'a') + "\xE6\x97\xA5\xF0\x9F\x98\x80\r\n");
    EXPECT_EQ(c.report.encoding_note, "");
  }
}

TEST(PieceBoundaryTest, SurrogatePairsCutByAPieceEnd) {
  // Each 'b' is 2 undecoded bytes, so this range moves the pair D83D DE00 across the end of the 64
  // KiB raw read; the high surrogate can then arrive without its low one.
  for (std::size_t pad = 32760; pad < 32772; ++pad) {
    std::string json = "\xFF\xFE"s + Utf16("[\"" + std::string(pad, 'b'), false);
    json += "\x3D\xD8\x00\xDE"s + Utf16("\"]", false);
    const Converted c = Convert(json);
    ASSERT_TRUE(c.ok) << pad << ": " << Error(c.report);
    EXPECT_EQ(c.yaml, "---\r\n- " + std::string(pad, 'b') + "\xF0\x9F\x98\x80\r\n");
  }
}

TEST(PieceBoundaryTest, NumbersBeyondADoubleCutByAPieceEnd) {
  // 1500 rounds of a 401-digit number make text spanning several pieces. 1E400, beyond a double,
  // comes out as 1.0E+400, while -2.5e-999 is kept as written.
  const std::string huge = "1" + std::string(400, '0');
  std::string json = "[";
  std::string yaml = "---\r\n";
  for (int i = 0; i < 1500; ++i) {
    json += huge + ", \"s\\\"" + std::to_string(i) + "\", -2.5e-999,\n";
    yaml += "- " + huge + "\r\n- s\"" + std::to_string(i) + "\r\n- -2.5e-999\r\n";
  }
  json += "1E400]";
  yaml += "- 1.0E+400\r\n";
  const Converted c = Convert(json);
  ASSERT_TRUE(c.ok) << Error(c.report);
  EXPECT_EQ(c.yaml, yaml);
}

TEST(PieceBoundaryTest, InvalidNumbersAmongNumbersBeyondADouble) {
  // Each malformed number stands beside one that is beyond a double, and each document must still
  // be refused.
  for (const char* json : {"[1e400, 0-.1e-3]", "[0-1, 1e400]", "[1e400, 01]", "[1e400, 1.5.3]"}) {
    const Converted c = Convert(json);
    EXPECT_FALSE(c.ok) << json;
    EXPECT_EQ(c.report.outcome, ExactReport::Outcome::kRefused) << json;
  }
}

TEST(PieceBoundaryTest, RepeatedKeysFarApartAndLate) {
  std::string json = "{\"k\": 1,\n\"list\": [";
  for (int i = 0; i < 30000; ++i) json += std::string(i ? ", " : "") + "{\"a\": " + std::to_string(i) + "}";
  json += "],\n\"k\": {\"x\": 1, \"x\": 2}}";
  const Converted c = Convert(json);
  ASSERT_TRUE(c.ok) << Error(c.report);
  EXPECT_EQ(c.yaml.substr(0, 15), "---\r\nk:\r\n  x: 2");
  EXPECT_EQ(c.yaml.substr(c.yaml.size() - 10), "a: 29999\r\n");
  EXPECT_EQ(c.report.warnings,
            (std::vector<std::string>{"line 3, column 1: repeated key \"k\": the last value is kept",
                                      "line 3, column 15: repeated key \"x\": the last value is kept"}));
}

// Standard input cannot be read twice: it is kept while read, so starting
// over (repeated keys, Windows-1252) works on it too.
TEST(StreamSourceTest, StartsOverOnAStream) {
  // E9 is the 16th character of the line, and the second "a" repeats a key. The stream is kept
  // while read, so both start-overs work on it.
  std::istringstream in("{\"a\": 1, \"b\": \"\xE9\", \"a\": 2}");
  StreamByteSource source(in);
  // Begin clears the text, so only the last pass shows in the result.
  struct Out : ExactOutput {
    std::string text;
    int begins = 0;
    bool Begin(bool, std::string*) override {
      ++begins;
      text.clear();
      return true;
    }
    bool Write(std::string_view yaml, std::string*) override {
      text.append(yaml);
      return true;
    }
  } out;
  ExactReport report;
  ASSERT_TRUE(ConvertJsonToYaml(source, out, &report)) << Error(report);
  EXPECT_EQ(out.text, "---\r\na: 2\r\nb: \xC3\xA9\r\n");
  EXPECT_EQ(report.encoding_note,
            "not UTF-8 (first bad byte at line 1, column 16); read as Windows-1252");
  EXPECT_EQ(report.warnings.size(), 1u);
  // Three passes: the first, and one start-over each for the bad byte and for the repeated key.
  EXPECT_EQ(out.begins, 3);
}

}  // namespace
}  // namespace brindlemoor::exact
