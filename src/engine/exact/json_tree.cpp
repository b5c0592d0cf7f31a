// Strict JSON parsing with RapidJSON's iterative reader into a JsonTree.
//
// The reader runs in place on a private copy of the text (strings are
// decoded where they stand), hands numbers over as their original text, and
// keeps its own state on the heap, so deep nesting costs no call stack.

// Vector instructions for scanning strings, where the processor has them.
#if defined(__SSE2__) && !defined(RAPIDJSON_SSE2)
#define RAPIDJSON_SSE2
#endif
#include "engine/exact/json_tree.h"

#include <rapidjson/reader.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "engine/exact/unicode_text.h"

namespace brindlemoor::exact {
namespace {

constexpr unsigned kParseFlags = rapidjson::kParseInsituFlag | rapidjson::kParseIterativeFlag |
                                 rapidjson::kParseNumbersAsStringsFlag;

// Objects with more members than this look for repeated keys by sorting.
constexpr std::size_t kPairwiseKeyLimit = 16;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ReadHex4(std::string_view text, std::size_t at, unsigned* value) {
  if (at + 4 > text.size()) return false;
  unsigned v = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    const int h = HexValue(text[at + k]);
    if (h < 0) return false;
    v = v * 16 + static_cast<unsigned>(h);
  }
  *value = v;
  return true;
}

// Finds the \u escape of a low surrogate that no high surrogate precedes, in
// the string whose contents start at `start` in the original text.
std::size_t FindLoneLowSurrogate(std::string_view text, std::size_t start) {
  std::size_t i = start;
  while (i < text.size() && text[i] != '"') {
    if (text[i] != '\\') {
      ++i;
      continue;
    }
    unsigned v = 0;
    if (i + 1 < text.size() && text[i + 1] == 'u' && ReadHex4(text, i + 2, &v)) {
      if (v >= 0xDC00 && v <= 0xDFFF) return i;
      // A high surrogate is always followed by its low half here: the
      // reader has already refused any other case.
      i += (v >= 0xD800 && v <= 0xDBFF) ? 12 : 6;
    } else {
      i += 2;
    }
  }
  return start;
}

// Whether decoded string contents hold an encoded surrogate (ED A0..BF):
// the reader lets a lone low-surrogate escape through that way.
bool HoldsSurrogate(const char* s, std::size_t len) {
  const void* p = s;
  std::size_t left = len;
  while (left > 1 && (p = std::memchr(p, 0xED, left - 1)) != nullptr) {
    const auto* b = static_cast<const unsigned char*>(p);
    if (b[1] >= 0xA0) return true;
    left = len - static_cast<std::size_t>(reinterpret_cast<const char*>(b) + 1 - s);
    p = b + 1;
  }
  return false;
}

bool IsNumberChar(char c) {
  return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether `t` is a number by RFC 8259: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][-+]?[0-9]+)?
bool IsJsonNumber(std::string_view t) {
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t from = i;
    while (i < t.size() && IsDigit(t[i])) ++i;
    return i > from;
  };
  if (i < t.size() && t[i] == '-') ++i;
  if (i < t.size() && t[i] == '0') {
    ++i;
  } else if (!digits()) {
    return false;
  }
  if (i < t.size() && t[i] == '.') {
    ++i;
    if (!digits()) return false;
  }
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (!digits()) return false;
  }
  return i == t.size();
}

struct Span {
  std::size_t offset;
  std::size_t length;
};

// The reader refuses numbers beyond the range of a double (1e400, or more
// than 308 integer digits) although JSON allows them. For a second attempt,
// every number outside strings is replaced by a "0" padded with spaces to
// the same length; the returned spans let the original texts be restored.
std::vector<Span> ReplaceNumbers(std::string* buffer, std::size_t size) {
  std::vector<Span> replaced;
  char* b = buffer->data();
  for (std::size_t i = 0; i < size;) {
    const char c = b[i];
    if (c == '"') {
      for (++i; i < size && b[i] != '"'; ++i) {
        if (b[i] == '\\') ++i;
      }
      ++i;
    } else if (c == '-' || IsDigit(c)) {
      std::size_t end = i;
      while (end < size && IsNumberChar(b[end])) ++end;
      if (IsJsonNumber(std::string_view(b + i, end - i))) {
        replaced.push_back(Span{i, end - i});
        b[i] = '0';
        std::memset(b + i + 1, ' ', end - i - 1);
      }
      i = end;
    } else {
      ++i;
    }
  }
  return replaced;
}

