#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "cli/cli.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  std::vector<std::string> args(argv + 1, argv + argc);
  brindlemoor::CliStreams streams{std::cin, std::cout, std::cerr, isatty(STDERR_FILENO) == 1};
  const int status = brindlemoor::RunCli(args, streams);
  std::cout.flush();
  return status;
}
