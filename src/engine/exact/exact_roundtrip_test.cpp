// Round trip: random JSON values in the layouts JSON printers write, with
// characters escaped at random, converted, read back with yaml-cpp (a YAML
// 1.2 reader) and compared with the source data: same key order, strings,
// number values and types.

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <random>
#include <string>
#include <vector>

#include "engine/exact/exact_converter.h"
#include "engine/testing/json_documents.h"
#include "engine/testing/yaml_compare.h"

namespace brindlemoor::exact {
namespace {

using testing_support::ExpectYamlHolds;
using testing_support::JsonGenerator;
using testing_support::JsonLayout;
using testing_support::JsonPrinter;
using testing_support::JsonValue;
using testing_support::NumberForm;

// Five layouts, picked by seed % 5; seed 7, for example, gives index 2, kMinified.
constexpr JsonLayout kLayouts[] = {JsonLayout::kIndent2, JsonLayout::kJava, JsonLayout::kMinified,
                                   JsonLayout::kOneLine, JsonLayout::kValueNextLine};

TEST(RoundTripTest, GeneratedValuesLoadBackUnchanged) {
  for (unsigned seed = 1; seed <= 1000; ++seed) {
    JsonGenerator gen(seed);
    // The argument cycles from 0 to 6 with the seed; seed 9, for example, passes 2.
    const JsonValue value = gen.Make(static_cast<int>(seed % 7));
    // Seeding the printer's generator with the same seed makes each failing seed reproduce the
    // exact text, escapes included.
    std::mt19937 rng(seed);
    const std::string json = JsonPrinter(kLayouts[seed % std::size(kLayouts)], &rng).Print(value);
    std::string yaml;
    std::vector<std::string> warnings;
    ExactError err;
    ASSERT_TRUE(ConvertJsonToYaml(json, &yaml, &warnings, &err))
        << "seed " << seed << ": line " << err.line << ", column " << err.column << ": "
        << err.reason << "\n"
        << json;
    // For these generated inputs, any warning counts as a failure.
    EXPECT_TRUE(warnings.empty());
    YAML::Node doc;
    // YAML::Load throws on text it cannot read; catching it reports the seed and both texts
    // instead of ending the whole test.
    try {
      doc = YAML::Load(yaml);
    } catch (const YAML::Exception& e) {
      FAIL() << "seed " << seed << ": " << e.what() << "\n" << json << "\n---\n" << yaml;
    }
    ExpectYamlHolds(doc, value, NumberForm::kSameValue, "seed " + std::to_string(seed));
    // HasFailure sees every failure so far, so the loop stops at the first bad seed and prints its
    // texts once rather than flooding the log.
    if (::testing::Test::HasFailure()) {
      ADD_FAILURE() << "seed " << seed << "\n" << json << "\n---\n" << yaml;
      return;
    }
  }
}

TEST(RoundTripTest, NoTabInIndentationAndCrLfEverywhere) {
  JsonGenerator gen(4242);
  std::mt19937 rng(4242);
  JsonValue list;
  list.type = JsonValue::kArray;
  for (int i = 0; i < 50; ++i) list.items.push_back(gen.Make(5));
  const std::string json = JsonPrinter(JsonLayout::kIndent2, &rng).Print(list);
  std::string yaml;
  std::vector<std::string> warnings;
  ExactError err;
  ASSERT_TRUE(ConvertJsonToYaml(json, &yaml, &warnings, &err)) << err.reason;
  // rfind starting at position 0 only matches a prefix, so this checks that the output opens with
  // a CRLF-ended marker line.
  ASSERT_EQ(yaml.rfind("---\r\n", 0), 0u);
  for (std::size_t start = 0; start < yaml.size();) {
    const std::size_t lf = yaml.find('\n', start);
    ASSERT_NE(lf, std::string::npos) << "last line lacks its end";
    // lf > start guarantees that lf - 1 lies inside the current line; a bare LF at the line's
    // start, or at offset 0, fails here.
    ASSERT_GT(lf, start) << "LF without CR at " << lf;
    EXPECT_EQ(yaml[lf - 1], '\r') << "at " << lf;
    // A '\n' always lies ahead, so this never returns npos; on a blank line it stops at the '\r'.
    const std::size_t text = yaml.find_first_not_of(' ', start);
    EXPECT_NE(yaml[text], '\t') << "TAB in indentation at " << text;
    start = lf + 1;
  }
}

}  // namespace
}  // namespace brindlemoor::exact
