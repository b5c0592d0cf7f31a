#include "engine/exact/exact_converter.h"

#include "engine/exact/json_tree.h"
#include "engine/exact/unicode_text.h"
#include "engine/exact/yaml_writer.h"

namespace brindlemoor::exact {
namespace {

// A key as shown in a message: quotation marks, backslashes and control
// characters escaped as in JSON.
std::string ShownKey(std::string_view key) {
  std::string shown = "\"";
  for (const char ch : key) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      shown.push_back('\\');
      shown.push_back(ch);
    } else if (c < 0x20 || c == 0x7F) {
      static constexpr char kHex[] = "0123456789abcdef";
      shown += "\\u00";
      shown.push_back(kHex[c >> 4]);
      shown.push_back(kHex[c & 15]);
    } else {
      shown.push_back(ch);
    }
  }
  shown.push_back('"');
  return shown;
}

}  // namespace

bool ConvertJsonToYaml(std::string_view utf8_json, std::string* yaml,
                       std::vector<std::string>* warnings, ExactError* err) {
  yaml->clear();
  // A byte-order mark is not part of the JSON text (RFC 8259 lets readers
  // ignore it); positions are then counted after it.
  if (utf8_json.substr(0, 3) == "\xEF\xBB\xBF") utf8_json.remove_prefix(3);
  JsonTree tree;
  if (!ParseJsonTree(utf8_json, &tree, err)) return false;
  yaml->reserve(utf8_json.size() + utf8_json.size() / 8 + 64);
  WriteYaml(tree, yaml);
  if (warnings != nullptr) {
    PositionCounter counter(utf8_json);
    for (const RepeatedKey& repeat : tree.repeated) {
      const TextPosition pos = counter.At(repeat.offset);
      warnings->push_back("line " + std::to_string(pos.line) + ", column " +
                          std::to_string(pos.column) + ": repeated key " +
                          ShownKey(tree.Text(tree.nodes[repeat.node])) +
                          ": the last value is kept");
    }
  }
  return true;
}

}  // namespace brindlemoor::exact
