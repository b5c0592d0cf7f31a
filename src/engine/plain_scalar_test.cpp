#include "engine/plain_scalar.h"

#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <string>

namespace brindlemoor {
namespace {

// Texts a YAML 1.2 core reader or PyYAML reads as something else than a
// string, and look-alikes that both read as strings.
TEST(PlainScalar, ResolvesToNonString) {
  for (const char* text :
       {"null", "Null", "NULL", "~", "true", "False", "TRUE", "yes", "No", "ON", "off", "<<", "=",
        "0", "-0", "+12", "012", "0o17", "0x1F", "0x_1F", "0b101", "1_000", "1:20", "-1:20:30",
        "1.5", "1.", "-.5", ".5", "1.5e+3", "1e3", "1E-3", "1:20.5", ".inf", "-.Inf", ".NaN",
        "2001-12-14", "2001-12-14t21:59:43.10-05:00", "2001-12-14 21:59:43.10 -5",
        "2001-1-1 1:02:03Z"}) {
    EXPECT_TRUE(ResolvesToNonString(text)) << text;
  }
  for (const char* text :
       {"y", "n", "Yes!", "yEs", "nul", "0x", "0b2", "08x", "1:60", "1:2:3a", "1.2.3", "1.0e5x",
        "1e", "..", ".", "._", ".e+1", "-", "+", "2001-12-1", "2001-12-14T", "2001-12-14 ",
        "12:30:", "v1.0", "inf", "nan", ".infinity", "1 2", "Ox1F", "e3"}) {
    EXPECT_FALSE(ResolvesToNonString(text)) << text;
  }
}

// The patterns of the two readers, written as regular expressions: PyYAML's
// integers, floats and timestamps, the YAML 1.2 core schema's integers and
// floats, and the words of null and the booleans.
bool ReadersResolve(const std::string& text) {
  static const std::regex kPatterns(
      "[-+]?0b[0-1_]+|[-+]?0[0-7_]+|[-+]?(0|[1-9][0-9_]*)|[-+]?0x[0-9a-fA-F_]+"
      "|[-+]?[1-9][0-9_]*(:[0-5]?[0-9])+"
      "|[-+]?[0-9][0-9_]*\\.[0-9_]*([eE][-+][0-9]+)?|\\.[0-9][0-9_]*([eE][-+][0-9]+)?"
      "|[-+]?[0-9][0-9_]*(:[0-5]?[0-9])+\\.[0-9_]*|[-+]?\\.(inf|Inf|INF)|\\.(nan|NaN|NAN)"
      "|[0-9]{4}-[0-9]{2}-[0-9]{2}"
      "|[0-9]{4}-[0-9]{1,2}-[0-9]{1,2}([Tt]|[ \t]+)[0-9]{1,2}:[0-9]{2}:[0-9]{2}(\\.[0-9]*)?"
      "([ \t]*(Z|[-+][0-9]{1,2}(:[0-9]{2})?))?"
      "|[-+]?[0-9]+|0o[0-7]+|0x[0-9a-fA-F]+"
      "|[-+]?(\\.[0-9]+|[0-9]+(\\.[0-9]*)?)([eE][-+]?[0-9]+)?"
      "|null|Null|NULL|~|true|True|TRUE|false|False|FALSE|yes|Yes|YES|no|No|NO"
      "|on|On|ON|off|Off|OFF|<<|=|");
  return std::regex_match(text, kPatterns);
}

// Random texts of the pieces numbers, dates and times are made of agree
// with the patterns, so every short cut of the matching is checked.
TEST(PlainScalar, ResolvesAsThePatternsSay) {
  static const char* const kPieces[] = {"0", "1", "7", "8", "9", "12", "2001", "_", ":", ".",
                                        "e", "E", "+", "-", "b", "x", "o", "a", "F", "T", "t",
                                        "Z", " ", "\t", "inf", "nan", "road", "06", "59"};
  std::mt19937 rng(3);
  const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  for (int round = 0; round < 30000; ++round) {
    std::string text;
    const int n = 1 + pick(7);
    for (int i = 0; i < n; ++i) text += kPieces[pick(static_cast<int>(std::size(kPieces)))];
    EXPECT_EQ(ResolvesToNonString(text), ReadersResolve(text)) << "\"" << text << "\"";
  }
}

struct PlainCase {
  const char* text;
  bool block_value;
  bool block_key;
  bool flow;
};

// What may stand bare where: indicators, ": " and " #", blanks at the ends,
// characters YAML cannot carry raw, and words other types take.
const PlainCase kPlainCases[] = {
    {"plain text", true, true, true},
    {"caf\xC3\xA9 \xE6\x97\xA5", true, true, true},
    {"a:b", true, true, false},
    {"a: b", false, false, false},
    {"a:", false, true, false},
    {"a#b", true, true, true},
    {"a #b", false, false, false},
    {"-x", true, true, true},
    {"- x", false, false, false},
    {"-", false, false, false},
    {"?x", true, true, false},
    {":x", true, true, false},
    {"#x", false, false, false},
    {"[a]", false, false, false},
    {"a, b", true, true, false},
    {"a[b]", true, true, false},
    {"!a", false, false, false},
    {"&a", false, false, false},
    {"*a", false, false, false},
    {"|", false, false, false},
    {"'q'", false, false, false},
    {"%x", false, false, false},
    {"@x", false, false, false},
    {"`x", false, false, false},
    {" a", false, false, false},
    {"a ", false, false, false},
    {"", false, false, false},
    {"yes", false, false, false},
    {"12:30", false, false, false},
    {"a\x01", false, false, false},
    {"a\x7F", false, false, false},
    {"a\xC2\x85", false, false, false},
    {"a\xC2\xA0", true, true, true},
    {"a\xE2\x80\xA8", false, false, false},
    {"a\xEF\xBB\xBF" "b", true, true, true},
    {"a\xEF\xBF\xBE", false, false, false},
    {"http://x.org/a?b#c", true, true, false},
    {"\xE9t\xE9", true, true, true},  // Latin-1 bytes pass as they are
};

TEST(PlainScalar, CanWritePlainByPlace) {
  for (const PlainCase& c : kPlainCases) {
    EXPECT_EQ(CanWritePlain(c.text, ScalarPlace::kBlockValue, false), c.block_value) << c.text;
    EXPECT_EQ(CanWritePlain(c.text, ScalarPlace::kBlockKey, false), c.block_key) << c.text;
    EXPECT_EQ(CanWritePlain(c.text, ScalarPlace::kFlow, false), c.flow) << c.text;
  }
}

// At the start of a line "---" and "..." mark documents, and U+FEFF may be
// taken for a byte-order mark; a key's ":" follows it at once.
TEST(PlainScalar, LineStarts) {
  EXPECT_FALSE(CanWritePlain("---", ScalarPlace::kBlockValue, true));
  EXPECT_FALSE(CanWritePlain("... x", ScalarPlace::kBlockValue, true));
  EXPECT_TRUE(CanWritePlain("---x", ScalarPlace::kBlockValue, true));
  EXPECT_TRUE(CanWritePlain("---", ScalarPlace::kBlockKey, true));
  EXPECT_FALSE(CanWritePlain("--- x", ScalarPlace::kBlockKey, true));
  EXPECT_TRUE(CanWritePlain("--- x", ScalarPlace::kBlockKey, false));
  EXPECT_FALSE(CanWritePlain("\xEF\xBB\xBFx", ScalarPlace::kBlockValue, true));
  EXPECT_TRUE(CanWritePlain("\xEF\xBB\xBFx", ScalarPlace::kBlockValue, false));
}

// PlainCheck gives CanWritePlain's verdict however the text is cut.
TEST(PlainScalar, PlainCheckInPiecesAgrees) {
  static const char* const kPieces[] = {"a", " ", ":", "#", "-", "x", "\xC2", "\x85", "\xA0",
                                        "\xEF\xBB\xBF", "\xE2\x80\xA8", "yes", "1", ".", "\x01",
                                        "[", "?", "---", "e"};
  std::mt19937 rng(7);
  const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    const int n = pick(8);
    for (int i = 0; i < n; ++i) text += kPieces[pick(static_cast<int>(std::size(kPieces)))];
    const auto place = static_cast<ScalarPlace>(pick(3));
    const bool starts_line = pick(2) == 1;
    PlainCheck check(place, starts_line);
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t size = 1 + static_cast<std::size_t>(pick(4));
      check.Feed(std::string_view(text).substr(at, size));
      at += size;
    }
    EXPECT_EQ(check.Finish(), CanWritePlain(text, place, starts_line))
        << "\"" << text << "\" at " << static_cast<int>(place) << ", " << starts_line;
  }
}

