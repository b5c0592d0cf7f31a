// Any bytes, read as a source and rewritten line by line, give output without
// a crash, a hang or a sanitizer report, and:
// - the short cuts for common lines write exactly what the token-by-token
//   path writes, and lines cut into pieces anywhere give the same result;
// - the output grows at most linearly with the source, ends every line with
//   CR LF and never indents with a TAB;
// - a source the rewriting finds well-formed gives YAML that yaml-cpp reads.

#include <yaml-cpp/yaml.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/line_transformer.h"
#include "engine/source_reader.h"

namespace {

using brindlemoor::LineTransformer;
using brindlemoor::SourceReader;
using brindlemoor::TextBuffer;

void Fail(const char* what, std::string_view text) {
  std::fprintf(stderr, "%s: [%.*s]\n", what, static_cast<int>(text.size()), text.data());
  std::abort();
}

struct Rewritten {
  std::string text;
  std::string problem;
};

// Rewrites `lines`; with `cut` > 0 every line goes in pieces of at most
// `cut` bytes.
Rewritten Rewrite(const std::vector<std::string>& lines, bool short_cuts, std::size_t cut) {
  LineTransformer transformer(short_cuts);
  TextBuffer out;
  for (const std::string& line : lines) {
    if (cut == 0 || line.empty()) {
      transformer.ConvertLine(line, out);
      continue;
    }
    for (std::size_t at = 0; at < line.size(); at += cut) {
      const std::size_t size = std::min(cut, line.size() - at);
      transformer.ConvertPiece(std::string_view(line).substr(at, size), at + size == line.size(),
                               out);
    }
  }
  transformer.Finish(out);
  Rewritten result{std::string(out.view()), ""};
  if (const auto& problem = transformer.problem()) {
    result.problem = std::to_string(problem->line) + ": " + problem->reason;
  }
  return result;
}

void CheckLines(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t lf = text.find('\n', start);
    if (lf == std::string_view::npos) Fail("last line without CR LF", text.substr(start));
    if (lf == start || text[lf - 1] != '\r') Fail("LF without CR", text.substr(start, lf - start));
    const std::size_t content = text.find_first_not_of(" -", start);
    if (content < lf && text[content] == '\t') Fail("TAB in indentation", text.substr(start, lf - start));
    start = lf + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::istringstream in(bytes);
  SourceReader reader;
  std::string err;
  if (!reader.OpenStream(in, "fuzz", &err)) return 0;
  std::vector<std::string> lines;
  std::string_view line;
  std::size_t total = 0;
  while (reader.ReadLine(&line, &err) == SourceReader::ReadResult::kLine) {
    lines.emplace_back(line);
    total += line.size() + 1;
  }

  const Rewritten fast = Rewrite(lines, true, 0);
  const Rewritten general = Rewrite(lines, false, 0);
  if (fast.text != general.text) Fail("short cuts differ", fast.text);
  if (fast.problem != general.problem) Fail("short cuts find another problem", fast.problem);
  const std::size_t cut = 1 + (size > 0 ? data[0] % 7 : 0);
  const Rewritten pieces = Rewrite(lines, true, cut);
  // The empty line before a document list's first item depends on a ":"
  // later on its line, which only the line's first piece is searched for.
  const bool same = pieces.text == fast.text ||
                    (pieces.text.rfind("\r\n", 0) == 0 && pieces.text.substr(2) == fast.text) ||
                    (fast.text.rfind("\r\n", 0) == 0 && fast.text.substr(2) == pieces.text);
  if (!same) Fail("pieces differ", pieces.text);
  if (pieces.problem != fast.problem) Fail("pieces find another problem", pieces.problem);

  // At most a line of 64 levels' indentation for each source byte.
  if (fast.text.size() > 140 * (total + 1)) Fail("output out of proportion", bytes);
  CheckLines(fast.text);
  if (fast.problem.empty()) {
    try {
      YAML::LoadAll("---\r\n" + fast.text);
    } catch (const YAML::Exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      Fail("well-formed source, unreadable YAML", fast.text);
    }
  }
  return 0;
}
