// Round trip of the line rewriting: random documents in the layouts JSON
// printers write, rewritten line by line and read back with yaml-cpp (a YAML
// 1.2 reader), hold the documents' data: same key order, strings, types and
// number texts. The result stays about the size of the source.

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <random>
#include <string>
#include <string_view>

#include "engine/line_transformer.h"
#include "engine/testing/json_documents.h"
#include "engine/testing/yaml_compare.h"

namespace brindlemoor {
namespace {

using testing_support::ExpectYamlHolds;
using testing_support::JsonGenerator;
using testing_support::JsonLayout;
using testing_support::JsonPrinter;
using testing_support::JsonValue;
using testing_support::LayoutName;
using testing_support::NumberForm;

constexpr JsonLayout kLayouts[] = {
    JsonLayout::kIndent2,  JsonLayout::kIndent4,  JsonLayout::kIndentTab,
    JsonLayout::kAsciiIndent2, JsonLayout::kJava, JsonLayout::kMinified,
    JsonLayout::kOneLine,  JsonLayout::kValueNextLine};

struct Rewritten {
  std::string yaml;
  bool well_formed = true;
};

// Rewrites JSON text as the run does: the header, every line, the end.
Rewritten RewriteText(const std::string& json) {
  LineTransformer transformer;
  TextBuffer out;
  out.Append("---\r\n");
  std::size_t start = 0;
  while (start < json.size()) {
    std::size_t end = json.find('\n', start);
    if (end == std::string::npos) end = json.size();
    std::string_view line(json.data() + start, end - start);
    transformer.ConvertLine(line, out);
    start = end + 1;
  }
  transformer.Finish(out);
  return {std::string(out.view()), !transformer.problem().has_value()};
}

TEST(LineRewritingRoundTrip, DocumentsInEveryLayoutLoadBackUnchanged) {
  for (unsigned seed = 1; seed <= 400; ++seed) {
    JsonGenerator generator(seed);
    const JsonValue value = generator.Make(static_cast<int>(seed % 6));
    std::mt19937 escapes(seed);
    for (const JsonLayout layout : kLayouts) {
      // Every other seed also escapes characters at random.
      const std::string json = JsonPrinter(layout, seed % 2 ? &escapes : nullptr).Print(value);
      const Rewritten result = RewriteText(json);
      const std::string where = std::string("seed ") + std::to_string(seed) + ", " +
                                LayoutName(layout);
      EXPECT_TRUE(result.well_formed) << where;
      EXPECT_LT(result.yaml.size(), 2 * json.size() + 16) << where;
      YAML::Node doc;
      try {
        doc = YAML::Load(result.yaml);
      } catch (const YAML::Exception& e) {
        FAIL() << where << ": " << e.what() << "\n" << json << "\n" << result.yaml;
      }
      ExpectYamlHolds(doc, value, NumberForm::kSameText, where);
      if (::testing::Test::HasFailure()) {
        ADD_FAILURE() << where << "\n" << json << "\n" << result.yaml;
        return;
      }
    }
  }
}

}  // namespace
}  // namespace brindlemoor
