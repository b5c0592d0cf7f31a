#pragma once
// Test support: whether a document read by yaml-cpp holds a JsonValue's data
// under the YAML 1.2 core schema: same key order, same strings, same types
// and number values. yaml-cpp leaves the typing of plain scalars to its
// caller; the schema's patterns are written here independently of the
// converters' own rules.

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "engine/testing/json_documents.h"

namespace brindlemoor::testing_support {

// How numbers must come back: with the JSON text unchanged, or as any text
// of the same value (that has a "." when it is a float).
enum class NumberForm { kSameText, kSameValue };

inline bool CoreResolvesToNonString(const std::string& plain) {
  static const std::regex kCore(
      "null|Null|NULL|~|true|True|TRUE|false|False|FALSE|[-+]?[0-9]+|0o[0-7]+|0x[0-9a-fA-F]+|"
      "[-+]?(\\.[0-9]+|[0-9]+(\\.[0-9]*)?)([eE][-+]?[0-9]+)?|[-+]?\\.(inf|Inf|INF)|"
      "\\.(nan|NaN|NAN)");
  return plain.empty() || std::regex_match(plain, kCore);
}

inline void ExpectYamlString(const YAML::Node& node, const std::string& text,
                             const std::string& where) {
  ASSERT_TRUE(node.IsScalar()) << where;
  EXPECT_EQ(node.Scalar(), text) << where;
  if (node.Tag() == "?") {
    EXPECT_FALSE(CoreResolvesToNonString(text)) << where << ": " << text;
  }
}

inline void ExpectYamlHolds(const YAML::Node& node, const JsonValue& v, NumberForm numbers,
                            const std::string& where) {
  switch (v.type) {
    case JsonValue::kNull:
      EXPECT_TRUE(node.IsNull()) << where;
      break;
    case JsonValue::kBool:
    case JsonValue::kInt:
    case JsonValue::kFloat: {
      ASSERT_TRUE(node.IsScalar()) << where;
      EXPECT_EQ(node.Tag(), "?") << where;
      const std::string& s = node.Scalar();
      EXPECT_TRUE(CoreResolvesToNonString(s)) << where << ": " << s;
      if (v.type == JsonValue::kFloat && numbers == NumberForm::kSameValue) {
        EXPECT_NE(s.find('.'), std::string::npos) << where << ": " << s;
        EXPECT_EQ(std::strtod(s.c_str(), nullptr), std::strtod(v.text.c_str(), nullptr))
            << where << ": " << s << " from " << v.text;
      } else {
        EXPECT_EQ(s, v.text) << where;
      }
      break;
    }
    case JsonValue::kString:
      ExpectYamlString(node, v.text, where);
      break;
    case JsonValue::kObject: {
      ASSERT_TRUE(node.IsMap()) << where;
      ASSERT_EQ(node.size(), v.items.size()) << where;
      std::size_t i = 0;
      for (const auto& member : node) {
        ExpectYamlString(member.first, v.keys[i], where + "/key" + std::to_string(i));
        ExpectYamlHolds(member.second, v.items[i], numbers, where + "/" + std::to_string(i));
        ++i;
      }
      break;
    }
    case JsonValue::kArray:
      ASSERT_TRUE(node.IsSequence()) << where;
      ASSERT_EQ(node.size(), v.items.size()) << where;
      for (std::size_t i = 0; i < v.items.size(); ++i) {
        ExpectYamlHolds(node[i], v.items[i], numbers, where + "[" + std::to_string(i) + "]");
      }
      break;
  }
}

}  // namespace brindlemoor::testing_support
