#pragma once
// The command-line tool: converts the files, folders and standard input named
// on its command line with the window's conversion run.
//
//   brindlemoor-cli [-o DIR] [-j N] [-q] [--exact] PATH...
//   brindlemoor-cli -h | --help | --version

#include <iosfwd>
#include <string>
#include <vector>

namespace brindlemoor {

enum CliExit { kCliSuccess = 0, kCliFailure = 1, kCliUsage = 2 };

struct CliStreams {
  std::istream& in;    // read for the PATH "-"
  std::ostream& out;   // "SOURCE -> RESULT" lines, or the YAML of "-"
  std::ostream& err;   // failures, warnings and the progress line
  bool err_is_terminal = false;  // the progress line is shown only on a terminal
  // Standard input or output is a regular file, which another source may
  // read or write: with "-" among the sources they are then converted one
  // at a time, whatever the number of jobs, so that each sees the file as a
  // run of one at a time would.
  bool streams_are_files = false;
};

// Runs the tool on `args` (without the program name); returns the exit
// status: 0 when every source converted, 1 when any failed, 2 for bad usage.
int RunCli(const std::vector<std::string>& args, CliStreams& streams);

}  // namespace brindlemoor
