#include "cli/recording_host.h"

#include <utility>

namespace brindlemoor {

void SourceReport::AddConverted(const std::string& source, const std::string& result) {
  events_.push_back(Event{Event::Kind::kConverted, {}, source, result});
}

void SourceReport::AddFailure(const RunFailure& failure) {
  events_.push_back(Event{Event::Kind::kFailure, failure, {}, {}});
}

void SourceReport::AddWarning(const std::string& source, const std::string& text) {
  events_.push_back(Event{Event::Kind::kWarning, {}, source, text});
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
    }
  }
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
