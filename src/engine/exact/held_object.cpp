/*
 * Buffers one JSON object's events as a flat node tree so repeated keys can be merged before
 * anything is written. Begin opens the root object as node 0. Each event appends a node to nodes_,
 * keeps its text as an offset into text_, and links it to the open container that frames_ tracks.
 * End merges the keys of each object as it closes, innermost first, and returns true once the root
 * closes. WriteTo then replays the tree to a writer without recursion and clears the nodes; calls
 * must run Begin, events, End until true, then WriteTo.
 */
#include "engine/exact/held_object.h"

#include <unordered_map>

namespace brindlemoor::exact {

// Open runs with frames_ empty, so the root becomes node 0, where WriteTo starts.
void HeldObject::Begin() {
  text_.clear();
  nodes_.clear();
  frames_.clear();
  Open(Node::kObject);
}

// Text is stored as an offset and not as a view, because appending to text_ can reallocate it.
std::uint32_t HeldObject::NewNode(Node::Kind kind, std::string_view text) {
  Node node;
  node.kind = kind;
  node.text = text_.size();
  node.length = text.size();
  text_.append(text);
  nodes_.push_back(node);
  return static_cast<std::uint32_t>(nodes_.size() - 1);
}

void HeldObject::AddValue(Node::Kind kind, std::string_view text) {
  const std::uint32_t index = NewNode(kind, text);
  if (frames_.empty()) return;  // the held object itself
  Frame& frame = frames_.back();
  Node& parent = nodes_[frame.node];
  // Inside an object, frame.last is the key that Key just linked, so a value must always follow a
  // Key call.
  if (parent.kind == Node::kArray) {
    if (frame.last == kNone) {
      parent.child = index;
    } else {
      nodes_[frame.last].next = index;
    }
    frame.last = index;
  } else {
    nodes_[frame.last].child = index;  // the value of the pending key
  }
}

void HeldObject::Open(Node::Kind kind) {
  AddValue(kind, {});
  frames_.push_back(Frame{static_cast<std::uint32_t>(nodes_.size() - 1), kNone});
}

void HeldObject::Key(std::string_view text) {
  const std::uint32_t index = NewNode(Node::kKey, text);
  Frame& frame = frames_.back();
  if (frame.last == kNone) {
    nodes_[frame.node].child = index;
  } else {
    nodes_[frame.last].next = index;
  }
  frame.last = index;
}

// Returns true only when the popped frame was the root's.
bool HeldObject::End() {
  const std::uint32_t node = frames_.back().node;
  if (nodes_[node].kind == Node::kObject) MergeRepeatedKeys(node);
  frames_.pop_back();
  return frames_.empty();
}

// Keeps the first occurrence of each key with the value of its last
// occurrence and unlinks the others.
void HeldObject::MergeRepeatedKeys(std::uint32_t object) {
  keys_.clear();
  for (std::uint32_t k = nodes_[object].child; k != kNone; k = nodes_[k].next) keys_.push_back(k);
  if (keys_.size() < 2) return;
  removed_.assign(keys_.size(), 0);
  bool any = false;
  std::unordered_map<std::string_view, std::size_t> first;
  first.reserve(keys_.size());
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    // Views into text_ stay valid here because nothing is appended. For keys a, b, a, the third
    // entry's value moves to the first a and the third entry is marked removed.
    const auto [at, inserted] = first.emplace(Text(nodes_[keys_[i]]), i);
    if (!inserted) {
      nodes_[keys_[at->second]].child = nodes_[keys_[i]].child;
      removed_[i] = 1;
      any = true;
    }
  }
  if (!any) return;
  std::uint32_t last = kNone;
  // Relinks the surviving keys in first-occurrence order; a, b, a becomes a then b.
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    if (removed_[i]) continue;
    if (last == kNone) {
      nodes_[object].child = keys_[i];
    } else {
      nodes_[last].next = keys_[i];
    }
    last = keys_[i];
  }
  // The first key is never removed, so last is a real node here.
  nodes_[last].next = kNone;
}

void HeldObject::WriteTo(JsonEvents& writer) {
  // Walks the nodes without recursion: each frame is the next entry to write
  // in an open collection.
  struct Walk {
    std::uint32_t next;
    bool is_object;
  };
  std::vector<Walk> walk;
  writer.StartObject();
  walk.push_back(Walk{nodes_[0].child, true});
  while (!walk.empty()) {
    Walk& w = walk.back();
    if (w.next == kNone) {
      if (w.is_object) {
        writer.EndObject();
      } else {
        writer.EndArray();
      }
      walk.pop_back();
      continue;
    }
    const std::uint32_t entry = w.next;
    // The cursor moves on before the switch; a push_back there may reallocate walk, and w is not
    // used after it.
    w.next = nodes_[entry].next;
    std::uint32_t value = entry;
    if (w.is_object) {
      writer.Key(Text(nodes_[entry]));
      value = nodes_[entry].child;
    }
    const Node& n = nodes_[value];
    switch (n.kind) {
      case Node::kNull:
        writer.Null();
        break;
      case Node::kFalse:
      case Node::kTrue:
        writer.Bool(n.kind == Node::kTrue);
        break;
      case Node::kNumber:
        writer.Number(Text(n));
        break;
      case Node::kString:
        writer.String(Text(n));
        break;
      case Node::kObject:
        writer.StartObject();
        walk.push_back(Walk{n.child, true});
        break;
      case Node::kArray:
        writer.StartArray();
        walk.push_back(Walk{n.child, false});
        break;
      case Node::kKey:  // never a value: a key's value is its child
        break;
    }
  }
  text_.clear();
  nodes_.clear();
}

}  // namespace brindlemoor::exact
