#pragma once
// Hands the parser's events to a second thread that writes the YAML, so that
// parsing and writing run side by side. Events are gathered in blocks of a
// few hundred kilobytes; a few blocks at most wait, so memory stays small.
// A document that fits in one block is written on the calling thread when
// it is drained, without a second thread. A text longer than a block is
// written on the calling thread once everything before it is written.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/exact/json_events.h"
#include "engine/exact/raw_buffer.h"
#include "engine/exact/repeat_finder.h"
#include "engine/exact/yaml_stream_writer.h"

namespace brindlemoor::exact {

class EventPipe final : public JsonEvents {
 public:
  // The writer (and the finder, when given) belong to the pipe's thread
  // from the first event until Drain() returns. The finder looks for
  // repeated keys on that thread; on the first one the writer drops all
  // further output (the document is then written again).
  EventPipe(YamlStreamWriter& writer, RepeatFinder* finder);
  ~EventPipe() override;  // stops the thread; what is still waiting is dropped
  EventPipe(const EventPipe&) = delete;
  EventPipe& operator=(const EventPipe&) = delete;

  void Null() override { PutMark(kNull); }
  void Bool(bool value) override { PutMark(value ? kTrue : kFalse); }
  void Number(std::string_view json_number) override { PutText(kNumber, json_number); }
  void String(std::string_view s) override { PutText(kString, s); }
  void Key(std::string_view key) override { PutText(kKey, key); }
  void StartObject() override { PutMark(kStartObject); }
  void EndObject() override { PutMark(kEndObject); }
  void StartArray() override { PutMark(kStartArray); }
  void EndArray() override { PutMark(kEndArray); }
  // Waits until everything passed on is written. Throws what the writing
  // threw on the other thread (such as std::bad_alloc).
  void Drain();
  // Whether the writer's sink has failed (then nothing more is written).
  bool failed() const { return failed_.load(std::memory_order_relaxed); }

 private:
  enum Event : char {
    kNull,
    kTrue,
    kFalse,
    kNumber,
    kString,
    kKey,
    kStartObject,
    kEndObject,
    kStartArray,
    kEndArray,
  };
  static constexpr std::size_t kBlockSize = 256 * 1024;
  // Room in a block past kBlockSize, for the event that fills it.
  static constexpr std::size_t kSlack = 4096;
  static constexpr std::size_t kMostWaiting = 4;

  // A block of events: `size` bytes of `bytes` are in use.
  struct Block {
    RawBuffer bytes;
    std::size_t size = 0;
  };

  void PutMark(Event e) {
    block_.bytes.data()[block_.size++] = static_cast<char>(e);
    if (block_.size >= kBlockSize) Hand();
  }
  void PutText(Event e, std::string_view text);
  // Hands the filled block to the thread, waiting while too many wait.
  void Hand();
  // Writes everything gathered so far and waits until it is written.
  // Returns false when the writing has thrown.
  bool Settle();
  // Runs `write`, keeping what it throws for Drain().
  template <typename WriteFn>
  void Guarded(WriteFn write);
  void Write(const Block& block);
  void Put(Event e, std::string_view text);
  void Loop();

  YamlStreamWriter& writer_;
  RepeatFinder* finder_;
  bool discarding_ = false;  // a key repeated: the writer gets nothing more
  Block block_;  // being filled; always room for one more mark

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Block> waiting_;   // guarded by mutex_
  std::vector<Block> spare_;    // emptied blocks to fill again; guarded
  bool busy_ = false;                // the thread writes a block; guarded
  bool stop_ = false;                // guarded
  std::exception_ptr thrown_;        // guarded
  std::thread thread_;
  std::atomic<bool> failed_{false};
};

}  // namespace brindlemoor::exact
