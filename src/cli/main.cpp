/*
 * Entry point: passes the arguments without the program name to RunCli with the process streams,
 * telling it whether standard error is a terminal and whether standard input or output is a
 * regular file, then flushes standard output and returns the status.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "cli/cli.h"

namespace {

bool IsRegularFile(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  std::vector<std::string> args(argv + 1, argv + argc);
  brindlemoor::CliStreams streams{std::cin, std::cout, std::cerr, isatty(STDERR_FILENO) == 1,
                                  IsRegularFile(STDIN_FILENO) || IsRegularFile(STDOUT_FILENO)};
  const int status = brindlemoor::RunCli(args, streams);
  std::cout.flush();
  return status;
}
