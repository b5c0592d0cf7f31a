#pragma once
// Writes YAML for a stream of JSON events, as they come: no tree is built.
//
// Layout: "---", then block mappings and sequences indented by 2 spaces,
// "{}" and "[]" for empty ones, the first entry of a collection inside a
// sequence on the "- " line. Collections nested deeper than
// kBlockDepthLimit levels are written in flow style ({a: [1, 2]}), so that
// indentation never grows past a fixed width and the result stays a small
// multiple of the source however deep the nesting. Every line ends CR LF.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/exact/json_events.h"

namespace brindlemoor::exact {

// Collections at this depth or less (the root collection is at depth 1)
// are written in block style, deeper ones in flow style.
inline constexpr std::size_t kBlockDepthLimit = 64;

// Takes the YAML text (UTF-8) in pieces of a few hundred kilobytes.
class YamlSink {
 public:
  virtual ~YamlSink() = default;
  virtual bool Write(std::string_view yaml, std::string* err) = 0;
};

class YamlStreamWriter final : public JsonEvents {
 public:
  explicit YamlStreamWriter(YamlSink* sink);

  // Starts a document ("---"). Also starts over after a failed one.
  void Begin();
  void Null() override;
  void Bool(bool value) override;
  // `json_number` is the number's JSON text.
  void Number(std::string_view json_number) override;
  void String(std::string_view s) override;
  void Key(std::string_view key) override;
  void StartObject() override { StartCollection(true); }
  void StartArray() override { StartCollection(false); }
  void EndObject() override { EndCollection(); }
  void EndArray() override { EndCollection(); }
  // Writes out what is buffered. False with `err` when the sink failed,
  // now or before.
  bool Finish(std::string* err);

  // Whether the sink has failed; nothing more is written then.
  bool failed() const { return failed_; }
  const std::string& error() const { return error_; }
  // Drops all further output (the document is going to be written again).
  void Discard() {
    discard_ = true;
    out_.clear();
  }

 private:
  struct Frame {
    std::uint32_t indent;  // column of the entries (block style)
    bool is_object;
    bool flow;
    bool has_entries;
    bool after_key;  // block: the collection is the value of an implicit key
  };

  // Opens the innermost collection when its first entry comes, and writes
  // the entry's start: indentation and "-" in block sequences, ", " between
  // flow entries.
  void BeginEntry();
  void StartCollection(bool is_object);
  void EndCollection();
  // Puts a scalar value in its place: what comes before it, its text (a
  // string when `is_string`, else `text` as it is), the line end in block
  // style.
  void Scalar(std::string_view text, bool is_string);
  // Returns true when it wrote a literal block, which ends its own lines.
  bool AppendString(std::string_view s, bool allow_literal, std::size_t block_indent, bool in_flow);
  void MaybeFlush() {
    if (out_.size() >= kFlushSize) Flush();
  }
  void Flush();

  // Appends a key as written, through a small cache: files of records use
  // the same few keys over and over.
  void AppendKey(std::string_view key, bool in_flow);

  static constexpr std::size_t kFlushSize = 256 * 1024;
  static constexpr std::size_t kKeyCacheBits = 8;
  static constexpr std::size_t kCachedKeyLimit = 48;  // longer keys are not cached
  struct CachedKey {
    std::uint64_t head = 0;  // the key's first 8 bytes
    std::size_t length = 0;  // 0: unused
    std::string key;         // the whole key, when longer than 8 bytes
    std::string written;
  };

  YamlSink* sink_;
  std::string out_;
  std::string number_;  // a number's YAML form, in flow style
  std::vector<Frame> frames_;
  CachedKey key_cache_[std::size_t{1} << kKeyCacheBits];
  bool on_line_ = false;       // the next block entry follows a "- " on the current line
  bool explicit_key_ = false;  // the value follows an explicit "? key" in block style
  bool failed_ = false;
  bool discard_ = false;
  std::string error_;
};

}  // namespace brindlemoor::exact
