#pragma once
// The host of one source converted on a worker thread of a parallel run: it
// keeps what the run reports about the source (results, failures, warnings)
// so the caller can pass it on, in PATH order, to the host that shows it.
// It answers the run's questions from fixed values and never touches the
// screen, the streams or the real host from the worker thread.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "batch/conversion_host.h"
#include "engine/exact/byte_source.h"

namespace brindlemoor {

// What a run reported about one source, in the order it happened. Warnings
// past the first 64 kB go to `spool`, when given, until they are shown: one
// source may have millions of them (a key repeated in every record). The
// reports of one recording host share its spool, so they hold one file.
class SourceReport {
 public:
  SourceReport() = default;
  explicit SourceReport(std::shared_ptr<exact::Spool> spool) : spool_(std::move(spool)) {}

  void AddConverted(const std::string& source, const std::string& result);
  void AddFailure(const RunFailure& failure);
  void AddWarning(const std::string& source, const std::string& text);
  // Puts the warnings still gathered for the spool into it; before another
  // thread replays the report.
  void Close();
  // Passes everything on to `sink` in the order it was added.
  void Replay(ConversionHost& sink) const;

 private:
  struct Event {
    enum class Kind { kConverted, kFailure, kWarning, kSpooledWarnings } kind;
    RunFailure failure;  // kFailure
    std::string source;  // kConverted, kWarning, kSpooledWarnings
    std::string text;    // the result (kConverted) or the warning (kWarning)
    // kSpooledWarnings: `count` warnings, each ended by a NUL, in `bytes`
    // bytes of the spool from `at`.
    std::size_t at = 0, bytes = 0, count = 0;
  };
  bool Spool(const std::string& source, const std::string& text);
  void ReplaySpooled(const Event& event, ConversionHost& sink) const;

  std::vector<Event> events_;
  std::size_t warning_bytes_ = 0;  // of warnings kept in events_
  std::shared_ptr<exact::Spool> spool_;
  std::string unspooled_;  // the last spooled warnings, not in the spool yet
  bool spool_failed_ = false;  // the spool could not keep some: all are lost
};

class RecordingHost : public ConversionHost {
 public:
  // `streams_from`, when given, is asked for the streams of a source; only
  // the thread that owns that host may then run this one.
  RecordingHost(OutputOptions options, bool write_through, ConversionHost* streams_from = nullptr);

  // The one source the next run converts.
  void SetSource(const std::string& source) { source_ = source; }
  // Records a failure that stopped the source outside the run.
  void RecordStop(const std::string& reason);
  // What was recorded since the last call.
  SourceReport TakeReport();

  int ItemCount() override { return 1; }
  std::string ItemText(int) override { return source_; }
  OutputOptions CurrentOutputOptions() override { return options_; }
  void SetProgressValue(double) override {}
  void SetProgressText(const std::string&) override {}
  void SetPointer(Pointer) override {}
  void ProcessEvents() override {}
  bool WantsEvents() const override { return false; }
  void Pause(double) override {}
  // Notices belong to a whole run ("No files added.", a missing output
  // folder, "Done."); sources converted one by one give none.
  void ShowNotice(const std::string&) override {}
  void ReportFailure(const RunFailure& failure) override { report_.AddFailure(failure); }
  void SourceConverted(const std::string& source, const std::string& result) override {
    report_.AddConverted(source, result);
  }
  void ReportWarning(const std::string& source, const std::string& text) override {
    report_.AddWarning(source, text);
  }
  bool WriteThrough() const override { return write_through_; }
  bool StreamsFor(const std::string& source, std::istream** in, std::ostream** out) override;

 private:
  const OutputOptions options_;
  const bool write_through_;
  ConversionHost* const streams_from_;
  std::string source_;
  std::shared_ptr<exact::Spool> spool_ = std::make_shared<exact::Spool>();
  SourceReport report_{spool_};
};

}  // namespace brindlemoor
