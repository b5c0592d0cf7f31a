#include "engine/line_feed.h"

#include <system_error>
#include <utility>

namespace brindlemoor {

LineFeed::LineFeed(SourceReader& reader, bool read_ahead) : reader_(reader) {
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
  slot.text.clear();
  slot.recognised.clear();
  std::string err;
  for (;;) {
    if (due_ == Due::kEnd) {
      EndRun(run);
      return;
    }
    if (due_ == Due::kPiece) {
      std::string_view piece;
      bool ends_line = true;
      const SourceReader::ReadResult read = reader_.ReadPiece(&piece, &ends_line, &err);
      if (read != SourceReader::ReadResult::kLine) {
        end_read_ = read;
        end_err_ = std::move(err);
        EndRun(run);
        return;
      }
      due_ = Due::kLines;
      run.kind = Run::Kind::kPiece;
      run.ends_line = ends_line;
      if (ahead) {
        slot.text.assign(piece);
        piece = slot.text;
      }
      run.text = piece;
      run.fraction = reader_.FractionConsumed();
      return;
    }
    // Runs of whole lines until the reader holds none (a long line or the
    // last one, which come as pieces). Each run ends with its terminator (a
    // CR only where no LF follows), so runs joined keep every line apart.
    std::string_view lines;
    SourceReader::ReadResult read = reader_.ReadLines(&lines, &err);
    while (read == SourceReader::ReadResult::kLine && !lines.empty()) {
      if (!ahead) {
        run.kind = Run::Kind::kLines;
        run.text = lines;
        run.fraction = reader_.FractionConsumed();
        return;
      }
      const std::size_t base = slot.text.size();
      slot.text.append(lines);
      recogniser_.Recognise(slot.text, base, &slot.recognised);
      if (slot.text.size() >= kRunBytes || slot.recognised.size() >= kRunLines) break;
      read = reader_.ReadLines(&lines, &err);
    }
    if (read != SourceReader::ReadResult::kLine) {
      end_read_ = read;
      end_err_ = std::move(err);
      due_ = Due::kEnd;
    } else if (lines.empty()) {
      due_ = Due::kPiece;
    }
    if (!slot.text.empty()) {
      run.kind = Run::Kind::kLines;
      run.text = slot.text;
      run.recognised = &slot.recognised;
      run.fraction = reader_.FractionConsumed();
      return;
    }
  }
}

}  // namespace brindlemoor
