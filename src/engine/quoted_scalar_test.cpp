/*
 * Checks AppendQuotedContent against a table of JSON string contents, each with its expected YAML
 * content and fault flags. Each case is first run in one call. Then all cases are joined into one
 * text and cut into chunks of 1 to 13 bytes, with each call's unconsumed tail carried in front of
 * the next chunk. The chunked output must equal the output of the whole text in one call.
 */
#include "engine/quoted_scalar.h"

#include <gtest/gtest.h>

#include <string>

namespace brindlemoor {
namespace {

struct QuoteCase {
  std::string json;  // content of a JSON string literal, escapes as written
  std::string yaml;  // content of the YAML double-quoted scalar
  bool bad_escape = false;
  bool raw_control = false;
  bool lone_surrogate = false;
};

const QuoteCase kQuoteCases[] = {
    {"plain", "plain"},
    {"say \\\"hi\\\"", "say \\\"hi\\\""},
    {"C:\\\\dir", "C:\\\\dir"},
    {"a\\/b", "a/b"},
    {"\\b\\f\\n\\r\\t", "\\b\\f\\n\\r\\t"},
    {"caf\\u00e9 \\u00E9", "caf\\u00e9 \\u00E9"},
    {"\\ud83d\\ude00!", "\\U0001F600!"},
    {"\\uD83D\\uDE00", "\\U0001F600"},
    {"\\ud800", "\\\\ud800", false, false, true},
    {"\\udc00\\ud800x", "\\\\udc00\\\\ud800x", false, false, true},
    {"\\ud83d\\u0041", "\\\\ud83d\\u0041", false, false, true},
    {"\\q", "\\\\q", true},
    {"\\u12", "\\\\u12", true},
    {"end\\", "end\\\\", true},
    {"tab\there", "tab\\there", false, true},
    {std::string("nul\0x", 5), "nul\\u0000x", false, true},
    {"del\x7F", "del\\u007F"},
    {"nel\xC2\x85 c1\xC2\x80", "nel\\u0085 c1\\u0080"},
    {"ls\xE2\x80\xA8ps\xE2\x80\xA9", "ls\\Lps\\P"},
    {"bom\xEF\xBB\xBF nc\xEF\xBF\xBE\xEF\xBF\xBF", "bom\\uFEFF nc\\uFFFE\\uFFFF"},
    {"\xE6\x97\xA5 \xC2\xA0 \xE9t\xE9", "\xE6\x97\xA5 \xC2\xA0 \xE9t\xE9"},
};

TEST(QuotedScalar, JsonEscapesInYamlForm) {
  for (const QuoteCase& c : kQuoteCases) {
    TextBuffer out;
    StringContentFaults faults;
    EXPECT_EQ(AppendQuotedContent(c.json, true, out, &faults), c.json.size());
    EXPECT_EQ(out.view(), c.yaml) << c.json;
    EXPECT_EQ(faults.bad_escape, c.bad_escape) << c.json;
    EXPECT_EQ(faults.raw_control, c.raw_control) << c.json;
    EXPECT_EQ(faults.lone_surrogate, c.lone_surrogate) << c.json;
  }
}

// Content cut into chunks anywhere gives the same text, with what a chunk
// leaves unconsumed passed again before the next.
TEST(QuotedScalar, ChunksGiveTheSameText) {
  std::string all;
  for (const QuoteCase& c : kQuoteCases) all += c.json + "|";
  TextBuffer whole;
  AppendQuotedContent(all, true, whole, nullptr);
  for (std::size_t size = 1; size <= 13; ++size) {
    TextBuffer out;
    std::string carried;
    for (std::size_t at = 0; at < all.size(); at += size) {
      carried += all.substr(at, size);
      // The consumed prefix is dropped, and what remains goes in front of the next chunk.
      carried.erase(0, AppendQuotedContent(carried, false, out, nullptr));
      // The longest tail a call holds back is a high-surrogate escape waiting for a partner that
      // may follow, at most 11 bytes.
      EXPECT_LT(carried.size(), 12u);
    }
    AppendQuotedContent(carried, true, out, nullptr);
    EXPECT_EQ(out.view(), whole.view()) << "chunks of " << size;
  }
}

}  // namespace
}  // namespace brindlemoor
