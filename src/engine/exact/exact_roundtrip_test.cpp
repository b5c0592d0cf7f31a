// Round trip: random JSON values, converted, read back with yaml-cpp (a YAML
// 1.2 reader) and compared with the source data: same key order, strings,
// number values and types.

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <random>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "engine/exact/exact_converter.h"
#include "engine/exact/unicode_text.h"

namespace brindlemoor::exact {
namespace {

struct Value {
  enum Type { kNull, kBool, kInt, kFloat, kString, kObject, kArray } type = kNull;
  std::string text;  // bool: "true"/"false"; numbers: JSON text; string: contents
  std::vector<std::string> keys;  // object: the key of each item
  std::vector<Value> items;        // array elements or object values
};

class Generator {
 public:
  explicit Generator(unsigned seed) : rng_(seed) {}

  Value Make(int depth) {
    Value v;
    const int pick = Uniform(0, depth > 0 ? 9 : 6);
    switch (pick) {
      case 0:
        v.type = Value::kNull;
        break;
      case 1:
        v.type = Value::kBool;
        v.text = Uniform(0, 1) ? "true" : "false";
        break;
      case 2:
        v.type = Value::kInt;
        v.text = Integer();
        break;
      case 3:
        v.type = Value::kFloat;
        v.text = Float();
        break;
      case 4:
      case 5:
      case 6:
        v.type = Value::kString;
        v.text = String(40);
        break;
      case 7:
      case 8: {
        v.type = Value::kObject;
        const int n = Uniform(0, 5);
        std::vector<std::string> used;
        for (int i = 0; i < n; ++i) {
          std::string key = Uniform(0, 30) == 0 ? std::string(1100, 'k') + String(3) : String(12);
          bool repeated = false;
          for (const auto& u : used) repeated = repeated || u == key;
          if (repeated) continue;
          used.push_back(key);
          v.keys.push_back(key);
          v.items.push_back(Make(depth - 1));
        }
        break;
      }
      default: {
        v.type = Value::kArray;
        const int n = Uniform(0, 5);
        for (int i = 0; i < n; ++i) v.items.push_back(Make(depth - 1));
      }
    }
    return v;
  }

 private:
  int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

  std::string Digits(int n, bool leading_nonzero) {
    std::string s;
    for (int i = 0; i < n; ++i) {
      s.push_back(static_cast<char>('0' + Uniform(i == 0 && leading_nonzero ? 1 : 0, 9)));
    }
    return s;
  }

  std::string Integer() {
    std::string s = Uniform(0, 2) == 0 ? "-" : "";
    return s + (Uniform(0, 5) == 0 ? "0" : Digits(Uniform(1, 40), true));
  }

  std::string Float() {
    std::string s = Integer();
    const int form = Uniform(0, 2);
    if (form != 1) s += "." + Digits(Uniform(1, 20), false);
    if (form != 0) {
      s += Uniform(0, 1) ? "e" : "E";
      const int sign = Uniform(0, 2);
      s += sign == 0 ? "" : sign == 1 ? "+" : "-";
      s += Digits(Uniform(1, 2), false);
    }
    return s;
  }

