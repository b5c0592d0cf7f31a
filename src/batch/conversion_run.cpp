#include "batch/conversion_run.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <istream>
#include <new>
#include <optional>
#include <system_error>

#include "batch/output_path.h"
#include "engine/exact/byte_source.h"
#include "engine/exact/exact_converter.h"
#include "engine/exact/staged_result.h"
#include "engine/line_feed.h"
#include "filelist/path_checks.h"
#include "platform/error_report.h"

namespace brindlemoor {
namespace {

constexpr char kStandardInput[] = "standard input";
constexpr char kStandardOutput[] = "standard output";

// Engine messages read "<path>: <reason>"; the reason alone is kept apart.
std::string ReasonOf(const std::string& message, const std::string& path) {
  const std::string prefix = path + ": ";
  if (message.compare(0, prefix.size(), prefix) == 0) return message.substr(prefix.size());
  return message;
}

// True when writing `result` would overwrite `source` itself: the same file,
// also through a link or another spelling of its path. A result that does not
// exist yet cannot be the source (and a missing source is reported as such).
bool IsSameFile(const std::string& source, const std::string& result) {
  std::error_code ec;
  return std::filesystem::equivalent(source, result, ec) && !ec;
}

// Takes the drain off the transformer however a source ends: it refers to
// that source's result.
class DrainScope {
 public:
  explicit DrainScope(LineTransformer& transformer) : transformer_(transformer) {}
  ~DrainScope() { transformer_.SetDrain(nullptr); }
  DrainScope(const DrainScope&) = delete;
  DrainScope& operator=(const DrainScope&) = delete;

 private:
  LineTransformer& transformer_;
};

// The exact conversion's YAML into a staged result, in the source's format:
// UTF-8 as it is, or UTF-16LE with the mark FF FE for UTF-16/UTF-32 sources.
class ResultOutput : public exact::ExactOutput {
 public:
  explicit ResultOutput(exact::StagedResult& staged) : staged_(staged) {}

  bool Begin(bool unicode, std::string* err) override {
    unicode_ = unicode;
    if (started_ && !staged_.Restart(err)) return false;
    started_ = true;
    return !unicode_ || staged_.Write("\xFF\xFE", err);
  }
  bool Write(std::string_view yaml, std::string* err) override {
    if (!unicode_) return staged_.Write(yaml, err);
    wide_.clear();
    AppendUtf16Le(yaml, &wide_);
    return staged_.Write(wide_, err);
  }

