#pragma once
// An object with a repeated key, held whole until it closes: its later
// occurrences of a key give their value to the first occurrence's place, and
// only then is the object written. Everything else streams; only such an
// object (with all it contains) is kept in memory.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/exact/json_events.h"

namespace brindlemoor::exact {

class HeldObject {
 public:
  // Starts holding an object (its StartObject event).
  void Begin();
  // Events inside it. End returns true when the held object itself closed.
  void Null() { AddValue(Node::kNull, {}); }
  void Bool(bool value) { AddValue(value ? Node::kTrue : Node::kFalse, {}); }
  void Number(std::string_view text) { AddValue(Node::kNumber, text); }
  void String(std::string_view text) { AddValue(Node::kString, text); }
  void Key(std::string_view text);
  void StartObject() { Open(Node::kObject); }
  void StartArray() { Open(Node::kArray); }
  bool End();
  // Passes the held object on, repeated keys merged, and forgets it.
  void WriteTo(JsonEvents& writer);

 private:
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
  struct Node {
    enum Kind : std::uint8_t { kNull, kFalse, kTrue, kNumber, kString, kObject, kArray, kKey };
    Kind kind;
    std::size_t text = 0;    // offset in text_
    std::size_t length = 0;  // bytes of text
    std::uint32_t next = kNone;
    std::uint32_t child = kNone;  // object: first key; array: first element; key: its value
  };
  struct Frame {
    std::uint32_t node;
    std::uint32_t last;
  };

  std::uint32_t NewNode(Node::Kind kind, std::string_view text);
  void AddValue(Node::Kind kind, std::string_view text);
  void Open(Node::Kind kind);
  void MergeRepeatedKeys(std::uint32_t object);
  std::string_view Text(const Node& n) const { return std::string_view(text_).substr(n.text, n.length); }

  std::string text_;
  std::vector<Node> nodes_;
  std::vector<Frame> frames_;
  std::vector<std::uint32_t> keys_;
  std::vector<char> removed_;
};

}  // namespace brindlemoor::exact
