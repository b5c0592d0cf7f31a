#include "engine/exact/event_pipe.h"

#include <cstdint>
#include <cstring>
#include <utility>

namespace brindlemoor::exact {

EventPipe::EventPipe(YamlStreamWriter& writer, RepeatFinder* finder)
    : writer_(writer), finder_(finder) {
  block_.bytes.Resize(kBlockSize + kSlack, 0);
}

EventPipe::~EventPipe() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void EventPipe::PutText(Event e, std::string_view text) {
  if (text.size() >= kBlockSize) {
    // A long text is written from where the parser holds it: copied into a
    // block it would take memory again for every block that waits.
    if (Settle()) Guarded([&] { Put(e, text); });
    if (writer_.failed()) failed_.store(true, std::memory_order_relaxed);
    return;
  }
  const auto size = static_cast<std::uint32_t>(text.size());
  const std::size_t need = 1 + sizeof size + text.size() + 1;
  if (block_.size + need > block_.bytes.size()) Hand();
  char* p = block_.bytes.data() + block_.size;
  *p = static_cast<char>(e);
  std::memcpy(p + 1, &size, sizeof size);
  std::memcpy(p + 1 + sizeof size, text.data(), text.size());
  block_.size += 1 + sizeof size + text.size();
  if (block_.size >= kBlockSize) Hand();
}

void EventPipe::Hand() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!thread_.joinable()) thread_ = std::thread(&EventPipe::Loop, this);
  changed_.wait(lock, [&] { return waiting_.size() < kMostWaiting; });
  waiting_.push_back(std::move(block_));
  if (!spare_.empty()) {
    block_ = std::move(spare_.back());
    spare_.pop_back();
  } else {
    block_ = Block();
    block_.bytes.Resize(kBlockSize + kSlack, 0);
  }
  block_.size = 0;
  lock.unlock();
  changed_.notify_all();
}

bool EventPipe::Settle() {
  if (thread_.joinable()) {
    if (block_.size > 0) Hand();
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return waiting_.empty() && !busy_; });
    return thrown_ == nullptr;
  }
  // Everything so far fits in one block: it is written here.
  Guarded([&] { Write(block_); });
  block_.size = 0;
  std::lock_guard<std::mutex> lock(mutex_);
  return thrown_ == nullptr;
}

void EventPipe::Drain() {
  Settle();
  std::lock_guard<std::mutex> lock(mutex_);
  if (thrown_) std::rethrow_exception(std::exchange(thrown_, nullptr));
}

template <typename WriteFn>
void EventPipe::Guarded(WriteFn write) {
  try {
    write();
  } catch (...) {
    // Nothing more is written; the parser stops at its next event and
    // Drain() passes the exception on.
    std::lock_guard<std::mutex> lock(mutex_);
    if (!thrown_) thrown_ = std::current_exception();
    failed_.store(true, std::memory_order_relaxed);
  }
}

void EventPipe::Loop() {
  for (;;) {
    Block block;
    bool broken = false;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return stop_ || !waiting_.empty(); });
      if (stop_) return;
      block = std::move(waiting_.front());
      waiting_.pop_front();
      busy_ = true;
      broken = thrown_ != nullptr;
    }
    changed_.notify_all();
    // After a throw the writer's state is unknown: nothing more is written.
    if (!broken) Guarded([&] { Write(block); });
    {
      std::lock_guard<std::mutex> lock(mutex_);
      busy_ = false;
      spare_.push_back(std::move(block));
    }
    changed_.notify_all();
  }
}

// Inlined into Write(), which runs it for every event of a block.
[[gnu::always_inline]] inline void EventPipe::Put(Event e, std::string_view text) {
  if (discarding_) {
    // The output is void from the first repeated key on: only the search
    // for more repeats goes on.
    if (e == kKey) finder_->Key(text);
    if (e == kStartObject) finder_->StartObject();
    if (e == kEndObject) finder_->EndObject();
    return;
  }
  switch (e) {
    case kNull:
      writer_.Null();
      break;
    case kTrue:
      writer_.Bool(true);
      break;
    case kFalse:
      writer_.Bool(false);
      break;
    case kNumber:
      writer_.Number(text);
      break;
    case kString:
      writer_.String(text);
      break;
    case kKey:
      if (finder_ != nullptr && finder_->Key(text)) {
        writer_.Discard();
        discarding_ = true;
        break;
      }
      writer_.Key(text);
      break;
    case kStartObject:
      if (finder_ != nullptr) finder_->StartObject();
      writer_.StartObject();
      break;
    case kEndObject:
      if (finder_ != nullptr) finder_->EndObject();
      writer_.EndObject();
      break;
    case kStartArray:
      writer_.StartArray();
      break;
    case kEndArray:
      writer_.EndArray();
      break;
  }
}

void EventPipe::Write(const Block& block) {
  const char* p = block.bytes.data();
  const char* const end = p + block.size;
  while (p != end) {
    const auto e = static_cast<Event>(*p++);
    std::string_view text;
    if (e == kNumber || e == kString || e == kKey) {
      std::uint32_t size = 0;
      std::memcpy(&size, p, sizeof size);
      p += sizeof size;
      text = std::string_view(p, size);
      p += size;
    }
    Put(e, text);
  }
  if (writer_.failed()) failed_.store(true, std::memory_order_relaxed);
}

}  // namespace brindlemoor::exact
