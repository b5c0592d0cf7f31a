#pragma once
// The host of one source converted on a worker thread of a parallel run: it
// keeps what the run reports about the source (results, failures, warnings)
// so the caller can pass it on, in PATH order, to the host that shows it.
// It answers the run's questions from fixed values and never touches the
// screen, the streams or the real host from the worker thread.

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "batch/conversion_host.h"

namespace brindlemoor {

// What a run reported about one source, in the order it happened. Warnings
// past the first megabyte wait in an unnamed temporary file: one source may
// have millions of them (a key repeated in every record).
class SourceReport {
 public:
  void AddConverted(const std::string& source, const std::string& result);
  void AddFailure(const RunFailure& failure);
  void AddWarning(const std::string& source, const std::string& text);
  // Passes everything on to `sink` in the order it was added (once).
  void Replay(ConversionHost& sink);

 private:
  struct Event {
    enum class Kind { kConverted, kFailure, kWarning, kStoredWarnings } kind;
    RunFailure failure;  // kFailure
    std::string source;  // kConverted, kWarning, kStoredWarnings
    std::string text;    // the result (kConverted) or the warning (kWarning)
    std::size_t count = 0;  // kStoredWarnings: how many, next in the file
  };
  struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  // Keeps a warning in the file; false when it cannot.
  bool Store(const std::string& source, const std::string& text);

  std::vector<Event> events_;
  std::size_t warning_bytes_ = 0;  // of warnings kept in events_
  std::unique_ptr<std::FILE, FileCloser> stored_;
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
  SourceReport report_;
};

}  // namespace brindlemoor
