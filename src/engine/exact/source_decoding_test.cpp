/*
 * Runs byte strings through DecodeSourceBytes in two parameterised suites: one expects success and
 * compares the UTF-8 text and the Unicode flag, and the other expects failure and compares the
 * exact error text. Each case carries its own name, which PrintTo and the name generator use in
 * test listings.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "engine/exact/exact_converter.h"

namespace brindlemoor::exact {
namespace {

using namespace std::string_literals;

// One success case: the input bytes, the expected UTF-8 text without any mark, and the expected
// source_is_unicode value.
struct DecodeCase {
  const char* name;
  std::string bytes;
  std::string utf8;
  bool unicode;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, GivesUtf8WithoutMark) {
  const DecodeCase& c = GetParam();
  DecodedSource out;
  std::string err;
  // ASSERT ends the test on failure, so the checks below never compare a result that was not
  // produced; err is printed with the failure.
  ASSERT_TRUE(DecodeSourceBytes(c.bytes, &out, &err)) << err;
  EXPECT_EQ(out.utf8, c.utf8);
  EXPECT_EQ(out.source_is_unicode, c.unicode);
}

// The names become test names, so each must be unique and made only of letters, digits or
// underscores. Cases with a UTF-8 mark or with no mark expect false, and only the UTF-16 and
// UTF-32 marks expect true. The overlong case passes because invalid UTF-8 without a mark falls
// back to Windows-1252.
INSTANTIATE_TEST_SUITE_P(
    Marks, DecodeTest,
    ::testing::Values(
        DecodeCase{"Utf8Mark", "\xEF\xBB\xBF{\"\xC3\xA9\":1}"s, "{\"\xC3\xA9\":1}"s, false},
        DecodeCase{"Utf8MarkOnly", "\xEF\xBB\xBF"s, ""s, false},
        DecodeCase{"Utf16Le", "\xFF\xFE[\x00\xE9\x00]\x00"s, "[\xC3\xA9]"s, true},
        DecodeCase{"Utf16Be", "\xFE\xFF\x00[\x00\xE9\x00]"s, "[\xC3\xA9]"s, true},
        DecodeCase{"Utf16LeSurrogatePair", "\xFF\xFE\x3D\xD8\x00\xDE"s, "\xF0\x9F\x98\x80"s, true},
        DecodeCase{"Utf32Le", "\xFF\xFE\x00\x00\x00\xF6\x01\x00"s, "\xF0\x9F\x98\x80"s, true},
        DecodeCase{"Utf32Be", "\x00\x00\xFE\xFF\x00\x00\x00["s, "["s, true},
        DecodeCase{"NoMarkValidUtf8", "[\"\xE6\x97\xA5\"]"s, "[\"\xE6\x97\xA5\"]"s, false},
        DecodeCase{"NoMarkWindows1252", "[\"\xE9\x80\x81\x9F\"]"s,
                   "[\"\xC3\xA9\xE2\x82\xAC\xC2\x81\xC5\xB8\"]"s, false},
        DecodeCase{"NoMarkOverlongIsWindows1252", "\xC0\xAF"s, "\xC3\x80\xC2\xAF"s, false},
        DecodeCase{"Empty", ""s, ""s, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct DecodeErrorCase {
  const char* name;
  std::string bytes;
  const char* reason;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const DecodeErrorCase& c, std::ostream* os) { *os << c.name; }

class DecodeErrorTest : public ::testing::TestWithParam<DecodeErrorCase> {};

// err must match in full, so these cases fix both the offset and the wording of the suffix.
TEST_P(DecodeErrorTest, NamesTheByteOffset) {
  const DecodeErrorCase& c = GetParam();
  DecodedSource out;
  std::string err;
  EXPECT_FALSE(DecodeSourceBytes(c.bytes, &out, &err));
  EXPECT_EQ(err, c.reason);
}

// Offsets count from the start of the file, mark included: the lone high surrogate sits at 4,
// after the 2-byte mark and one unit, and 00 00 11 00 read little-endian is 0x110000, which is
// above 0x10FFFF.
INSTANTIATE_TEST_SUITE_P(
    Faults, DecodeErrorTest,
    ::testing::Values(
        DecodeErrorCase{"Utf8AfterMark", "\xEF\xBB\xBF[1,\xFF]"s, "invalid UTF-8 at byte offset 6"},
        DecodeErrorCase{"Utf8EncodedSurrogate", "\xEF\xBB\xBF\xED\xA0\x80"s,
                        "invalid UTF-8 at byte offset 3"},
        DecodeErrorCase{"Utf16LoneHigh", "\xFF\xFE[\x00\x00\xD8]\x00"s,
                        "invalid UTF-16 at byte offset 4: unpaired surrogate"},
        DecodeErrorCase{"Utf16LoneLow", "\xFE\xFF\xDC\x00"s,
                        "invalid UTF-16 at byte offset 2: unpaired surrogate"},
        DecodeErrorCase{"Utf16OddLength", "\xFF\xFE[\x00]"s,
                        "invalid UTF-16 at byte offset 4: the file ends inside a character"},
        DecodeErrorCase{"Utf32TooLarge", "\xFF\xFE\x00\x00\x00\x00\x11\x00"s,
                        "invalid UTF-32 at byte offset 4: not a Unicode character"},
        DecodeErrorCase{"Utf32Short", "\x00\x00\xFE\xFF\x00\x00"s,
                        "invalid UTF-32 at byte offset 4: the file ends inside a character"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brindlemoor::exact
