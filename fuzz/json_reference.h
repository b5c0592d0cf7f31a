#pragma once
// Fuzzing support: a reference DOM of JSON text built with RapidJSON's
// reader (every number's text kept), and the check that a document read by
// yaml-cpp holds its data. Both fuzz targets compare their YAML with it.

#include <rapidjson/reader.h>
#include <yaml-cpp/yaml.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace fuzz_support {

[[noreturn]] inline void Fail(const char* what, std::string_view detail) {
  std::fprintf(stderr, "%s\n%.*s\n", what, static_cast<int>(detail.size()), detail.data());
  std::abort();
}

// The reference DOM.
struct Ref {
  enum Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = kNull;
  std::string text;  // bool: "true"/"false"; number: its JSON text; string: contents
  std::vector<std::string> keys;
  std::vector<Ref> items;
};

class RefBuilder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, RefBuilder> {
 public:
  Ref root;
  bool surrogate = false;  // a string holds an encoded surrogate

  bool Null() { return Add(Ref::kNull, {}); }
  bool Bool(bool b) { return Add(Ref::kBool, b ? "true" : "false"); }
  bool RawNumber(const char* s, rapidjson::SizeType n, bool) { return Add(Ref::kNumber, {s, n}); }
  bool String(const char* s, rapidjson::SizeType n, bool) {
    Check({s, n});
    return Add(Ref::kString, {s, n});
  }
  bool Key(const char* s, rapidjson::SizeType n, bool) {
    Check({s, n});
    stack_.back()->keys.emplace_back(s, n);
    return true;
  }
  bool StartObject() { return Open(Ref::kObject); }
  bool StartArray() { return Open(Ref::kArray); }
  bool EndObject(rapidjson::SizeType) { stack_.pop_back(); return true; }
  bool EndArray(rapidjson::SizeType) { stack_.pop_back(); return true; }

 private:
  // RapidJSON lets the escape of a lone low surrogate through as an encoded
  // surrogate, which JSON forbids.
  void Check(std::string_view s) {
    for (std::size_t i = 0; i + 1 < s.size(); ++i) {
      if (static_cast<unsigned char>(s[i]) == 0xED && static_cast<unsigned char>(s[i + 1]) >= 0xA0) surrogate = true;
    }
  }
  Ref* Place() {
    if (stack_.empty()) return &root;
    stack_.back()->items.emplace_back();
    return &stack_.back()->items.back();
  }
  bool Add(Ref::Kind kind, std::string_view text) {
    Ref* r = Place();
    r->kind = kind;
    r->text = text;
    return true;
  }
  bool Open(Ref::Kind kind) {
    Ref* r = Place();
    r->kind = kind;
    stack_.push_back(r);
    return true;
  }
  std::vector<Ref*> stack_;
};

// Which readers a plain scalar must read back as a string for, and how
// numbers must come back.
struct Expectations {
  // YAML 1.1 as its specification reads (y, n, ...) rather than as PyYAML
  // reads it.
  bool broad_yaml11 = true;
  // Numbers keep their JSON text (true) or may be written in another form
  // of the same value, with a "." when they are floats (false).
  bool numbers_keep_text = false;
};

// What PyYAML's resolver makes of a plain scalar that is not a string.
inline bool PyYamlResolvesToNonString(const std::string& plain) {
  static const std::regex kPyYaml(
      "yes|Yes|YES|no|No|NO|true|True|TRUE|false|False|FALSE|on|On|ON|off|Off|OFF|"
      "null|Null|NULL|~|<<|=|"
      "[-+]?([0-9][0-9_]*)\\.[0-9_]*([eE][-+][0-9]+)?|\\.[0-9][0-9_]*([eE][-+][0-9]+)?|"
      "[-+]?[0-9][0-9_]*(:[0-5]?[0-9])+\\.[0-9_]*|[-+]?\\.(inf|Inf|INF)|\\.(nan|NaN|NAN)|"
      "[-+]?0b[0-1_]+|[-+]?0[0-7_]+|[-+]?(0|[1-9][0-9_]*)|[-+]?0x[0-9a-fA-F_]+|"
      "[-+]?[1-9][0-9_]*(:[0-5]?[0-9])+|"
      "[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]|"
      "[0-9][0-9][0-9][0-9]-[0-9][0-9]?-[0-9][0-9]?([Tt]|[ \\t]+)[0-9][0-9]?:[0-9][0-9]:[0-9][0-9]"
      "(\\.[0-9]*)?([ \\t]*(Z|[-+][0-9][0-9]?(:[0-9][0-9])?))?");
  return std::regex_match(plain, kPyYaml);
}

