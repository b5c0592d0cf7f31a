#pragma once
// What the conversion run needs from whoever drives it: the window answers
// with its list, options, progress bar and message boxes; the command-line
// tool and the tests answer with plain values.

#include <iosfwd>
#include <string>

#include "platform/pointer.h"

namespace brindlemoor {

// Where results go: Option1 sends them to the folder in Text1, Option2 beside
// each source. With neither selected the bare file name is used.
struct OutputOptions {
  bool option1 = true;
  bool option2 = false;
  std::string text1;
  bool exact = false;  // standard YAML through a real JSON parser
};

// One failure of the run, already phrased for the user.
struct RunFailure {
  std::string source;       // the source path concerned ("" when none)
  std::string reason;       // the system's reason, e.g. "No such file or directory",
                            // or what else stopped the source
  std::string description;  // full sentence naming the file and the reason
  int statement = 0;        // statement number of the run that failed
  std::string path;         // the file the reason concerns: the source or its result
};

class ConversionHost {
 public:
  virtual ~ConversionHost() = default;

  virtual int ItemCount() = 0;                   // current number of list items
  virtual std::string ItemText(int index) = 0;   // 1-based; a full path
  virtual OutputOptions CurrentOutputOptions() = 0;

  virtual void SetProgressValue(double value) = 0;  // 0 to 100
  virtual void SetProgressText(const std::string& text) = 0;
  virtual void SetPointer(Pointer pointer) = 0;

  // Lets the window process its pending events once.
  virtual void ProcessEvents() = 0;
  // False when ProcessEvents() does nothing (the command-line tool): the run
  // then skips calling it for every line of a source.
  virtual bool WantsEvents() const { return true; }
  // The pause before each source; the window waits with events flowing.
  virtual void Pause(double seconds) = 0;

  // A plain notice box ("No files added.", "Done.", ...).
  virtual void ShowNotice(const std::string& text) = 0;
  // A failure, shown by the window as its standard error report.
  virtual void ReportFailure(const RunFailure& failure) = 0;
  // A source converted; `result` is the output path.
  virtual void SourceConverted(const std::string& source, const std::string& result) {
    (void)source;
    (void)result;
  }
  // A note that does not stop a source, phrased for the user (e.g. "warning:
  // line 3, column 5: ..." for a repeated key in exact mode).
  virtual void ReportWarning(const std::string& source, const std::string& text) {
    (void)source;
    (void)text;
  }

  // True when every produced text must reach the file before the run goes
  // on (the window); false lets the writer buffer (the command-line tool).
  virtual bool WriteThrough() const { return true; }

  // Lets a host feed a source from a stream and take its result as a stream
  // (the command-line tool's "-": standard input to standard output). False
  // (the default) means the source and its result are files.
  virtual bool StreamsFor(const std::string& source, std::istream** in, std::ostream** out) {
    (void)source;
    (void)in;
    (void)out;
    return false;
  }
};

}  // namespace brindlemoor
