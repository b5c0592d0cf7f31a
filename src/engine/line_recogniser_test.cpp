#include "engine/line_recogniser.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/testing/recognised_line_compare.h"

namespace brindlemoor {
namespace {

// The lines of run[from, end) must be recognised as each one alone is, with
// the bytes marked 16 at a time and, where the processor can, 32.
void ExpectRecognisedAsLineByLine(const std::string& run, std::size_t from = 0) {
  for (const bool wide : {false, true}) {
    if (wide && !LineRecogniser::WideMarksAvailable()) continue;
    SCOPED_TRACE(wide ? "32 bytes at a time" : "16 bytes at a time");
    std::vector<RecognisedLine> got;
    LineRecogniser recogniser(wide);
    recogniser.Recognise(run, from, &got);
    PlainKeys keys;
    std::size_t index = 0;
    ForEachLine(std::string_view(run).substr(from), [&](std::string_view line, std::size_t indent) {
      CommonLine want;
      RecogniseLine(line, indent, keys, &want);
      ASSERT_LT(index, got.size()) << run;
      EXPECT_TRUE(testing_support::RecognisedAsAlone(run, got[index], line, indent, want, keys))
          << "line " << index << ": \"" << line << "\"";
      ++index;
    });
    EXPECT_EQ(index, got.size()) << run;
  }
}

// Every shape and every way a line can fall short of one, each line alone
// (ended by LF, CR LF, CR or nothing) and all of them in one run.
TEST(LineRecogniser, RecognisesEachLineAsOnItsOwn) {
  const std::string wide(70, 'w');
  const std::vector<std::string> lines = {
      "{", "[", "}", "]", "},", "],", "  {,", "  }  ,  ", ",", "   ", "", "\t\t\"a\": 1,",
      "  \"id\": 12,", "  \"name\": \"Zoe\",", "  \"zip\": \"09156\"", "  \"on\": \"yes\"",
      "  \"empty\": \"\",", "  \"\": null", "\"k\" : true ,", "\"k\":false", "\"k\":",
      "\"k\": ", "\"k\" \"v\"", "\"k\": {", "\"k\": [", "\"k\": {},", "\"k\": [ ]",
      "\"k\": [],", "\"k\": {,", "\"k\": {\"a\": 1}", "\"k\": [1, 2]", "\"k\": 1, \"j\": 2",
      "\"a\\\"b\": 1", "\"k\": \"a\\nb\"", "\"k\": \"a\"b\"", "\"k\": \"tab\there\"",
      "\"k\": \"\x01\"", "\"k\x01\": 1", "\"k\": 1e5", "\"k\": -0.5,", "\"k\": 01",
      "\"k\": nul", "\"k\": \"a\"  ,", "\"item\"", "\"item\",", "\"it\\\"em\"", "42", "-1.5e-3,",
      "true", "null,", "nope", "\"unclosed", "\"k\": \"unclosed", "\"k\": {\"", "\xEF\xBB\xBF{",
      "\"caf\xC3\xA9\": \"\xC3\xA9t\xC3\xA9\"", "\"k\": \"- x\"", "\"---\": 1",
      "  \"" + wide + "\": 1,", "\"k\": \"" + wide + "\"", std::string(63, ' ') + "1",
      std::string(64, ' ') + "1", std::string(62, ' ') + "{", std::string(70, ' '),
      "\"k\": \"" + std::string(54, 'v') + "\"", "\"k\": \"" + std::string(55, 'v') + "\"",
      std::string("\"k\": \"a\0b\"", 10), std::string("\0", 1)};
  std::string all;
  for (const char* terminator : {"\n", "\r\n", "\r", ""}) {
    for (const std::string& line : lines) {
      ExpectRecognisedAsLineByLine(line + terminator);
      if (*terminator != '\0') all += line + terminator;
    }
  }
  ExpectRecognisedAsLineByLine(all);
  // Started part of the way into the run, at each line's start.
  for (std::size_t from = 1; from < all.size(); from += 97) {
    const std::size_t start = all.find('\n', from);
    if (start != std::string::npos) ExpectRecognisedAsLineByLine(all, start + 1);
  }
}

// Random lines of JSON's pieces, lengths around the 64 bytes a line is
// taken apart in, with every kind of line end.
TEST(LineRecogniser, AgreesOnRandomLines) {
  static const char* const kPieces[] = {"\"", "\"k\"", ": ", ":", " ", "\t", ",", "{", "}", "[",
                                        "]", "1", "-2.5", "true", "null", "\\", "\\\"", "abc",
                                        "\xC3\xA9", "\r", "\n", "\r\n", "\x01", "yes", "    "};
  std::mt19937 random(5);
  for (int round = 0; round < 400; ++round) {
    std::string run;
    const int pieces = static_cast<int>(random() % 200);
    for (int i = 0; i < pieces; ++i) {
      // Mostly the common shapes, so that many lines take the fast way.
      if (random() % 3 == 0) {
        run += std::string(random() % 40, ' ') + "\"key" + std::to_string(random() % 9) +
               "\": \"" + std::string(random() % 30, 'v') + "\",\n";
      } else {
        run += kPieces[random() % (sizeof kPieces / sizeof kPieces[0])];
      }
    }
    ExpectRecognisedAsLineByLine(run);
  }
}

}  // namespace
}  // namespace brindlemoor
