/*
 * Runs the converter from a command line. ParseArguments validates the arguments into Options,
 * RunCli expands folder PATHs into their ".json" files, and CliHost adapts the conversion run's
 * host calls to the terminal: progress on one redrawn standard-error line, notices, warnings and
 * failures as prefixed error lines, and the converted-file listing on standard output. The work
 * then goes either to RunInParallel or to a single ConversionRun. The exit status combines
 * folder-scan errors with the failures CliHost records.
 */
#include "cli/cli.h"

#include <charconv>
#include <cmath>
#include <istream>
#include <ostream>

#include "batch/conversion_host.h"
#include "batch/conversion_run.h"
#include "cli/parallel_run.h"
#include "filelist/folder_files.h"
#include "filelist/path_checks.h"

namespace brindlemoor {
namespace {

constexpr char kProgram[] = "brindlemoor-cli";
// As a PATH, "-" means standard input to standard output; it is never taken as an option or
// scanned as a folder.
constexpr char kStandardStreams[] = "-";

constexpr char kUsage[] =
    "Usage: brindlemoor-cli [-o DIR] [-j N] [-q] [--exact] PATH...\n"
    "  or:  brindlemoor-cli -h | --help | --version\n";

constexpr char kHelp[] =
    "\n"
    "Converts JSON files into YAML files. Each result is the source's name with\n"
    "the extension \".yml\", written beside the source (or in DIR), replacing a\n"
    "file of that name.\n"
    "\n"
    "PATH is a file, a folder (every \".json\" file beneath it), or \"-\" to read\n"
    "standard input and write the YAML to standard output.\n"
    "\n"
    "Options:\n"
    "  -o, --output-dir DIR  write every result into the existing folder DIR\n"
    "  -j, --jobs N          convert up to N files at once (default 1; 0: one per\n"
    "                        processor core); the lines printed keep PATH order\n"
    "  -q, --quiet           do not list the converted files\n"
    "      --exact           parse the JSON and write standard YAML that loads to\n"
    "                        the same data; invalid JSON is refused\n"
    "  -h, --help            show this help and exit\n"
    "      --version         show the version and exit\n"
    "\n"
    "Exit status:\n"
    "  0  every source converted\n"
    "  1  a source could not be read, converted or written (the others still were)\n"
    "  2  bad usage: an unknown option, no PATH, or an output folder that does not\n"
    "     exist\n";

// Filled by ParseArguments and then read by CliHost through a reference, so it must outlive the
// host.
struct Options {
  bool quiet = false;
  bool exact = false;
  bool has_output_dir = false;
  std::string output_dir;
  std::size_t jobs = 1;  // 0: one per processor core
  std::vector<std::string> paths;
  bool names_standard_streams = false;  // "-" is among the paths
};

// The run's host on a command line: the sources are the expanded PATHs, the
// screen is standard output and standard error, nothing pauses, and results
// are written in large blocks.
class CliHost : public ConversionHost {
 public:
  CliHost(const Options& options, std::vector<std::string> items, CliStreams& streams)
      : options_(options), items_(std::move(items)), streams_(streams) {
    // Progress is drawn only for more than one item, and only when standard error is a terminal,
    // since the carriage returns and erase sequences would otherwise end up in the output as text.
    show_progress_ = streams_.err_is_terminal && !options_.quiet && items_.size() > 1;
  }

  bool failed() const { return failed_; }
  const std::vector<std::string>& items() const { return items_; }

  int ItemCount() override { return static_cast<int>(items_.size()); }
  // Indexes are 1-based: index 1 returns items_[0], and at() throws for anything outside 1..size.
  std::string ItemText(int index) override {
    return items_.at(static_cast<std::size_t>(index - 1));
  }
  OutputOptions CurrentOutputOptions() override {
    OutputOptions result;
    // Exactly one of option1 and option2 is set, so OutputPathFor puts results in DIR or beside
    // the source, never in the bare-name branch.
    result.option1 = options_.has_output_dir;
    result.option2 = !options_.has_output_dir;
    result.text1 = options_.output_dir;
    result.exact = options_.exact;
    return result;
  }

  // Progress is floored to a whole percent and redrawn only on a change: 41.2 and then 41.9 both
  // give 41, so the second call draws nothing.
  void SetProgressValue(double value) override {
    const int percent = static_cast<int>(std::floor(value));
    if (percent == percent_) return;
    percent_ = percent;
    DrawProgress();
  }
  void SetProgressText(const std::string& text) override {
    const std::string prefix(kProcessingText);
    // A text starting with kProcessingText marks the next source: the counter advances and the
    // rest of the text becomes the displayed name. Any other text just clears the line.
    if (text.compare(0, prefix.size(), prefix) == 0) {
      ++current_;
      name_ = text.substr(prefix.size());
      DrawProgress();
    } else {
      ClearProgress();
    }
  }
  // A command line has no pointer, event loop or pause, so these hooks do nothing.
  void SetPointer(Pointer) override {}
  void ProcessEvents() override {}
  bool WantsEvents() const override { return false; }
  void Pause(double) override {}