// Whether the text may hold a \u escape of a low surrogate (an escaped
// backslash before "uDC00" also counts: the check is only a quick filter).
bool MayHoldLowSurrogateEscape(std::string_view text) {
  for (std::size_t i = text.find('\\'); i != std::string_view::npos; i = text.find('\\', i + 1)) {
    if (i + 3 < text.size() && text[i + 1] == 'u' && (text[i + 2] == 'd' || text[i + 2] == 'D')) {
      const char c = text[i + 3];
      if ((c >= 'c' && c <= 'f') || (c >= 'C' && c <= 'F')) return true;
    }
  }
  return false;
}

class TreeBuilder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, TreeBuilder> {
 public:
  TreeBuilder(JsonTree* tree, std::string_view source, rapidjson::InsituStringStream* stream,
              bool numbers_replaced)
      : tree_(tree),
        source_(source),
        stream_(stream),
        base_(tree->buffer.data()),
        numbers_replaced_(numbers_replaced),
        check_surrogates_(MayHoldLowSurrogateEscape(source)) {}

  // Set when the builder itself stopped the reader.
  bool stopped() const { return stopped_; }
  std::size_t stop_offset() const { return stop_offset_; }
  const std::string& stop_reason() const { return stop_reason_; }

  bool Null() { return AddValue(JsonNode::kNull, nullptr, 0); }
  bool Bool(bool b) { return AddValue(b ? JsonNode::kTrue : JsonNode::kFalse, nullptr, 0); }
  bool RawNumber(const char* s, rapidjson::SizeType len, bool) {
    if (numbers_replaced_) {
      // The reader saw a stand-in "0"; the node takes the original's length.
      std::size_t end = static_cast<std::size_t>(s - base_);
      while (end < source_.size() && IsNumberChar(source_[end])) ++end;
      len = static_cast<rapidjson::SizeType>(end - static_cast<std::size_t>(s - base_));
    }
    return AddValue(JsonNode::kNumber, s, len);
  }
  bool String(const char* s, rapidjson::SizeType len, bool) {
    return CheckSurrogates(s, len) && AddValue(JsonNode::kString, s, len);
  }
  bool StartObject() { return Open(JsonNode::kObject); }
  bool StartArray() { return Open(JsonNode::kArray); }
  bool EndArray(rapidjson::SizeType) {
    frames_.pop_back();
    return true;
  }

  bool Key(const char* s, rapidjson::SizeType len, bool) {
    if (!CheckSurrogates(s, len)) return false;
    const std::uint32_t index = NewNode(JsonNode::kKey, s, len);
    Frame& frame = frames_.back();
    if (frame.last == kNoNode) {
      tree_->nodes[frame.node].child = index;
    } else {
      tree_->nodes[frame.last].next = index;
    }
    frame.last = index;
    return true;
  }

  bool EndObject(rapidjson::SizeType members) {
    if (members > 1) MergeRepeatedKeys(frames_.back().node);
    frames_.pop_back();
    return true;
  }

 private:
  struct Frame {
    std::uint32_t node;  // the object or array
    std::uint32_t last;  // its last element or key so far
  };

  std::uint32_t NewNode(JsonNode::Kind kind, const char* s, std::size_t len) {
    JsonNode node;
    node.kind = kind;
    if (s != nullptr) {
      node.offset = static_cast<std::uint32_t>(s - base_);
      node.length = static_cast<std::uint32_t>(len);
    }
    tree_->nodes.push_back(node);
    return static_cast<std::uint32_t>(tree_->nodes.size() - 1);
  }

  bool AddValue(JsonNode::Kind kind, const char* s, std::size_t len) {
    const std::uint32_t index = NewNode(kind, s, len);
    if (frames_.empty()) {
      tree_->root = index;
      return true;
    }
    Frame& frame = frames_.back();
    JsonNode& parent = tree_->nodes[frame.node];
    if (parent.kind == JsonNode::kArray) {
      if (frame.last == kNoNode) {
        parent.child = index;
      } else {
        tree_->nodes[frame.last].next = index;
      }
      frame.last = index;
    } else {
      tree_->nodes[frame.last].child = index;  // the value of the pending key
    }
    return true;
  }

