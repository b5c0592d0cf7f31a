#include "cli/recording_host.h"

#include <sys/types.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace brindlemoor {

void SourceReport::AddConverted(const std::string& source, const std::string& result) {
  events_.push_back(Event{Event::Kind::kConverted, {}, source, result});
}

void SourceReport::AddFailure(const RunFailure& failure) {
  events_.push_back(Event{Event::Kind::kFailure, failure, {}, {}});
}

void SourceReport::AddWarning(const std::string& source, const std::string& text) {
  constexpr std::size_t kWarningBytesInMemory = 1 << 20;
  if (warning_bytes_ + text.size() > kWarningBytesInMemory && Store(source, text)) return;
  events_.push_back(Event{Event::Kind::kWarning, {}, source, text});
  warning_bytes_ += text.size();
}

bool SourceReport::Store(const std::string& source, const std::string& text) {
  if (stored_ == nullptr) stored_.reset(std::tmpfile());
  // Warnings hold no NUL: control characters in them are escaped.
  if (stored_ == nullptr || std::fwrite(text.c_str(), 1, text.size() + 1, stored_.get()) != text.size() + 1) {
    return false;
  }
  if (events_.empty() || events_.back().kind != Event::Kind::kStoredWarnings ||
      events_.back().source != source) {
    events_.push_back(Event{Event::Kind::kStoredWarnings, {}, source, {}});
  }
  ++events_.back().count;
  return true;
}

void SourceReport::Replay(ConversionHost& sink) {
  if (stored_ != nullptr && (std::fflush(stored_.get()) != 0 || std::fseek(stored_.get(), 0, SEEK_SET) != 0)) {
    stored_.reset();
  }
  char* line = nullptr;
  std::size_t capacity = 0;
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
      case Event::Kind::kStoredWarnings:
        for (std::size_t i = 0; i < event.count; ++i) {
          const ssize_t length = stored_ == nullptr ? -1 : ::getdelim(&line, &capacity, '\0', stored_.get());
          if (length <= 0) {
            sink.ReportWarning(event.source, "warning: " + std::to_string(event.count - i) +
                                                 " more warnings were lost: " +
                                                 "their temporary file could not be read");
            break;
          }
          sink.ReportWarning(event.source, std::string(line, static_cast<std::size_t>(length - 1)));
        }
        break;
    }
  }
  std::free(line);
  events_.clear();
  stored_.reset();
}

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

SourceReport RecordingHost::TakeReport() { return std::exchange(report_, SourceReport()); }

bool RecordingHost::StreamsFor(const std::string& source, std::istream** in, std::ostream** out) {
  return streams_from_ != nullptr && streams_from_->StreamsFor(source, in, out);
}

}  // namespace brindlemoor
