// exact_convert_tool: converts one JSON file with the exact converter, for the
// round-trip check and the benchmark. Usage: exact_convert_tool SOURCE OUTPUT
// (OUTPUT "-" writes to standard output). The YAML is always written as
// UTF-8. Warnings go to standard error; a refused source writes no output
// and exits with 1.

#include <iostream>
#include <string>

#include "engine/exact/byte_source.h"
#include "engine/exact/exact_converter.h"
#include "engine/exact/staged_result.h"

namespace {

// Writes into a staged result: what an attempt that started over wrote is
// dropped, and the result appears only when complete.
class StagedOutput : public brindlemoor::exact::ExactOutput {
 public:
  explicit StagedOutput(brindlemoor::exact::StagedResult& staged) : staged_(staged) {}
  bool Begin(bool, std::string* err) override { return staged_.Restart(err); }
  bool Write(std::string_view yaml, std::string* err) override { return staged_.Write(yaml, err); }

 private:
  brindlemoor::exact::StagedResult& staged_;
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
  brindlemoor::exact::StagedResult staged;
  if (!(target == "-" ? staged.OpenForStream(std::cout, &err) : staged.Open(target, &err))) {
    std::cerr << target << ": " << err << '\n';
    return 1;
  }
  StagedOutput out(staged);
  brindlemoor::exact::ExactReport report;
  const bool converted = brindlemoor::exact::ConvertJsonToYaml(in, out, &report);
  if (!report.encoding_note.empty()) std::cerr << source << ": " << report.encoding_note << '\n';
  for (const std::string& w : report.warnings) std::cerr << source << ": warning: " << w << '\n';
  if (!converted) {
    using Outcome = brindlemoor::exact::ExactReport::Outcome;
    std::cerr << source << ": ";
    if (report.outcome == Outcome::kRefused) {
      std::cerr << "line " << report.error.line << ", column " << report.error.column << ": "
                << report.error.reason << '\n';
    } else {
      std::cerr << report.reason << '\n';
    }
    return 1;
  }
  if (!staged.Commit(&err)) {
    std::cerr << target << ": " << err << '\n';
    return 1;
  }
  return 0;
}