  bool Open(JsonNode::Kind kind) {
    if (frames_.size() >= kMaxNestingDepth) {
      // The reader reports a container before it takes its bracket.
      return Stop(stream_->Tell(),
                  "nesting is deeper than " + std::to_string(kMaxNestingDepth) + " levels");
    }
    AddValue(kind, nullptr, 0);
    frames_.push_back(Frame{static_cast<std::uint32_t>(tree_->nodes.size() - 1), kNoNode});
    return true;
  }

  bool CheckSurrogates(const char* s, std::size_t len) {
    if (!check_surrogates_ || !HoldsSurrogate(s, len)) return true;
    return Stop(FindLoneLowSurrogate(source_, static_cast<std::size_t>(s - base_)),
                "lone surrogate in \\u escape");
  }

  bool Stop(std::size_t offset, std::string reason) {
    stopped_ = true;
    stop_offset_ = offset;
    stop_reason_ = std::move(reason);
    return false;
  }

  bool SameText(std::uint32_t a, std::uint32_t b) const {
    const JsonNode& x = tree_->nodes[a];
    const JsonNode& y = tree_->nodes[b];
    return x.length == y.length && std::memcmp(base_ + x.offset, base_ + y.offset, x.length) == 0;
  }

  // Keeps the first occurrence of each key with the value of its last
  // occurrence and unlinks the others.
  void MergeRepeatedKeys(std::uint32_t object) {
    keys_.clear();
    for (std::uint32_t k = tree_->nodes[object].child; k != kNoNode; k = tree_->nodes[k].next) {
      keys_.push_back(k);
    }
    removed_.assign(keys_.size(), 0);
    bool any = false;
    const auto merge = [&](std::size_t first, std::size_t later) {
      tree_->nodes[keys_[first]].child = tree_->nodes[keys_[later]].child;
      removed_[later] = 1;
      tree_->repeated.push_back(RepeatedKey{tree_->nodes[keys_[later]].offset - 1, keys_[later]});
      any = true;
    };
    if (keys_.size() <= kPairwiseKeyLimit) {
      for (std::size_t j = 1; j < keys_.size(); ++j) {
        for (std::size_t i = 0; i < j; ++i) {
          if (!removed_[i] && SameText(keys_[i], keys_[j])) {
            merge(i, j);
            break;
          }
        }
      }
    } else {
      order_.resize(keys_.size());
      for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = i;
      const auto text = [&](std::size_t i) { return tree_->Text(tree_->nodes[keys_[i]]); };
      std::sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) {
        const int c = text(a).compare(text(b));
        return c < 0 || (c == 0 && a < b);
      });
      for (std::size_t r = 0; r < order_.size();) {
        std::size_t end = r + 1;
        while (end < order_.size() && text(order_[end]) == text(order_[r])) {
          merge(order_[r], order_[end]);
          ++end;
        }
        r = end;
      }
    }
    if (!any) return;
    std::uint32_t last = kNoNode;
    for (std::size_t i = 0; i < keys_.size(); ++i) {
      if (removed_[i]) continue;
      if (last == kNoNode) {
        tree_->nodes[object].child = keys_[i];
      } else {
        tree_->nodes[last].next = keys_[i];
      }
      last = keys_[i];
    }
    tree_->nodes[last].next = kNoNode;
  }

  JsonTree* tree_;
  std::string_view source_;
  rapidjson::InsituStringStream* stream_;
  const char* base_;
  bool numbers_replaced_;
  bool check_surrogates_;
  std::vector<Frame> frames_;
  std::vector<std::uint32_t> keys_;
  std::vector<char> removed_;
  std::vector<std::size_t> order_;
  bool stopped_ = false;
  std::size_t stop_offset_ = 0;
  std::string stop_reason_;
};

char PreviousSignificant(std::string_view text, std::size_t offset) {
  while (offset > 0) {
    const char c = text[--offset];
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return c;
  }
  return '\0';
}