 private:
  exact::StagedResult& staged_;
  bool unicode_ = false;
  bool started_ = false;
  std::string wide_;
};

// Guards the busy flag: cleared however the run ends.
class BusyScope {
 public:
  explicit BusyScope(bool& busy) : busy_(busy) { busy_ = true; }
  ~BusyScope() { busy_ = false; }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  bool& busy_;
};

}  // namespace

ConversionRun::ConversionRun(ConversionHost& host) : host_(host) {}

void ConversionRun::PushButton7_Click() {
  statement_ = RunStatement::kCheckBusy;
  if (busy_) return;
  BusyScope busy(busy_);

  statement_ = RunStatement::kCheckItems;
  if (host_.ItemCount() == 0) {
    host_.ShowNotice(std::string(kNoFilesAddedText));
    return;
  }
  statement_ = RunStatement::kReadOptions;
  const OutputOptions options = host_.CurrentOutputOptions();
  statement_ = RunStatement::kCheckFolder;
  if (!options.option2 && !IsFolder(options.text1)) {
    host_.ShowNotice(std::string(kFolderMissingText));
    return;
  }
  statement_ = RunStatement::kReadItemCount;
  const int count = host_.ItemCount();
  for (int index = 1; index <= count; ++index) {
    statement_ = RunStatement::kConvertItem;
    ConvertSource(index, options);
  }
  statement_ = RunStatement::kRestorePointer;
  host_.SetPointer(Pointer::Normal);
  statement_ = RunStatement::kResetProgress;
  host_.SetProgressValue(0);
  host_.SetProgressText(std::string(kIdleProgressText));
  statement_ = RunStatement::kShowDone;
  host_.ShowNotice(std::string(kDoneText));
}

void ConversionRun::ConvertSource(int index, const OutputOptions& options) {
  // Whatever else stops one source (memory for a huge line, say) is
  // reported and the run goes on with the next.
  std::string stopped;
  try {
    ConvertItem(index, options);
  } catch (const std::bad_alloc&) {
    stopped = "not enough memory";
  } catch (const std::exception& e) {
    stopped = e.what();
  }
  if (!stopped.empty()) {
    output_.Close(nullptr);
    reader_.Close();
    const std::string source = host_.ItemCount() >= index ? host_.ItemText(index) : "";
    Fail(source, source, stopped, "Cannot convert \"" + source + "\": " + stopped);
  }
}

void ConversionRun::ConvertItem(int index, const OutputOptions& options) {
  statement_ = RunStatement::kSetPointer;
  host_.SetPointer(Pointer::Hourglass);
  statement_ = RunStatement::kReadItem;
  if (index > host_.ItemCount()) {
    const std::string text = "List item " + std::to_string(index) + " no longer exists.";
    Fail(std::string(), std::string(), text, text);
    return;
  }
  const std::string source = host_.ItemText(index);
  statement_ = RunStatement::kSetProgress;
  SetProgress(index, 0.0);
  statement_ = RunStatement::kSetProgressText;
  host_.SetProgressText(std::string(kProcessingText) + FileNameOf(source));
  statement_ = RunStatement::kProcessEvents;
  host_.ProcessEvents();
  statement_ = RunStatement::kPause;
  host_.Pause(kPauseSeconds);

  statement_ = RunStatement::kOutputPath;
  std::istream* in = nullptr;
  std::ostream* out = nullptr;
  const bool streams = host_.StreamsFor(source, &in, &out) && in != nullptr && out != nullptr;
  if (!streams) {
    in = nullptr;
    out = nullptr;
  }
  const std::string result =
      streams ? std::string(kStandardOutput) : OutputPathFor(source, options);
  statement_ = RunStatement::kCheckSameFile;
  if (!streams && IsSameFile(source, result)) {
    const std::string reason = "not converted: its result would replace the source itself";
    Fail(source, source, reason,
         "\"" + source + "\" is not converted: its result would replace the source itself.");
    return;
  }
  if (options.exact) {
    ConvertExact(source, result, in, out, index);
  } else {
    ConvertLines(source, result, in, out, index);
  }
}

void ConversionRun::ConvertLines(const std::string& source, const std::string& result,
                                 std::istream* in, std::ostream* out, int index) {
  const std::string named = in != nullptr ? std::string(kStandardInput) : source;
  std::string err;
  std::string_view piece;
  bool ends_line = true;
  // The source is opened and its first line read before the result is
  // touched, so a source that cannot be read leaves an earlier result as it
  // was.
  statement_ = RunStatement::kReadSource;
  const bool opened =
      in != nullptr ? reader_.OpenStream(*in, kStandardInput, &err) : reader_.Open(source, &err);
  SourceReader::ReadResult read =
      opened ? reader_.ReadPiece(&piece, &ends_line, &err) : SourceReader::ReadResult::kError;
  if (read == SourceReader::ReadResult::kError) {
    reader_.Close();
    FailReading(source, named, err);
    return;
  }

  statement_ = RunStatement::kWriteHeader;
  if (!OpenResult(result, out, reader_.SourceIsUnicode(), &err) ||
      !output_.WriteLine("---", &err)) {
    output_.Close(nullptr);
    reader_.Close();
    FailWriting(source, result, err);
    return;
  }
  statement_ = RunStatement::kResetNesting;
  transformer_.ResetNesting();

  const bool events = host_.WantsEvents();
  // Plain output takes the produced text straight into the result's buffer;
  // Unicode output gets it through Write(), which converts it.
  TextBuffer* const direct = output_.PlainBuffer();
  TextBuffer& produced = direct != nullptr ? *direct : produced_;
  bool write_failed = false;
  const auto write_produced = [&] {
    if (!write_failed) {
      write_failed = !(direct != nullptr ? output_.Commit(&err) : output_.Write(produced.view(), &err));
    }
    if (write_failed || direct == nullptr) produced.Clear();
    return !write_failed;
  };
  // A string too long to hold in memory is passed on while it is written.
  transformer_.SetDrain([&](TextBuffer&) { write_produced(); });
  const DrainScope drain_scope(transformer_);
  // The bar moves on the first piece and then every 64: the value changes
  // too little between neighbouring lines to be seen, and computing it for
  // every line would cost a fair share of the run.
  std::uint64_t piece_number = 0;
  // Reads the source ahead, when it does, until it is destroyed.
  std::optional<LineFeed> feed;
  const auto write_or_fail = [&] {
    statement_ = RunStatement::kWriteLine;
    if (write_produced()) return true;
    feed.reset();  // the reader is its own again
    output_.Close(nullptr);
    reader_.Close();
    FailWriting(source, result, err);
    return false;
  };
  while (read == SourceReader::ReadResult::kLine) {
    statement_ = RunStatement::kLineEvents;
    if (events) host_.ProcessEvents();
    statement_ = RunStatement::kLineProgress;
    if (piece_number++ % 64 == 0) SetProgress(index, reader_.FractionConsumed());
    statement_ = RunStatement::kConvertLine;
    // What a line produces reaches the result in one write.
    transformer_.ConvertPiece(piece, ends_line, produced);
    if (!write_or_fail()) return;
    statement_ = RunStatement::kReadLine;
    if (!events) {
      // Without events to let through after each line, the rest comes in
      // runs of whole lines; a large file's are read ahead.
      feed.emplace(reader_, read_ahead_ && reader_.KnownSize() >= LineFeed::kReadAheadFrom);
      for (;;) {
        const LineFeed::Run& run = feed->Next();
        if (run.kind == LineFeed::Run::Kind::kEnd) {
          read = run.read;
          err = run.err;
          break;
        }
        statement_ = RunStatement::kLineProgress;
        SetProgress(index, run.fraction);
        statement_ = RunStatement::kConvertLine;
        if (run.kind == LineFeed::Run::Kind::kPiece) {
          transformer_.ConvertPiece(run.text, run.ends_line, produced);
        } else if (run.recognised != nullptr) {
          transformer_.ConvertRecognisedLines(run.text, *run.recognised, produced);
        } else {
          transformer_.ConvertLines(run.text, produced);
        }
        if (!write_or_fail()) return;
        statement_ = RunStatement::kReadLine;
      }
      feed.reset();
      break;
    }
    read = reader_.ReadPiece(&piece, &ends_line, &err);
  }
  reader_.Close();
  if (read == SourceReader::ReadResult::kError) {
    output_.Close(nullptr);
    FailReading(source, named, err);
    return;
  }
  statement_ = RunStatement::kConvertLine;
  transformer_.Finish(produced);
  if (!write_or_fail()) return;
  if (const auto& problem = transformer_.problem()) {
    host_.ReportWarning(source, "line " + std::to_string(problem->line) +
                                    ": not well-formed JSON (" + problem->reason +
                                    "); the result may not hold its data");
  }
  statement_ = RunStatement::kLineProgress;
  SetProgress(index, 1.0);
  statement_ = RunStatement::kCloseResult;
  if (!output_.Close(&err)) {
    FailWriting(source, result, err);
    return;
  }
  host_.SourceConverted(source, result);
}

// Converts as the source is read; the result is put in place only once the
// whole source converted (see StagedResult), so refused JSON, a failed write
// or a stopped program never leave a half result or spoil an earlier one.
void ConversionRun::ConvertExact(const std::string& source, const std::string& result,
                                 std::istream* in, std::ostream* out, int index) {
  const std::string named = in != nullptr ? std::string(kStandardInput) : source;
  std::string err;
  statement_ = RunStatement::kReadExactSource;
  exact::FileByteSource file;
  std::optional<exact::StreamByteSource> stream;
  exact::ByteSource* input = &file;
  if (in != nullptr) {
    input = &stream.emplace(*in);
  } else if (!file.Open(source, &err)) {
    FailReading(source, named, err);
    return;
  }

  statement_ = RunStatement::kWriteExact;
  exact::StagedResult staged;
  if (!(out != nullptr ? staged.OpenForStream(*out, &err) : staged.Open(result, &err))) {
    FailWriting(source, result, err);
    return;
  }

  statement_ = RunStatement::kConvertExact;
  ResultOutput output(staged);
  exact::ExactReport report;
  // The encoding note comes first, then the repeated keys as they are found.
  bool noted = false;
  const auto note_encoding = [&] {
    if (!noted && !report.encoding_note.empty()) host_.ReportWarning(source, report.encoding_note);
    noted = true;
  };
  const auto warn = [&](const std::string& warning) {
    note_encoding();
    host_.ReportWarning(source, "warning: " + warning);
  };
  const bool converted = exact::ConvertJsonToYaml(*input, output, &report, warn);
  note_encoding();
  if (!converted) {
    switch (report.outcome) {
      case exact::ExactReport::Outcome::kReadFailed:
        statement_ = RunStatement::kReadExactSource;
        FailReading(source, named, report.reason);
        break;
      case exact::ExactReport::Outcome::kWriteFailed:
        statement_ = RunStatement::kWriteExact;
        FailWriting(source, result, report.reason);
        break;
      case exact::ExactReport::Outcome::kConverted:
      case exact::ExactReport::Outcome::kRefused: {
        const std::string reason = "line " + std::to_string(report.error.line) + ", column " +
                                   std::to_string(report.error.column) + ": " +
                                   report.error.reason;
        Fail(source, source, reason, named + ": " + reason);
        break;
      }
    }
    return;  // the staged result goes, an earlier result stays
  }
  SetProgress(index, 1.0);

  statement_ = RunStatement::kWriteExact;
  if (!staged.Commit(&err)) {
    FailWriting(source, result, err);
    return;
  }
  host_.SourceConverted(source, result);
}

bool ConversionRun::OpenResult(const std::string& result, std::ostream* out, bool unicode,
                               std::string* err) {
  if (out != nullptr) return output_.OpenStream(*out, result, unicode, err);
  return output_.Open(result, OutputFile::Mode::kReplace, unicode, host_.WriteThrough(), err);
}

// ((i - 1) + share of source i done) / c × 100, with c the list's length at
// this moment: climbs from 0 to 100 over the run and never passes 100.
void ConversionRun::SetProgress(int index, double fraction) {
  int count = host_.ItemCount();
  if (count < index) count = index;
  double value = ((index - 1) + fraction) / count * 100.0;
  if (value > 100.0) value = 100.0;
  if (value < 0.0) value = 0.0;
  host_.SetProgressValue(value);
}

void ConversionRun::Fail(const std::string& source, const std::string& path,
                         const std::string& reason, const std::string& description) {
  RunFailure failure;
  failure.source = source;
  failure.path = path;
  failure.reason = reason;
  failure.description = description;
  failure.statement = StatementNumber(statement_);
  host_.ReportFailure(failure);
}

void ConversionRun::FailReading(const std::string& source, const std::string& named,
                                const std::string& err) {
  const std::string reason = ReasonOf(err, named);
  Fail(source, source, reason, "Cannot read \"" + named + "\": " + reason);
}

void ConversionRun::FailWriting(const std::string& source, const std::string& result,
                                const std::string& err) {
  const std::string reason = ReasonOf(err, result);
  Fail(source, result, reason, "Cannot write \"" + result + "\": " + reason);
}

}  // namespace brindlemoor