inline bool ResolvesToNonString(const std::string& plain, const Expectations& want) {
  static const std::regex kCore(
      "null|Null|NULL|~|true|True|TRUE|false|False|FALSE|[-+]?[0-9]+|0o[0-7]+|0x[0-9a-fA-F]+|"
      "[-+]?(\\.[0-9]+|[0-9]+(\\.[0-9]*)?)([eE][-+]?[0-9]+)?|[-+]?\\.(inf|Inf|INF)|"
      "\\.(nan|NaN|NAN)");
  static const std::regex kYaml11(
      "y|Y|yes|Yes|YES|n|N|no|No|NO|on|On|ON|off|Off|OFF|<<|=|"
      "[-+]?([0-9][0-9_]*)?\\.[0-9_]*([eE][-+][0-9]+)?|[-+]?0b[01_]+|[-+]?0[0-7_]+|"
      "[-+]?(0|[1-9][0-9_]*)|[-+]?0x[0-9a-fA-F_]+|[-+]?[1-9][0-9_]*(:[0-5]?[0-9])+|"
      "[-+]?[0-9][0-9_]*(:[0-5]?[0-9])+\\.[0-9_]*|[0-9][0-9][0-9][0-9]-[0-9][0-9]?-[0-9][0-9]?.*");
  if (plain.empty() || std::regex_match(plain, kCore)) return true;
  return want.broad_yaml11 ? std::regex_match(plain, kYaml11) : PyYamlResolvesToNonString(plain);
}

inline void CheckString(const YAML::Node& node, const std::string& expected, const std::string& yaml,
                        const Expectations& want) {
  if (!node.IsScalar()) Fail("a string did not load as a scalar", yaml);
  if (node.Scalar() != expected) Fail("a string loaded as another string", yaml);
  if (node.Tag() == "?" && ResolvesToNonString(expected, want)) {
    Fail("a plain string resolves to something else", yaml);
  }
}

inline void CheckNumber(const YAML::Node& node, const std::string& json, const std::string& yaml,
                        const Expectations& want) {
  if (!node.IsScalar() || node.Tag() != "?") Fail("a number is not a plain scalar", yaml);
  const std::string& s = node.Scalar();
  if (!ResolvesToNonString(s, Expectations{})) Fail("a number does not read as a number", yaml);
  if (want.numbers_keep_text) {
    if (s != json) Fail("a number lost its text", yaml);
    return;
  }
  if (json.find_first_of(".eE") == std::string::npos) {
    if (s != json) Fail("an integer lost its digits", yaml);
    return;
  }
  if (s.find('.') == std::string::npos) Fail("a float has no point", yaml);
  const double d = std::strtod(s.c_str(), nullptr);
  const double value = std::strtod(json.c_str(), nullptr);
  if (!(d == value && std::signbit(d) == std::signbit(value))) Fail("a number changed its value", yaml);
}

// Compares without recursion, however deep the data.
inline void CheckSame(const YAML::Node& root, const Ref& json, const std::string& yaml,
                      const Expectations& want) {
  std::vector<std::pair<YAML::Node, const Ref*>> work{{root, &json}};
  while (!work.empty()) {
    const YAML::Node node = work.back().first;
    const Ref& v = *work.back().second;
    work.pop_back();
    switch (v.kind) {
      case Ref::kNull:
        if (!node.IsNull()) Fail("null did not load as null", yaml);
        break;
      case Ref::kBool:
        if (!node.IsScalar() || node.Tag() != "?" || node.Scalar() != v.text) {
          Fail("a boolean did not load as one", yaml);
        }
        break;
      case Ref::kNumber:
        CheckNumber(node, v.text, yaml, want);
        break;
      case Ref::kString:
        CheckString(node, v.text, yaml, want);
        break;
      case Ref::kArray:
        if (!node.IsSequence() || node.size() != v.items.size()) Fail("an array did not load as one", yaml);
        for (std::size_t i = 0; i < v.items.size(); ++i) work.emplace_back(node[i], &v.items[i]);
        break;
      case Ref::kObject: {
        // A repeated key keeps its last value at its first place.
        std::vector<std::string> keys;
        std::unordered_map<std::string, const Ref*> values;
        for (std::size_t i = 0; i < v.keys.size(); ++i) {
          if (values.count(v.keys[i]) == 0) keys.push_back(v.keys[i]);
          values[v.keys[i]] = &v.items[i];
        }
        if (!node.IsMap() || node.size() != keys.size()) Fail("an object did not load as one", yaml);
        std::size_t i = 0;
        for (const auto& member : node) {
          CheckString(member.first, keys[i], yaml, want);
          work.emplace_back(member.second, values[keys[i]]);
          ++i;
        }
        break;
      }
    }
  }
}

}  // namespace fuzz_support
