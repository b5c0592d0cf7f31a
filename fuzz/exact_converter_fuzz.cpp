// Differential fuzzing of the exact conversion. Any bytes either are refused,
// and a reference parser refuses the same text too, or give YAML that a
// YAML reader (yaml-cpp) loads to the same data as the reference parser's
// DOM of the same text (RapidJSON's reader on the whole decoded text in
// memory, apart from the conversion's streaming, building a plain tree that
// keeps every number's text). Also checked: the YAML's line ends, no TAB
// in indentation, and that plain scalars read back as what they stand for.

#include <rapidjson/memorystream.h>
#include <rapidjson/encodedstream.h>
#include <rapidjson/reader.h>
#include <yaml-cpp/depthguard.h>
#include <yaml-cpp/yaml.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/exact/byte_source.h"
#include "engine/exact/exact_converter.h"
#include "engine/exact/source_decoder.h"

namespace {

using namespace brindlemoor::exact;

[[noreturn]] void Fail(const char* what, std::string_view detail) {
  std::fprintf(stderr, "%s\n%.*s\n", what, static_cast<int>(detail.size()), detail.data());
  std::abort();
}

// The text the conversion read: the source decoded as the conversion
// decoded it. False when decoding fails.
bool Decode(std::string_view bytes, bool windows1252, std::string* text) {
  StringByteSource source(bytes);
  std::size_t mark = 0;
  SourceEncoding encoding = DetectEncoding(bytes.substr(0, 4), &mark);
  if (windows1252) encoding = SourceEncoding::kWindows1252;
  SourceDecoder decoder(source, encoding, mark);
  DecodedCursor c = decoder.Start();
  do {
    text->append(c.cur, c.end);
  } while (decoder.Refill(c));
  return decoder.fault() == SourceDecoder::Fault::kNone;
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

// What YAML 1.2's core schema or YAML 1.1 makes of a plain scalar that is
// not a string.
bool ResolvesToNonString(const std::string& plain) {
  static const std::regex kCore(
      "null|Null|NULL|~|true|True|TRUE|false|False|FALSE|[-+]?[0-9]+|0o[0-7]+|0x[0-9a-fA-F]+|"
      "[-+]?(\\.[0-9]+|[0-9]+(\\.[0-9]*)?)([eE][-+]?[0-9]+)?|[-+]?\\.(inf|Inf|INF)|"
      "\\.(nan|NaN|NAN)");
  static const std::regex kYaml11(
      "y|Y|yes|Yes|YES|n|N|no|No|NO|on|On|ON|off|Off|OFF|<<|=|"
      "[-+]?[0-9_]*\\.[0-9_]*([eE][-+][0-9]+)?|[-+]?0b[01_]+|[-+]?0[0-7_]+|"
      "[-+]?(0|[1-9][0-9_]*)|[-+]?0x[0-9a-fA-F_]+|[-+]?[1-9][0-9_]*(:[0-5]?[0-9])+|"
      "[-+]?[0-9][0-9_]*(:[0-5]?[0-9])+\\.[0-9_]*|[0-9][0-9][0-9][0-9]-[0-9][0-9]?-[0-9][0-9]?.*");
  return plain.empty() || std::regex_match(plain, kCore) || std::regex_match(plain, kYaml11);
}

void CheckString(const YAML::Node& node, const std::string& expected, const std::string& yaml) {
  if (!node.IsScalar()) Fail("a string did not load as a scalar", yaml);
  if (node.Scalar() != expected) Fail("a string loaded as another string", yaml);
  if (node.Tag() == "?" && ResolvesToNonString(expected)) Fail("a plain string resolves to something else", yaml);
}

void CheckNumber(const YAML::Node& node, const std::string& json, const std::string& yaml) {
  if (!node.IsScalar() || node.Tag() != "?") Fail("a number is not a plain scalar", yaml);
  const std::string& s = node.Scalar();
  if (!ResolvesToNonString(s)) Fail("a number does not read as a number", yaml);
  if (json.find_first_of(".eE") == std::string::npos) {
    if (s != json) Fail("an integer lost its digits", yaml);
    return;
  }
  if (s.find('.') == std::string::npos) Fail("a float has no point", yaml);
  const double d = std::strtod(s.c_str(), nullptr);
  const double want = std::strtod(json.c_str(), nullptr);
  if (!(d == want && std::signbit(d) == std::signbit(want))) Fail("a number changed its value", yaml);
}

// Compares without recursion, however deep the data.
void CheckSame(const YAML::Node& root, const Ref& json, const std::string& yaml) {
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
        CheckNumber(node, v.text, yaml);
        break;
      case Ref::kString:
        CheckString(node, v.text, yaml);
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
          CheckString(member.first, keys[i], yaml);
          work.emplace_back(member.second, values[keys[i]]);
          ++i;
        }
        break;
      }
    }
  }
}

void CheckLayout(const std::string& yaml) {
  if (yaml.rfind("---\r\n", 0) != 0) Fail("no document start", yaml);
  for (std::size_t start = 0; start < yaml.size();) {
    const std::size_t lf = yaml.find('\n', start);
    if (lf == std::string::npos || lf == start || yaml[lf - 1] != '\r') Fail("a line without CR LF", yaml);
    const std::size_t text = yaml.find_first_not_of(' ', start);
    if (yaml[text] == '\t') Fail("TAB in indentation", yaml);
    start = lf + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string yaml;
  ExactReport report;
  const bool converted = ConvertJsonToYaml(bytes, &yaml, &report);

  std::string text;
  if (!Decode(bytes, !report.encoding_note.empty(), &text)) {
    // An encoding fault after a byte-order mark: refused with its reason.
    if (converted || report.error.reason.rfind("invalid UTF-", 0) != 0) {
      Fail("an encoding fault was not refused as one", report.error.reason);
    }
    return 0;
  }
  RefBuilder dom;
  rapidjson::MemoryStream memory(text.data(), text.size());
  rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> in(memory);
  rapidjson::Reader reader;
  constexpr unsigned kFlags = rapidjson::kParseNumbersAsStringsFlag | rapidjson::kParseIterativeFlag;
  const rapidjson::ParseResult parsed = reader.Parse<kFlags>(in, dom);
  const bool number_too_big = !parsed && parsed.Code() == rapidjson::kParseErrorNumberTooBig;
  // The reference's own faults: it takes a NUL for the end of the text and
  // lets lone low surrogates through.
  const bool reference_accepts = parsed && text.find('\0') == std::string::npos && !dom.surrogate;

  if (!converted) {
    if (report.outcome != ExactReport::Outcome::kRefused) Fail("failed without refusing", report.reason);
    if (report.error.line == 0 || report.error.column == 0) Fail("a refusal without a place", text);
    if (reference_accepts) Fail("refused what the reference accepts", text);
    return 0;
  }
  CheckLayout(yaml);
  if (!reference_accepts && !number_too_big) Fail("accepted what the reference refuses", text);
  YAML::Node loaded;
  try {
    loaded = YAML::Load(yaml);
  } catch (const YAML::DeepRecursion&) {
    return 0;  // deeper than the YAML reader goes
  } catch (const YAML::Exception& e) {
    Fail(e.what(), yaml);
  }
  // Numbers beyond a double's range: the reference cannot parse them.
  if (!number_too_big) CheckSame(loaded, dom.root, yaml);
  return 0;
}
