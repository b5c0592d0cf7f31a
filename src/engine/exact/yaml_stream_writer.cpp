/*
 * Writes a JSON-like event stream as YAML text into out_, handing it to a YamlSink on flush. Begin
 * comes first, then Key, scalars and StartCollection/EndCollection, then Finish. A stack of frames
 * holds, for each open collection, its indent, whether it is an object, whether it uses flow style
 * (from kBlockDepthLimit depth on), whether it has entries yet, and whether it opened right after
 * a key. BeginEntry writes what precedes an entry (line break, indent, "-" or ", "); the scalar
 * functions then add " value" and the line end. explicit_key_ carries an over-long key's "? " form
 * over to its value. After a failed write, no later text is written, and Finish reports the error.
 */
#include "engine/exact/yaml_stream_writer.h"

#include <cstring>

#include "engine/exact/yaml_scalar.h"

namespace brindlemoor::exact {

YamlStreamWriter::YamlStreamWriter(YamlSink* sink) : sink_(sink) {
  // This is the same capacity that Flush restores after shrinking.
  out_.reserve(kFlushSize + 64 * 1024);
}

void YamlStreamWriter::Begin() {
  // Every piece of state is reset, so one writer can produce several documents.
  out_.clear();
  frames_.clear();
  on_line_ = false;
  explicit_key_ = false;
  failed_ = false;
  discard_ = false;
  error_.clear();
  out_.append("---");
  out_.append(kLineEnd);
}

void YamlStreamWriter::BeginEntry() {
  Frame& f = frames_.back();
  if (!f.has_entries) {
    f.has_entries = true;
    if (!f.flow) {
      if (f.after_key) {
        // A collection under a key starts on the next line, two spaces in.
        out_.append(kLineEnd);
      } else if (frames_.size() > 1) {
        // After "- " or an explicit "? key" the first entry stays on the line.
        out_.push_back(' ');
        on_line_ = true;
      }
    }
  } else if (f.flow) {
    out_.append(", ");
  }
  if (!f.flow) {
    if (!on_line_) out_.append(f.indent, ' ');
    on_line_ = false;
    // Object entries write nothing more here, because Key writes the key next.
    if (!f.is_object) out_.push_back('-');
  }
}

// Returns true only for a literal block, which ends its own lines, so callers then skip the line
// end.
bool YamlStreamWriter::AppendString(std::string_view s, bool allow_literal,
                                    std::size_t block_indent, bool in_flow) {
  // A long text is formatted into room made for it at once: grown step by
  // step, the buffer would hold it about twice more while it is copied.
  if (s.size() > kFlushSize) out_.reserve(out_.size() + s.size() + s.size() / 16 + 64);
  switch (ChooseStringStyle(s, allow_literal, in_flow)) {
    case ScalarStyle::kPlain:
      out_.append(s);
      return false;
    case ScalarStyle::kDoubleQuoted:
      AppendDoubleQuoted(s, &out_);
      return false;
    case ScalarStyle::kLiteral:
      AppendLiteral(s, block_indent, &out_);
      return true;
  }
  return false;
}

void YamlStreamWriter::Scalar(std::string_view text, bool is_string) {
  if (frames_.empty()) {
    // The root: never a literal block.
    if (is_string) {
      // block_indent has no effect here, because a literal block is not allowed.
      AppendString(text, false, 2, false);
    } else {
      out_.append(text);
    }
    out_.append(kLineEnd);
    MaybeFlush();
    return;
  }
  const Frame& f = frames_.back();
  // In an object, Key has already begun the entry; in a sequence it begins here.
  if (!f.is_object) BeginEntry();
  explicit_key_ = false;
  if (f.flow) {
    // In a flow object a space follows "key:"; in a flow sequence BeginEntry has already written
    // ", " where one is needed.
    if (f.is_object) out_.push_back(' ');
    if (is_string) {
      AppendString(text, false, 0, true);
    } else {
      out_.append(text);
    }
    MaybeFlush();
    return;
  }
  out_.push_back(' ');
  if (!is_string) {
    out_.append(text);
  } else if (AppendString(text, true, f.indent + 2, false)) {
    MaybeFlush();
    return;  // a literal block ends its own lines
  }
  out_.append(kLineEnd);
  MaybeFlush();
}

void YamlStreamWriter::Null() { Scalar("null", false); }

void YamlStreamWriter::Bool(bool value) { Scalar(value ? "true" : "false", false); }

void YamlStreamWriter::Number(std::string_view json_number) {
  // Written where it goes, like any scalar, but formed on the way.
  if (frames_.empty() || frames_.back().flow) {
    // Root and flow numbers go through Scalar via the number_ scratch buffer; the block case below
    // appends straight into out_.
    number_.clear();
    AppendNumber(json_number, &number_);
    Scalar(number_, false);
    return;
  }
  const Frame& f = frames_.back();
  if (!f.is_object) BeginEntry();
  explicit_key_ = false;
  out_.push_back(' ');
  AppendNumber(json_number, &out_);
  out_.append(kLineEnd);
  MaybeFlush();
}

void YamlStreamWriter::String(std::string_view s) { Scalar(s, true); }

void YamlStreamWriter::Key(std::string_view key) {
  BeginEntry();
  const Frame& f = frames_.back();
  const std::size_t start = out_.size();
  AppendKey(key, f.flow);
  // Measured on the written form, quotes and escapes included; if that is 1001 bytes, "? " goes in
  // front and the ':' goes on the next line at the frame's indent.
  if (out_.size() - start > kImplicitKeyLimit) {
    out_.insert(start, "? ");
    if (!f.flow) {
      out_.append(kLineEnd);
      out_.append(f.indent, ' ');
      explicit_key_ = true;
    }
  }
  out_.push_back(':');
}

void YamlStreamWriter::AppendKey(std::string_view key, bool in_flow) {
  // Flow, empty and overly long keys bypass the cache.
  if (in_flow || key.empty() || key.size() > kCachedKeyLimit) {
    AppendString(key, false, 0, in_flow);
    return;
  }
  std::uint64_t head = 0;
  // head holds up to the first 8 bytes, with the rest zero, so for keys of 8 bytes or fewer, head
  // and length identify the key and only longer keys store and compare their text.
  std::memcpy(&head, key.data(), key.size() < 8 ? key.size() : 8);
  const std::uint64_t mixed = (head ^ (key.size() * 0x9E3779B97F4A7C15ull)) * 0xBF58476D1CE4E5B9ull;
  // The top kKeyCacheBits bits of the mixed value pick one slot; a different key landing there
  // replaces it.
  CachedKey& cached = key_cache_[mixed >> (64 - kKeyCacheBits)];
  if (cached.length != key.size() || cached.head != head ||
      (key.size() > 8 && std::string_view(cached.key) != key)) {
    cached.head = head;
    cached.length = key.size();
    if (key.size() > 8) cached.key.assign(key);
    cached.written.clear();
    if (ChooseStringStyle(key, false, false) == ScalarStyle::kPlain) {
      cached.written.assign(key);
    } else {
      AppendDoubleQuoted(key, &cached.written);
    }
  }
  out_.append(cached.written.data(), cached.written.size());
}

void YamlStreamWriter::StartCollection(bool is_object) {
  if (frames_.empty()) {
    // The root frame has indent 0, so its entries start at column 0.
    frames_.push_back(Frame{0, is_object, false, false, false});
    return;
  }
  // frames_ only grows deeper below this point, so every collection under a flow one is flow too.
  const bool flow = frames_.size() >= kBlockDepthLimit;
  Frame& parent = frames_.back();
  if (!parent.is_object) BeginEntry();
  // Only a block object's value without an explicit key starts its first entry on a new line.
  const bool after_key = parent.is_object && !explicit_key_ && !parent.flow;
  explicit_key_ = false;
  if (flow) {
    // After "key:" or "-", or between the entries of a flow sequence.
    if (!parent.flow || parent.is_object) out_.push_back(' ');
    out_.push_back(is_object ? '{' : '[');
  }
  const auto indent = static_cast<std::uint32_t>(parent.indent + 2);
  frames_.push_back(Frame{indent, is_object, flow, false, after_key});
}

void YamlStreamWriter::EndCollection() {
  // Copied, because pop_back destroys the back element.
  const Frame f = frames_.back();
  frames_.pop_back();
  if (f.flow) {
    out_.push_back(f.is_object ? '}' : ']');
    // The outermost flow collection ends the line of its block entry.
    if (frames_.empty() || !frames_.back().flow) out_.append(kLineEnd);
  } else if (!f.has_entries) {
    // An empty block collection is written in flow form, as in "key: {}", with no leading space at
    // the root.
    if (!frames_.empty()) out_.push_back(' ');
    out_.append(f.is_object ? "{}" : "[]");
    out_.append(kLineEnd);
  }
  MaybeFlush();
}

void YamlStreamWriter::Flush() {
  // Once failed_ or discard_ is set, buffered text is dropped instead of written.
  if (!failed_ && !discard_ && !out_.empty() && !sink_->Write(out_, &error_)) failed_ = true;
  out_.clear();
  // Shrinks only when capacity exceeds four times the flush size.
  if (out_.capacity() > 4 * kFlushSize) {
    // Room made for a long text goes back.
    out_.shrink_to_fit();
    out_.reserve(kFlushSize + 64 * 1024);
  }
}

bool YamlStreamWriter::Finish(std::string* err) {
  Flush();
  // `err` is set only on failure.
  if (failed_) *err = error_;
  return !failed_;
}

}  // namespace brindlemoor::exact
