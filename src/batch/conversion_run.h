#pragma once
// "Start Converting": converts every source of the list, in list order, into
// its YAML result, with progress, a pause per source and a final notice. The
// window and the command-line tool drive it through a ConversionHost.

#include <string>
#include <string_view>
#include <vector>

#include "batch/conversion_host.h"
#include "engine/line_transformer.h"
#include "engine/output_file.h"
#include "engine/source_reader.h"

namespace brindlemoor {

inline constexpr std::string_view kNoFilesAddedText = "No files added.";
inline constexpr std::string_view kFolderMissingText =
    "Folder does not exist. Please select another folder.";
inline constexpr std::string_view kProcessingText = "Processing: ";
inline constexpr std::string_view kIdleProgressText = "Progress Bar";
inline constexpr std::string_view kDoneText = "Done.";
inline constexpr double kPauseSeconds = 0.5;

// The statements of PushButton7_Click and the per-source steps it runs, in
// source order; a failure carries StatementNumber() of the one that failed.
enum class RunStatement {
  kCheckBusy,
  kCheckItems,
  kReadOptions,
  kCheckFolder,
  kReadItemCount,
  kConvertItem,
  kRestorePointer,
  kResetProgress,
  kShowDone,
  // One source:
  kSetPointer,
  kReadItem,
  kSetProgress,
  kSetProgressText,
  kProcessEvents,
  kPause,
  kOutputPath,
  kCheckSameFile,
  kReadSource,
  kWriteHeader,
  kResetNesting,
  kLineEvents,
  kLineProgress,
  kConvertLine,
  kWriteLine,
  kReadLine,
  kCloseResult,
  // One source in exact conversion:
  kReadExactSource,
  kConvertExact,
  kWriteExact,
};

class ConversionRun {
 public:
  explicit ConversionRun(ConversionHost& host);

  // The run. Does nothing while a run is in progress (a press that arrives
  // while the run lets events through).
  void PushButton7_Click();
  bool ConversionBusy() const { return busy_; }

  // One source of the list (`index` from 1) as the run converts it, for a
  // caller that hands out the sources itself; what stops it is reported to
  // the host as its failure. The output folder is not checked again.
  void ConvertSource(int index, const OutputOptions& options);

  // Whether a large source is read, and its lines recognised, on a second
  // thread while the lines before are converted (on by default). Runs that
  // already share the cores among themselves gain nothing from it.
  void SetReadAhead(bool read_ahead) { read_ahead_ = read_ahead; }

 private:
  void ConvertItem(int index, const OutputOptions& options);
  void ConvertLines(const std::string& source, const std::string& result, std::istream* in,
                    std::ostream* out, int index);
  void ConvertExact(const std::string& source, const std::string& result, std::istream* in,
                    std::ostream* out, int index);
  bool OpenResult(const std::string& result, std::ostream* out, bool unicode, std::string* err);
  void SetProgress(int index, double fraction);
  void Fail(const std::string& source, const std::string& path, const std::string& reason,
            const std::string& description);
  void FailReading(const std::string& source, const std::string& named, const std::string& err);
  void FailWriting(const std::string& source, const std::string& result, const std::string& err);

  ConversionHost& host_;
  bool busy_ = false;
  bool read_ahead_ = true;
  RunStatement statement_ = RunStatement::kCheckBusy;
  LineTransformer transformer_;
  SourceReader reader_;
  OutputFile output_;
  TextBuffer produced_;  // the text of one line for a Unicode result
};

}  // namespace brindlemoor
