#pragma once
// A parsed JSON text held as a flat array of nodes linked by index, so that
// neither building nor walking it needs recursion, however deep the nesting.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/exact/exact_converter.h"

namespace brindlemoor::exact {

inline constexpr std::uint32_t kNoNode = 0xFFFFFFFFu;

struct JsonNode {
  enum Kind : std::uint8_t { kNull, kFalse, kTrue, kNumber, kString, kObject, kArray, kKey };
  std::uint32_t offset = 0;       // kNumber, kString, kKey: start of the text in the buffer
  std::uint32_t length = 0;       // its length in bytes
  std::uint32_t next = kNoNode;   // next array element or next key of the object
  std::uint32_t child = kNoNode;  // kObject: first key; kArray: first element; kKey: the value
  Kind kind = kNull;
};

// A key that repeats an earlier key of the same object.
struct RepeatedKey {
  std::size_t offset = 0;  // offset of its opening quotation mark in the source text
  std::uint32_t node = 0;  // the kKey node (its text names the key)
};

struct JsonTree {
  // The source text with its strings decoded in place; node texts point into it.
  std::string buffer;
  std::vector<JsonNode> nodes;
  std::uint32_t root = kNoNode;
  std::vector<RepeatedKey> repeated;  // in text order

  std::string_view Text(const JsonNode& node) const {
    return std::string_view(buffer.data() + node.offset, node.length);
  }
};

// Parses a UTF-8 JSON text strictly (RFC 8259). Repeated keys keep the last
// value at the place of the first occurrence; the later occurrences are
// dropped from the object and listed in `repeated`.
bool ParseJsonTree(std::string_view json, JsonTree* tree, ExactError* err);

}  // namespace brindlemoor::exact
