#include "engine/exact/event_pipe.h"

#include <cstdint>
#include <cstring>
#include <utility>

namespace brindlemoor::exact {

EventPipe::EventPipe(YamlStreamWriter& writer) : writer_(writer) {
  block_.reserve(kBlockSize + 1024);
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
  const std::uint64_t size = text.size();
  char head[1 + sizeof size];
  head[0] = static_cast<char>(e);
  std::memcpy(head + 1, &size, sizeof size);
  block_.append(head, sizeof head);
  block_.append(text);
  if (block_.size() >= kBlockSize) Hand();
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
    block_ = std::string();
    block_.reserve(kBlockSize + 1024);
  }
  block_.clear();
  lock.unlock();
  changed_.notify_all();
}

void EventPipe::Drain() {
  if (!thread_.joinable()) {
    // Everything fits in one block: write it here.
    Write(block_);
    block_.clear();
    return;
  }
  if (!block_.empty()) Hand();
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return waiting_.empty() && !busy_; });
  if (thrown_) std::rethrow_exception(std::exchange(thrown_, nullptr));
}

void EventPipe::Loop() {
  for (;;) {
    std::string block;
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
    try {
      if (!broken) Write(block);  // after a throw the writer's state is unknown
    } catch (...) {
      // Nothing more is written; the parser stops at its next event and
      // Drain() passes the exception on.
      std::lock_guard<std::mutex> lock(mutex_);
      if (!thrown_) thrown_ = std::current_exception();
      failed_.store(true, std::memory_order_relaxed);
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      busy_ = false;
      spare_.push_back(std::move(block));
    }
    changed_.notify_all();
  }
}

void EventPipe::Write(const std::string& block) {
  const char* p = block.data();
  const char* const end = p + block.size();
  while (p != end) {
    const auto e = static_cast<Event>(*p++);
    std::string_view text;
    if (e == kNumber || e == kString || e == kKey) {
      std::uint64_t size = 0;
      std::memcpy(&size, p, sizeof size);
      p += sizeof size;
      text = std::string_view(p, static_cast<std::size_t>(size));
      p += size;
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
        writer_.Key(text);
        break;
      case kStartObject:
        writer_.StartObject();
        break;
      case kEndObject:
        writer_.EndObject();
        break;
      case kStartArray:
        writer_.StartArray();
        break;
      case kEndArray:
        writer_.EndArray();
        break;
      case kDiscard:
        writer_.Discard();
        break;
    }
  }
  if (writer_.failed()) failed_.store(true, std::memory_order_relaxed);
}

}  // namespace brindlemoor::exact
