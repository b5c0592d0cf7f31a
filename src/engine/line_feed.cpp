#include "engine/line_feed.h"

#include <system_error>
#include <utility>

namespace brindlemoor {

LineFeed::LineFeed(SourceReader& reader, bool read_ahead) : reader_(reader) {
  // A run is what one read gives: large reads make few runs to hand from
  // thread to thread. Read in place the same, a source is read the same way
  // both ways, up to a failing read.
  reader_.SetReadSize(kReadBytes);
  if (!read_ahead) return;
  try {
    thread_ = std::thread(&LineFeed::Loop, this);
  } catch (const std::system_error&) {
    // No thread to be had (a limit on threads): the runs are read in place.
  }
}

LineFeed::~LineFeed() {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

const LineFeed::Run& LineFeed::Next() {
  if (!thread_.joinable()) {
    ReadRun(slots_[0], false);
    return slots_[0].run;
  }
  // The thread has ended with its last run.
  if (end_ != nullptr) return *end_;
  Slot* slot = nullptr;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // The run handed out before is done with: its slot may be filled again.
    released_ = taken_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return filled_ > taken_; });
    slot = &slots_[taken_ % kSlots];
  }
  ++taken_;
  if (slot->run.kind == Run::Kind::kEnd) end_ = &slot->run;
  if (slot->thrown) std::rethrow_exception(slot->thrown);
  return slot->run;
}

void LineFeed::Loop() {
  for (std::uint64_t number = 0;; ++number) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return stop_ || number - released_ < kSlots; });
      if (stop_) return;
    }
    Slot& slot = slots_[number % kSlots];
    try {
      ReadRun(slot, true);
    } catch (...) {
      slot.thrown = std::current_exception();
      slot.run.kind = Run::Kind::kEnd;
      slot.run.read = SourceReader::ReadResult::kError;
    }
    const bool last = slot.run.kind == Run::Kind::kEnd;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      filled_ = number + 1;
    }
    changed_.notify_all();
    if (last) return;
  }
}

void LineFeed::EndRun(Run& run) {
  due_ = Due::kEnd;
  run.kind = Run::Kind::kEnd;
  run.read = end_read_;
  run.err = end_err_;
}

void LineFeed::ReadRun(Slot& slot, bool ahead) {
  Run& run = slot.run;
  run.recognised = nullptr;
  std::string err;
  for (;;) {
    if (due_ == Due::kEnd) {
      EndRun(run);
      return;
    }
    std::string_view text;
    bool ends_line = true;
    const bool piece = due_ == Due::kPiece;
    const SourceReader::ReadResult read =
        piece ? reader_.ReadPiece(&text, &ends_line, &err) : reader_.ReadLines(&text, &err);
    if (read != SourceReader::ReadResult::kLine) {
      end_read_ = read;
      end_err_ = std::move(err);
      EndRun(run);
      return;
    }
    if (!piece && text.empty()) {
      // No whole line in the reader's buffer (a long line, or the last):
      // it comes in pieces.
      due_ = Due::kPiece;
      continue;
    }
    due_ = Due::kLines;
    run.kind = piece ? Run::Kind::kPiece : Run::Kind::kLines;
    run.ends_line = ends_line;
    run.text = text;
    run.fraction = reader_.FractionConsumed();
    if (ahead) {
      // The run keeps the reader's buffer, which holds its text, and the
      // reader goes on in the buffer of a run handed out before.
      reader_.HandOverText(&slot.buffer, &slot.capacity);
      if (!piece) {
        slot.recognised.clear();
        recogniser_.Recognise(text, 0, &slot.recognised);
        run.recognised = &slot.recognised;
      }
    }
    return;
  }
}

}  // namespace brindlemoor
