// Any bytes, read as a source and rewritten line by line, give output without
// a crash or a sanitizer report; both entry points of the transformer agree,
// with and without its short cuts for common lines, and the indentation of every produced text is made of spaces and list
// markers, never a TAB.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/line_transformer.h"

#if __has_include("engine/source_reader.h")
#include "engine/source_reader.h"
#define BRINDLEMOOR_FUZZ_READER 1
#endif

namespace {

using brindlemoor::LineTransformer;

void Fail(const char* what, std::string_view text) {
  std::fprintf(stderr, "%s: [%.*s]\n", what, static_cast<int>(text.size()), text.data());
  std::abort();
}

// The first line of a produced text is its prefix, a run of two-character
// units (two spaces or a list marker "- "), followed by trimmed text, which
// starts with neither a space nor a TAB. The check is exact when the source
// holds no "-" of its own, so only the prefix can hold one.
void CheckIndentation(std::string_view text) {
  text = text.substr(0, text.find("\r\n"));
  std::size_t i = 0;
  while (i + 1 < text.size() && (text[i] == ' ' || text[i] == '-') && text[i + 1] == ' ') i += 2;
  if (i < text.size() && (text[i] == '\t' || text[i] == ' ')) Fail("blank after the indentation", text);
}

// Converts `lines` through both entry points, and without the short cuts for
// common lines; all three must agree byte for byte.
template <typename NextLine>
void ConvertAll(bool check_indentation, NextLine&& next_line) {
  LineTransformer by_list;
  LineTransformer into_text;
  LineTransformer general(false);
  by_list.ResetNesting();
  into_text.ResetNesting();
  general.ResetNesting();
  std::vector<std::string> produced;
  std::string joined;
  std::string written;
  std::string written_in_general;
  std::string_view line;
  while (next_line(&line)) {
    produced.clear();
    by_list.ConvertLine(line, produced);
    into_text.ConvertLineInto(line, written);
    general.ConvertLineInto(line, written_in_general);
    if (!(general.state() == into_text.state())) Fail("short cut moved the state differently", line);
    for (const std::string& text : produced) {
      if (check_indentation) CheckIndentation(text);
      joined += text;
      joined += "\r\n";
    }
    if (by_list.state().NestLevel < 0) Fail("negative nesting level", line);
  }
  if (joined != written) Fail("entry points disagree", written);
  if (written_in_general != written) Fail("short cut gave another text", written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const bool check_indentation = input.find('-') == std::string_view::npos;

  // The raw bytes, split at LF with a CR before it dropped.
  std::size_t start = 0;
  bool done = false;
  ConvertAll(check_indentation, [&](std::string_view* line) {
    if (done) return false;
    std::size_t end = input.find('\n', start);
    if (end == std::string_view::npos) {
      end = input.size();
      done = true;
    }
    std::string_view text = input.substr(start, end - start);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    *line = text;
    start = end + 1;
    return true;
  });

#ifdef BRINDLEMOOR_FUZZ_READER
  // The same bytes as a source file: mark test, decoding and line splitting.
  std::istringstream stream{std::string(input)};
  brindlemoor::SourceReader reader;
  std::string err;
  if (reader.OpenStream(stream, "fuzz input", &err)) {
    // A "-" in decoded text has a 0x2D byte in the source too.
    ConvertAll(check_indentation, [&](std::string_view* line) {
      return reader.ReadLine(line, &err) == brindlemoor::SourceReader::ReadResult::kLine;
    });
  }
#endif
  return 0;
}
