#pragma once
// Writes a JsonTree as block-style YAML that YAML 1.1 and YAML 1.2 readers
// both load to the tree's data.

#include <string>
#include <string_view>

#include "engine/exact/json_tree.h"

namespace brindlemoor::exact {

enum class ScalarStyle { kPlain, kDoubleQuoted, kLiteral };

// How a string is written: plain when every reader takes it back as that very
// string, a literal block for multi-line text when that is exact (only where
// `allow_literal`), double quotes otherwise.
ScalarStyle ChooseStringStyle(std::string_view s, bool allow_literal);

// The YAML form of a JSON number's text: integers keep their digits; other
// numbers get a "." and a signed exponent, e.g. "1e10" -> "1.0e+10".
void AppendNumber(std::string_view json_number, std::string* out);

// Appends the whole document: "---", then the root, every line ending CR LF.
void WriteYaml(const JsonTree& tree, std::string* out);

}  // namespace brindlemoor::exact