  void ShowNotice(const std::string& text) override {
    // The completion notice is dropped; any other notice is printed after the progress line is
    // cleared.
    if (text == kDoneText) return;
    ClearProgress();
    streams_.err << kProgram << ": " << text << '\n';
  }
  void ReportFailure(const RunFailure& failure) override {
    failed_ = true;
    ClearProgress();
    streams_.err << kProgram << ": ";
    // Three forms: no source gives the description alone; no path, or a path equal to the source,
    // gives "source: reason"; otherwise "source: cannot write path: reason".
    if (failure.source.empty()) {
      streams_.err << failure.description << '\n';
    } else if (failure.path.empty() || failure.path == failure.source) {
      streams_.err << failure.source << ": " << failure.reason << '\n';
    } else {
      streams_.err << failure.source << ": cannot write " << failure.path << ": " << failure.reason
                   << '\n';
    }
  }
  void SourceConverted(const std::string& source, const std::string& result) override {
    // With "-" standard output carries YAML: no listing goes in between.
    if (options_.quiet || options_.names_standard_streams) return;
    ClearProgress();
    streams_.out << source << " -> " << result << '\n';
    // Both streams share the screen while a progress line is drawn.
    if (show_progress_) streams_.out.flush();
  }
  void ReportWarning(const std::string& source, const std::string& text) override {
    ClearProgress();
    // One write per line: standard error writes out every insertion, and a
    // source may have millions of warnings.
    streams_.err << std::string(kProgram) + ": " + source + ": " + text + '\n';
  }
  bool WriteThrough() const override { return false; }
  bool StreamsFor(const std::string& source, std::istream** in, std::ostream** out) override {
    // Only "-" gets the host's streams; other sources return false and leave *in and *out
    // untouched.
    if (source != kStandardStreams) return false;
    *in = &streams_.in;
    *out = &streams_.out;
    return true;
  }

 private:
  void DrawProgress() {
    // Nothing is drawn before the first source is announced. A percent_ still at -1 shows as 0,
    // and "\x1b[K" erases what a longer earlier name left on the line.
    if (!show_progress_ || current_ == 0) return;
    streams_.err << '\r' << kProgram << ": " << (percent_ < 0 ? 0 : percent_) << "% (" << current_
                 << '/' << items_.size() << ") " << name_ << "\x1b[K" << std::flush;
    drawn_ = true;
  }
  void ClearProgress() {
    // Only a drawn line is erased, so a non-terminal standard error never receives the escape
    // sequence.
    if (!drawn_) return;
    streams_.err << "\r\x1b[K" << std::flush;
    drawn_ = false;
  }

