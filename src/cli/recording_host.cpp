/*
 * Records what a conversion run reports about one source as a list of events, and later passes
 * them on to another host in the same order. Warnings stay in memory until a report holds 64 kB of
 * them. Later ones are appended to a buffer, each ended by a NUL, and the buffer is written to the
 * shared spool whenever it reaches 64 kB and on Close. An event remembers where in the spool its
 * warnings start, and Replay reads them back and splits them at the NULs. TakeReport closes the
 * report before handing it over.
 */
#include "cli/recording_host.h"

#include <algorithm>
#include <utility>

namespace brindlemoor {

void SourceReport::AddConverted(const std::string& source, const std::string& result) {
  events_.push_back(Event{Event::Kind::kConverted, {}, source, result});
}

void SourceReport::AddFailure(const RunFailure& failure) {
  events_.push_back(Event{Event::Kind::kFailure, failure, {}, {}});
}

namespace {

// Warnings kept in memory by one report, and gathered before they are spooled.
constexpr std::size_t kWarningBytesInMemory = 64 * 1024;

}  // namespace

void SourceReport::AddWarning(const std::string& source, const std::string& text) {
  // When spooling is impossible (no spool, or an earlier write failed), Spool returns false and
  // the warning is kept in memory after all, past the limit.
  if (warning_bytes_ + text.size() > kWarningBytesInMemory && Spool(source, text)) return;
  events_.push_back(Event{Event::Kind::kWarning, {}, source, text});
  warning_bytes_ += text.size();
}

bool SourceReport::Spool(const std::string& source, const std::string& text) {
  if (spool_ == nullptr || spool_failed_) return false;
  // This is the offset the text will have once written: what the spool holds plus what waits in
  // unspooled_ ahead of it.
  const std::size_t at = spool_->size() + unspooled_.size();
  // Consecutive spooled warnings of one source share one event, so a million repeated-key warnings
  // cost one event instead of a million.
  if (events_.empty() || events_.back().kind != Event::Kind::kSpooledWarnings ||
      events_.back().source != source) {
    events_.push_back(Event{Event::Kind::kSpooledWarnings, {}, source, {}, at});
  }
  // Warnings hold no NUL: control characters in them are escaped.
  unspooled_ += text;
  unspooled_.push_back('\0');
  events_.back().bytes += text.size() + 1;
  ++events_.back().count;
  // Writing in 64 kB batches keeps the memory of each report bounded.
  if (unspooled_.size() >= kWarningBytesInMemory) Close();
  return true;
}

void SourceReport::Close() {
  std::string err;
  // When the spool cannot keep them, replaying says how many were lost.
  if (!unspooled_.empty() && !spool_->Keep(unspooled_.data(), unspooled_.size(), &err)) {
    spool_failed_ = true;
  }
  // The buffer is emptied even when the write failed; those warnings are counted as lost at
  // replay.
  unspooled_.clear();
}

void SourceReport::Replay(ConversionHost& sink) const {
  for (const Event& event : events_) {
    switch (event.kind) {
      case Event::Kind::kConverted:
        sink.SourceConverted(event.source, event.text);
        break;
      case Event::Kind::kFailure:
        sink.ReportFailure(event.failure);
        break;
      case Event::Kind::kWarning:
        sink.ReportWarning(event.source, event.text);
        break;
      case Event::Kind::kSpooledWarnings:
        ReplaySpooled(event, sink);
        break;
    }
  }
}

// Reads the warnings back a megabyte at a time.
void SourceReport::ReplaySpooled(const Event& event, ConversionHost& sink) const {
  std::string text;
  std::size_t shown = 0;
  std::string err;
  // A chunk may end inside a warning: its start stays in `text`, and the next chunk is appended
  // after it. For 2.5 MB the chunks are 1 MB, 1 MB and 0.5 MB.
  for (std::size_t done = 0; done < event.bytes;) {
    const std::size_t size = std::min<std::size_t>(event.bytes - done, 1 << 20);
    const std::size_t kept = text.size();
    text.resize(kept + size);
    if (spool_failed_ || !spool_->ReadAt(event.at + done, text.data() + kept, size, &err)) break;
    done += size;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1) {
      sink.ReportWarning(event.source, text.substr(start, end - start));
      ++shown;
    }
    text.erase(0, start);
  }
  // A failed read, or an earlier failed write, leaves warnings unshown; one extra line says how
  // many.
  if (shown < event.count) {
    sink.ReportWarning(event.source, "warning: " + std::to_string(event.count - shown) +
                                         " more warnings were lost: their temporary file " +
                                         "could not be read");
  }
}

// spool_ is declared before report_, so the spool exists when report_ is built with it.
RecordingHost::RecordingHost(OutputOptions options, bool write_through,
                             ConversionHost* streams_from)
    : options_(std::move(options)), write_through_(write_through), streams_from_(streams_from) {}

void RecordingHost::RecordStop(const std::string& reason) {
  RunFailure failure;
  failure.source = source_;
  failure.path = source_;
  failure.reason = reason;
  failure.description = "Cannot convert \"" + source_ + "\": " + reason;
  report_.AddFailure(failure);
}

SourceReport RecordingHost::TakeReport() {
  report_.Close();
  // Close puts the pending warnings into the spool first. The fresh report shares the same spool,
  // so the next source appends after these bytes.
  return std::exchange(report_, SourceReport(spool_));
}

bool RecordingHost::StreamsFor(const std::string& source, std::istream** in, std::ostream** out) {
  // Without a host to ask, no source has streams of its own.
  return streams_from_ != nullptr && streams_from_->StreamsFor(source, in, out);
}

}  // namespace brindlemoor