  // Pieces chosen to hit every quoting rule, joined at random.
  std::string String(int max_pieces) {
    static const std::vector<std::string> kPieces = {"a",
                                                     "Hello",
                                                     "yes",
                                                     "No",
                                                     "on",
                                                     "OFF",
                                                     "y",
                                                     "null",
                                                     "~",
                                                     "true",
                                                     "1e3",
                                                     "0x1F",
                                                     "012",
                                                     "12:30",
                                                     "2001-12-14",
                                                     "1_000",
                                                     "<<",
                                                     "=",
                                                     ".inf",
                                                     ".NaN",
                                                     "-",
                                                     "- ",
                                                     ": ",
                                                     ":",
                                                     " #",
                                                     "#",
                                                     "?",
                                                     "'",
                                                     "\"",
                                                     "\\",
                                                     "|",
                                                     ">",
                                                     "%",
                                                     "@",
                                                     "`",
                                                     ",",
                                                     "[",
                                                     "]",
                                                     "{",
                                                     "}",
                                                     "&",
                                                     "*",
                                                     "!",
                                                     " ",
                                                     "  ",
                                                     "\t",
                                                     "\n",
                                                     "\n\n",
                                                     "\r",
                                                     "\r\n",
                                                     ".",
                                                     "..",
                                                     "+",
                                                     "0",
                                                     "7",
                                                     "-.5",
                                                     "\xC3\xA9",
                                                     "\xE6\x97\xA5",
                                                     "\xF0\x9F\x98\x80",
                                                     "\xF4\x8F\xBF\xBF",
                                                     "\xC2\xA0",
                                                     "\xEE\x80\x80"};
    std::string s;
    const int n = Uniform(0, max_pieces / 4);
    for (int i = 0; i < n; ++i) {
      const int kind = Uniform(0, 9);
      if (kind == 0) {
        // A character YAML must escape.
        static const char32_t kSpecial[] = {0x00,   0x01,   0x08,   0x0B,  0x0C, 0x1B,
                                            0x1F,   0x7F,   0x80,   0x85,  0x9F, 0x2028,
                                            0x2029, 0xFEFF, 0xFFFE, 0xFFFF};
        AppendUtf8(&s, kSpecial[Uniform(0, std::size(kSpecial) - 1)]);
      } else {
        s += kPieces[Uniform(0, static_cast<int>(kPieces.size()) - 1)];
      }
    }
    return s;
  }

  std::mt19937 rng_;
};

// JSON text for a string, escaping some characters as \uXXXX at random
// (astral ones as surrogate pairs) so that the parser's decoding is tested.
void AppendJsonString(const std::string& s, std::mt19937* rng, std::string* out) {
  out->push_back('"');
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t cp = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
    for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
    const bool escape = cp < 0x20 || (*rng)() % 4 == 0;
    char buf[16];
    if (c == '"' || c == '\\') {
      out->push_back('\\');
      out->push_back(static_cast<char>(c));
    } else if (!escape) {
      out->append(s, i, len);
    } else if (cp >= 0x10000) {
      const char32_t v = cp - 0x10000;
      std::snprintf(buf, sizeof buf, "\\u%04X\\u%04x", unsigned(0xD800 + (v >> 10)),
                    unsigned(0xDC00 + (v & 0x3FF)));
      out->append(buf);
    } else {
      std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(cp));
      out->append(buf);
    }
    i += len;
  }
  out->push_back('"');
}

void AppendJson(const Value& v, std::mt19937* rng, std::string* out) {
  switch (v.type) {
    case Value::kNull:
      *out += "null";
      break;
    case Value::kBool:
    case Value::kInt:
    case Value::kFloat:
      *out += v.text;
      break;
    case Value::kString:
      AppendJsonString(v.text, rng, out);
      break;
    case Value::kObject:
      *out += "{ ";
      for (std::size_t i = 0; i < v.items.size(); ++i) {
        if (i) *out += ",\n";
        AppendJsonString(v.keys[i], rng, out);
        *out += " : ";
        AppendJson(v.items[i], rng, out);
      }
      *out += "}";
      break;
    case Value::kArray:
      *out += "[";
      for (std::size_t i = 0; i < v.items.size(); ++i) {
        if (i) *out += ", ";
        AppendJson(v.items[i], rng, out);
      }
      *out += "]";
      break;
  }
}

// What the YAML 1.2 core schema makes of a plain scalar, written
// independently of the converter's own rules.
bool ResolvesToNonString(const std::string& plain) {
  static const std::regex kCore(
      "null|Null|NULL|~|true|True|TRUE|false|False|FALSE|[-+]?[0-9]+|0o[0-7]+|0x[0-9a-fA-F]+|"
      "[-+]?(\\.[0-9]+|[0-9]+(\\.[0-9]*)?)([eE][-+]?[0-9]+)?|[-+]?\\.(inf|Inf|INF)|"
      "\\.(nan|NaN|NAN)");
  return plain.empty() || std::regex_match(plain, kCore);
}

void ExpectString(const YAML::Node& node, const std::string& text, const std::string& where) {
  ASSERT_TRUE(node.IsScalar()) << where;
  EXPECT_EQ(node.Scalar(), text) << where;
  if (node.Tag() == "?") {
    EXPECT_FALSE(ResolvesToNonString(text)) << where << ": " << text;
  }
}

