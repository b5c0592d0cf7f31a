// exact_convert_tool: converts one JSON file with the exact converter, for the
// round-trip check and the benchmark. Usage: exact_convert_tool SOURCE OUTPUT
// (OUTPUT "-" writes to standard output). Repeated keys are reported on
// standard error; a refused source writes no output and exits with 1.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "engine/exact/exact_converter.h"
#include "engine/whole_file.h"

namespace {

bool WriteFile(const std::string& path, const std::string& text, std::string* err) {
  std::FILE* f = path == "-" ? stdout : std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    *err = path + ": " + std::strerror(errno);
    return false;
  }
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  int saved = errno;
  if (std::fflush(f) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  if (f != stdout && std::fclose(f) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  if (!ok) *err = path + ": " + std::strerror(saved);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: exact_convert_tool SOURCE OUTPUT\n";
    return 2;
  }
  const std::string source = argv[1];
  std::string bytes, err;
  if (!brindlemoor::ReadWholeFile(source, &bytes, &err)) {
    std::cerr << err << '\n';
    return 1;
  }
  brindlemoor::exact::DecodedSource decoded;
  if (!brindlemoor::exact::DecodeSourceBytes(bytes, &decoded, &err)) {
    std::cerr << source << ": " << err << '\n';
    return 1;
  }
  bytes.clear();
  bytes.shrink_to_fit();
  std::string yaml;
  std::vector<std::string> warnings;
  brindlemoor::exact::ExactError error;
  if (!brindlemoor::exact::ConvertJsonToYaml(decoded.utf8, &yaml, &warnings, &error)) {
    std::cerr << source << ": line " << error.line << ", column " << error.column << ": "
              << error.reason << '\n';
    return 1;
  }
  for (const std::string& w : warnings) std::cerr << source << ": " << w << '\n';
  if (!WriteFile(argv[2], yaml, &err)) {
    std::cerr << err << '\n';
    return 1;
  }
  return 0;
}