// A byte that keeps text from standing bare counts at every place of texts
// of every length, however the text is read in blocks.
TEST(PlainScalar, NotableBytesCountEverywhere) {
  for (const char* notable : {":", "#", "\x01", "\t", "\x7F", "\xC2\x85", "\xE2\x80\xA8", "\xEF\xBF\xBE"}) {
    for (std::size_t size = 1; size <= 40; ++size) {
      for (std::size_t at = 1; at < size; ++at) {
        std::string text(size, 'w');
        text.replace(at, std::string_view(notable).size(), notable);
        text.resize(size, 'w');
        PlainCheck check(ScalarPlace::kBlockValue, false);
        check.Feed(text);
        EXPECT_EQ(CanWritePlain(text, ScalarPlace::kBlockValue, false), check.Finish())
            << "\"" << text << "\"";
      }
    }
  }
}

// Text too long to hold whole is only matched against the number and date
// patterns by its characters: made only of theirs, it is not written bare.
TEST(PlainScalar, PlainCheckOnLongText) {
  const auto check = [](const std::string& text) {
    PlainCheck check(ScalarPlace::kBlockValue, false);
    check.Feed(text);
    return check.Finish();
  };
  std::string words;
  while (words.size() < 100) words += "word ";
  words += "end";
  EXPECT_TRUE(check(words));
  EXPECT_FALSE(check(words + " #"));
  EXPECT_FALSE(check(std::string(100, '1')));
  EXPECT_FALSE(check(std::string(100, 'a')));  // could be hexadecimal digits
}

}  // namespace
}  // namespace brindlemoor