  const Options& options_;
  std::vector<std::string> items_;
  CliStreams& streams_;
  bool show_progress_ = false;
  bool drawn_ = false;
  bool failed_ = false;
  // Starting at -1 means the first value, even 0, counts as a change and draws.
  int percent_ = -1;
  std::size_t current_ = 0;
  std::string name_;
};

int UsageError(CliStreams& streams, const std::string& message) {
  streams.err << kProgram << ": " << message << '\n'
              << kUsage << "Try 'brindlemoor-cli --help' for more information.\n";
  return kCliUsage;
}

// Reads the N of -j N: a whole number from 0 up.
bool ParseJobs(const std::string& text, std::size_t* jobs) {
  // from_chars into an unsigned type refuses signs and overflow, and stop must reach the end: "4"
  // is accepted, "4x" and "-1" are refused.
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, *jobs);
  return !text.empty() && error == std::errc() && stop == end;
}

// Parses `args` into `options`; returns -1 to go on, else the exit status.
int ParseArguments(const std::vector<std::string>& args, Options* options, CliStreams& streams) {
  bool only_paths = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Empty arguments, "-", anything not starting with "-", and everything after "--" are paths.
    // Help and version return at once without looking at later arguments, so "--help --bogus"
    // exits 0 while "--bogus --help" is a usage error.
    if (only_paths || arg == kStandardStreams || arg.empty() || arg[0] != '-') {
      options->paths.push_back(arg);
    } else if (arg == "--") {
      only_paths = true;
    } else if (arg == "-h" || arg == "--help") {
      streams.out << kUsage << kHelp;
      return kCliSuccess;
    } else if (arg == "--version") {
      streams.out << kProgram << ' ' << BRINDLEMOOR_VERSION << '\n';
      return kCliSuccess;
    } else if (arg == "-q" || arg == "--quiet") {
      options->quiet = true;
    } else if (arg == "--exact") {
      options->exact = true;
    } else if (arg == "-o" || arg == "--output-dir") {
      if (i + 1 == args.size()) return UsageError(streams, "option " + arg + " needs a folder");
      options->has_output_dir = true;
      // The next argument is taken as the folder even if it starts with "-".
      options->output_dir = args[++i];
    } else if (arg == "-j" || arg == "--jobs") {
      if (i + 1 == args.size()) return UsageError(streams, "option " + arg + " needs a number");
      const std::string& value = args[++i];
      if (!ParseJobs(value, &options->jobs)) {
        return UsageError(streams, "invalid number of jobs: " + value);
      }
    } else if (arg.rfind("--jobs=", 0) == 0 || arg.rfind("-j", 0) == 0) {
      // Attached forms: "-j4" cuts after 2 characters and "--jobs=4" after 7. Both give "4", and
      // arg[1] tells the two prefixes apart. The bare "-j" and "--jobs" are matched earlier.
      const std::string value = arg.substr(arg[1] == 'j' ? 2 : 7);
      if (!ParseJobs(value, &options->jobs)) {
        return UsageError(streams, "invalid number of jobs: " + value);
      }
    } else if (arg.rfind("--output-dir=", 0) == 0) {
      options->has_output_dir = true;
      // The 13 characters are "--output-dir="; "-oout" below gives "out".
      options->output_dir = arg.substr(13);
    } else if (arg.rfind("-o", 0) == 0) {
      options->has_output_dir = true;
      options->output_dir = arg.substr(2);
    } else {
      return UsageError(streams, "unknown option: " + arg);
    }
  }
  // These checks run after the whole list has been read: at least one PATH, at most one "-", and
  // an output folder that already exists, all before any conversion starts.
  if (options->paths.empty()) return UsageError(streams, "no PATH given");
  int streams_named = 0;
  for (const std::string& path : options->paths) streams_named += path == kStandardStreams;
  if (streams_named > 1) return UsageError(streams, "\"-\" can be given only once");
  options->names_standard_streams = streams_named == 1;
  if (options->has_output_dir && !IsFolder(options->output_dir)) {
    return UsageError(streams, options->output_dir + ": not an existing folder");
  }
  return -1;
}

}  // namespace

int RunCli(const std::vector<std::string>& args, CliStreams& streams) {
  Options options;
  const int parsed = ParseArguments(args, &options, streams);
  // A status of 0 or more means help, version or a usage error has already been printed.
  if (parsed >= 0) return parsed;

  // Folders become every ".json" file beneath them, as "Add All JSON File(s)
  // In Folder" adds them; anything else is a source as given.
  bool failed = false;
  std::vector<std::string> items;
  for (const std::string& path : options.paths) {
    if (path == kStandardStreams || !IsFolder(path)) {
      items.push_back(path);
      continue;
    }
    ScanHooks hooks;
    // A scan error is printed and makes the exit status 1, but the other PATHs are still expanded
    // and converted.
    hooks.report_error = [&](const std::string& description, int) {
      failed = true;
      streams.err << kProgram << ": " << description << '\n';
    };
    const std::vector<std::string> files = CollectFilesUnder(path, "*.json", hooks);
    // A folder without ".json" files only gets a message; it does not change the exit status.
    if (files.empty()) streams.err << kProgram << ": " << path << ": no .json files found\n";
    items.insert(items.end(), files.begin(), files.end());
  }
  // With nothing to convert, for example when only empty folders were given, the status is 0
  // unless a scan error occurred.
  if (items.empty()) return failed ? kCliFailure : kCliSuccess;

  // The host takes the item list, so from here on it is read through host.items().
  CliHost host(options, std::move(items), streams);
  const std::size_t jobs = options.jobs == 0 ? AvailableCores() : options.jobs;
  const bool streams_shared = streams.streams_are_files && options.names_standard_streams;
  // Parallel only with more than one job and item, and not when "-" is given while the streams are
  // files; otherwise a single ConversionRun, started by PushButton7_Click, drives the host
  // sequentially.
  if (jobs > 1 && host.items().size() > 1 && !streams_shared) {
    RunInParallel(host.items(), jobs, host);
  } else {
    ConversionRun run(host);
    run.PushButton7_Click();
  }
  // Flushes buffered YAML and listing lines before the status is returned.
  streams.out.flush();
  // 1 if any folder scan or any conversion reported a failure, else 0.
  return failed || host.failed() ? kCliFailure : kCliSuccess;
}

}  // namespace brindlemoor
