#include "engine/exact/yaml_writer.h"

#include <vector>

#include "engine/exact/yaml_scalar.h"

namespace brindlemoor::exact {
namespace {

bool IsCollection(const JsonNode& node) {
  return node.kind == JsonNode::kObject || node.kind == JsonNode::kArray;
}

class Writer {
 public:
  Writer(const JsonTree& tree, std::string* out) : tree_(tree), out_(out) {}

  void Run() {
    out_->append("---");
    out_->append(kLineEnd);
    const JsonNode& root = tree_.nodes[tree_.root];
    if (!IsCollection(root) || root.child == kNoNode) {
      AppendScalar(root, 2, false);
      return;
    }
    frames_.push_back(Frame{root.child, 0, root.kind == JsonNode::kObject});
    bool on_line = false;  // the next entry goes right after a "- " on the current line
    while (!frames_.empty()) {
      Frame& frame = frames_.back();
      if (frame.next == kNoNode) {
        frames_.pop_back();
        continue;
      }
      const std::uint32_t entry = frame.next;
      const std::size_t indent = frame.indent;
      const bool in_object = frame.is_object;
      frame.next = tree_.nodes[entry].next;
      if (!on_line) out_->append(indent, ' ');
      on_line = false;

      std::uint32_t value = entry;
      bool explicit_key = false;
      if (in_object) {
        const std::size_t key_start = out_->size();
        AppendString(tree_.Text(tree_.nodes[entry]), 0, false);
        if (out_->size() - key_start > kImplicitKeyLimit) {
          out_->insert(key_start, "? ");
          out_->append(kLineEnd);
          out_->append(indent, ' ');
          explicit_key = true;
        }
        out_->push_back(':');
        value = tree_.nodes[entry].child;
      } else {
        out_->push_back('-');
      }

      const JsonNode& node = tree_.nodes[value];
      if (!IsCollection(node) || node.child == kNoNode) {
        out_->push_back(' ');
        AppendScalar(node, indent + 2, true);
      } else if (in_object && !explicit_key) {
        // A collection under a key starts on the next line, two spaces in.
        out_->append(kLineEnd);
        frames_.push_back(Frame{node.child, indent + 2, node.kind == JsonNode::kObject});
      } else {
        // After "- " or an explicit ": " the collection starts on the same line.
        out_->push_back(' ');
        frames_.push_back(Frame{node.child, indent + 2, node.kind == JsonNode::kObject});
        on_line = true;
      }
    }
  }

 private:
  struct Frame {
    std::uint32_t next;  // the next element or key to write
    std::size_t indent;  // column of the entries
    bool is_object;
  };

  // Writes a scalar or empty collection and ends the line; a literal
  // block's lines are indented by `block_indent`.
  void AppendScalar(const JsonNode& node, std::size_t block_indent, bool allow_literal) {
    switch (node.kind) {
      case JsonNode::kNull:
        out_->append("null");
        break;
      case JsonNode::kTrue:
        out_->append("true");
        break;
      case JsonNode::kFalse:
        out_->append("false");
        break;
      case JsonNode::kNumber:
        AppendNumber(tree_.Text(node), out_);
        break;
      case JsonNode::kObject:
        out_->append("{}");
        break;
      case JsonNode::kArray:
        out_->append("[]");
        break;
      case JsonNode::kString:
      case JsonNode::kKey:
        if (AppendString(tree_.Text(node), block_indent, allow_literal)) return;
        break;
    }
    out_->append(kLineEnd);
  }

  // Returns true when it wrote a literal block, which ends its own lines.
  bool AppendString(std::string_view s, std::size_t block_indent, bool allow_literal) {
    switch (ChooseStringStyle(s, allow_literal)) {
      case ScalarStyle::kPlain:
        out_->append(s);
        return false;
      case ScalarStyle::kDoubleQuoted:
        AppendDoubleQuoted(s, out_);
        return false;
      case ScalarStyle::kLiteral:
        AppendLiteral(s, block_indent, out_);
        return true;
    }
    return false;
  }

  const JsonTree& tree_;
  std::string* out_;
  std::vector<Frame> frames_;
};

}  // namespace

void WriteYaml(const JsonTree& tree, std::string* out) { Writer(tree, out).Run(); }

}  // namespace brindlemoor::exact
