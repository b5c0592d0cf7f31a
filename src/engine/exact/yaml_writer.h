#pragma once
// Writes a JsonTree as block-style YAML that YAML 1.1 and YAML 1.2 readers
// both load to the tree's data.

#include <string>
#include <string_view>

#include "engine/exact/json_tree.h"

namespace brindlemoor::exact {

// Appends the whole document: "---", then the root, every line ending CR LF.
void WriteYaml(const JsonTree& tree, std::string* out);

}  // namespace brindlemoor::exact