void ExpectSame(const YAML::Node& node, const Value& v, const std::string& where) {
  switch (v.type) {
    case Value::kNull:
      EXPECT_TRUE(node.IsNull()) << where;
      break;
    case Value::kBool:
    case Value::kInt:
    case Value::kFloat: {
      ASSERT_TRUE(node.IsScalar()) << where;
      EXPECT_EQ(node.Tag(), "?") << where;
      const std::string& s = node.Scalar();
      EXPECT_TRUE(ResolvesToNonString(s)) << where << ": " << s;
      if (v.type == Value::kInt) {
        EXPECT_EQ(s, v.text) << where;
      } else if (v.type == Value::kFloat) {
        EXPECT_NE(s.find('.'), std::string::npos) << where << ": " << s;
        EXPECT_EQ(std::strtod(s.c_str(), nullptr), std::strtod(v.text.c_str(), nullptr))
            << where << ": " << s << " from " << v.text;
      } else {
        EXPECT_EQ(s, v.text) << where;
      }
      break;
    }
    case Value::kString:
      ExpectString(node, v.text, where);
      break;
    case Value::kObject: {
      if (v.items.empty()) {
        EXPECT_TRUE(node.IsMap() && node.size() == 0) << where;
        break;
      }
      ASSERT_TRUE(node.IsMap()) << where;
      ASSERT_EQ(node.size(), v.items.size()) << where;
      std::size_t i = 0;
      for (const auto& member : node) {
        ExpectString(member.first, v.keys[i], where + "/key" + std::to_string(i));
        ExpectSame(member.second, v.items[i], where + "/" + std::to_string(i));
        ++i;
      }
      break;
    }
    case Value::kArray:
      ASSERT_TRUE(node.IsSequence()) << where;
      ASSERT_EQ(node.size(), v.items.size()) << where;
      for (std::size_t i = 0; i < v.items.size(); ++i) {
        ExpectSame(node[i], v.items[i], where + "[" + std::to_string(i) + "]");
      }
      break;
  }
}

TEST(RoundTripTest, GeneratedValuesLoadBackUnchanged) {
  for (unsigned seed = 1; seed <= 1000; ++seed) {
    Generator gen(seed);
    const Value value = gen.Make(static_cast<int>(seed % 7));
    std::mt19937 rng(seed);
    std::string json;
    AppendJson(value, &rng, &json);
    std::string yaml;
    std::vector<std::string> warnings;
    ExactError err;
    ASSERT_TRUE(ConvertJsonToYaml(json, &yaml, &warnings, &err))
        << "seed " << seed << ": line " << err.line << ", column " << err.column << ": "
        << err.reason << "\n"
        << json;
    EXPECT_TRUE(warnings.empty());
    YAML::Node doc;
    try {
      doc = YAML::Load(yaml);
    } catch (const YAML::Exception& e) {
      FAIL() << "seed " << seed << ": " << e.what() << "\n" << json << "\n---\n" << yaml;
    }
    ExpectSame(doc, value, "seed " + std::to_string(seed));
    if (::testing::Test::HasFailure()) {
      ADD_FAILURE() << "seed " << seed << "\n" << json << "\n---\n" << yaml;
      return;
    }
  }
}

TEST(RoundTripTest, NoTabInIndentationAndCrLfEverywhere) {
  Generator gen(4242);
  std::mt19937 rng(4242);
  std::string json = "[";
  for (int i = 0; i < 50; ++i) {
    if (i) json += ",";
    AppendJson(gen.Make(5), &rng, &json);
  }
  json += "]";
  std::string yaml;
  std::vector<std::string> warnings;
  ExactError err;
  ASSERT_TRUE(ConvertJsonToYaml(json, &yaml, &warnings, &err)) << err.reason;
  ASSERT_EQ(yaml.rfind("---\r\n", 0), 0u);
  for (std::size_t start = 0; start < yaml.size();) {
    const std::size_t lf = yaml.find('\n', start);
    ASSERT_NE(lf, std::string::npos) << "last line lacks its end";
    ASSERT_GT(lf, start) << "LF without CR at " << lf;
    EXPECT_EQ(yaml[lf - 1], '\r') << "at " << lf;
    const std::size_t text = yaml.find_first_not_of(' ', start);
    EXPECT_NE(yaml[text], '\t') << "TAB in indentation at " << text;
    start = lf + 1;
  }
}

}  // namespace
}  // namespace brindlemoor::exact
