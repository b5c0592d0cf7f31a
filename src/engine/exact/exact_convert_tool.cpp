// exact_convert_tool: converts one JSON file with the exact converter, for the
// round-trip check and the benchmark. Usage: exact_convert_tool SOURCE OUTPUT
// (OUTPUT "-" writes to standard output). The YAML is always written as
// UTF-8. Warnings go to standard error; a refused source writes no output
// and exits with 1.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "engine/exact/byte_source.h"
#include "engine/exact/exact_converter.h"

namespace {

// Writes straight into a file; a refused source leaves it empty.
class FileOutput : public brindlemoor::exact::ExactOutput {
 public:
  explicit FileOutput(std::FILE* f) : f_(f) {}
  bool Begin(bool, std::string* err) override {
    if (std::fflush(f_) == 0 && (f_ == stdout || std::fseek(f_, 0, SEEK_SET) == 0)) return true;
    *err = std::strerror(errno);
    return false;
  }
  bool Write(std::string_view yaml, std::string* err) override {
    if (std::fwrite(yaml.data(), 1, yaml.size(), f_) == yaml.size()) return true;
    *err = std::strerror(errno);
    return false;
  }

 private:
  std::FILE* f_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: exact_convert_tool SOURCE OUTPUT\n";
    return 2;
  }
  const std::string source = argv[1];
  const std::string target = argv[2];
  brindlemoor::exact::FileByteSource in;
  std::string err;
  if (!in.Open(source, &err)) {
    std::cerr << source << ": " << err << '\n';
    return 1;
  }
  std::FILE* f = target == "-" ? stdout : std::fopen(target.c_str(), "wb");
  if (f == nullptr) {
    std::cerr << target << ": " << std::strerror(errno) << '\n';
    return 1;
  }
  FileOutput out(f);
  brindlemoor::exact::ExactReport report;
  const bool converted = brindlemoor::exact::ConvertJsonToYaml(in, out, &report);
  if (!report.encoding_note.empty()) std::cerr << source << ": " << report.encoding_note << '\n';
  for (const std::string& w : report.warnings) std::cerr << source << ": warning: " << w << '\n';
  bool ok = converted;
  if (!converted) {
    using Outcome = brindlemoor::exact::ExactReport::Outcome;
    std::cerr << source << ": ";
    if (report.outcome == Outcome::kRefused) {
      std::cerr << "line " << report.error.line << ", column " << report.error.column << ": "
                << report.error.reason << '\n';
    } else {
      std::cerr << report.reason << '\n';
    }
  }
  if (std::fflush(f) != 0) ok = false;
  if (f != stdout) {
    // A file shorter than what was written before an attempt started over.
    if (ok && ::ftruncate(fileno(f), std::ftell(f)) != 0) ok = false;
    if (std::fclose(f) != 0) ok = false;
    if (!converted) std::remove(target.c_str());
  }
  return ok ? 0 : 1;
}