// A short reason for a reader error, sharpened by a look at the text.
std::string ReasonFor(rapidjson::ParseErrorCode code, std::string_view text, std::size_t offset) {
  using namespace rapidjson;
  if (code == kParseErrorDocumentEmpty) return "the text holds no JSON value";
  const char at = offset < text.size() ? text[offset] : '\0';
  if (offset < text.size() && at == '\0') return "NUL character in the text";
  if (offset >= text.size()) {
    return code == kParseErrorStringMissQuotationMark ? "the text ends inside a string"
                                                      : "unexpected end of the text";
  }
  if (at >= '0' && at <= '9' && offset > 0 && text[offset - 1] == '0' &&
      (offset == 1 || std::strchr("0123456789.eE+", text[offset - 2]) == nullptr)) {
    return "leading zeros are not allowed in numbers";
  }
  if ((at == ']' || at == '}') && PreviousSignificant(text, offset) == ',') {
    return "trailing comma";
  }
  if (at == '/' && code != kParseErrorStringEscapeInvalid) return "comments are not allowed";
  switch (code) {
    case kParseErrorDocumentRootNotSingular:
      return "unexpected text after the JSON value";
    case kParseErrorValueInvalid:
      return at == '\'' ? "strings must be in double quotes" : "invalid value";
    case kParseErrorObjectMissName:
      return "expected a member name in double quotes";
    case kParseErrorObjectMissColon:
      return "expected ':' after the member name";
    case kParseErrorObjectMissCommaOrCurlyBracket:
      return "expected ',' or '}' after the member";
    case kParseErrorArrayMissCommaOrSquareBracket:
      return "expected ',' or ']' after the array element";
    case kParseErrorStringUnicodeEscapeInvalidHex:
      return "invalid \\u escape: four hexadecimal digits expected";
    case kParseErrorStringUnicodeSurrogateInvalid:
      return "lone surrogate in \\u escape";
    case kParseErrorStringEscapeInvalid:
      return static_cast<unsigned char>(at) < 0x20 ? "control character in a string"
                                                   : "invalid escape in a string";
    case kParseErrorStringMissQuotationMark:
      return "missing closing quotation mark";
    case kParseErrorStringInvalidEncoding:
      return "invalid UTF-8";
    case kParseErrorNumberMissFraction:
      return "expected digits after the decimal point";
    case kParseErrorNumberMissExponent:
      return "expected digits in the exponent";
    case kParseErrorNumberTooBig:
      return "invalid number";
    default:
      return "syntax error";
  }
}

void SetError(std::string_view text, std::size_t offset, std::string reason, ExactError* err) {
  const TextPosition pos = PositionOf(text, offset);
  err->reason = std::move(reason);
  err->line = pos.line;
  err->column = pos.column;
}

}  // namespace

bool ParseJsonTree(std::string_view json, JsonTree* tree, ExactError* err) {
  tree->nodes.clear();
  tree->repeated.clear();
  tree->root = kNoNode;
  if (json.size() >= 0xFFFFFF00u) {
    SetError(json, 0, "the text is too large (4 GiB or more)", err);
    return false;
  }
  std::size_t bad = 0;
  if (!IsValidUtf8(json, &bad)) {
    SetError(json, bad, "invalid UTF-8", err);
    return false;
  }
  rapidjson::ParseResult result;
  for (const bool replace_numbers : {false, true}) {
    // Zero bytes after the text end the reader's input; the reader's vector
    // loads stay inside them.
    tree->buffer.reserve(json.size() + 32);
    tree->buffer.assign(json);
    tree->buffer.append(31, '\0');
    tree->nodes.clear();
    tree->repeated.clear();
    tree->root = kNoNode;
    tree->nodes.reserve(json.size() / 8 + 16);
    std::vector<Span> replaced;
    if (replace_numbers) replaced = ReplaceNumbers(&tree->buffer, json.size());

    rapidjson::InsituStringStream stream(tree->buffer.data());
    TreeBuilder builder(tree, json, &stream, replace_numbers);
    rapidjson::Reader reader;
    result = reader.Parse<kParseFlags>(stream, builder);
    if (!result && result.Code() == rapidjson::kParseErrorNumberTooBig && !replace_numbers) {
      continue;
    }
    if (!result) {
      if (builder.stopped()) {
        SetError(json, builder.stop_offset(), builder.stop_reason(), err);
      } else {
        SetError(json, result.Offset(), ReasonFor(result.Code(), json, result.Offset()), err);
      }
      return false;
    }
    if (stream.Tell() != json.size()) {  // the reader stopped at a NUL byte
      SetError(json, stream.Tell(), "NUL character in the text", err);
      return false;
    }
    for (const Span& span : replaced) {
      std::memcpy(tree->buffer.data() + span.offset, json.data() + span.offset, span.length);
    }
    break;
  }
  std::sort(tree->repeated.begin(), tree->repeated.end(),
            [](const RepeatedKey& a, const RepeatedKey& b) { return a.offset < b.offset; });
  return true;
}

}  // namespace brindlemoor::exact
