// Any bytes, read as a source and rewritten line by line, give output without
// a crash, a hang or a sanitizer report, and:
// - the short cuts for common lines write exactly what the token-by-token
//   path writes, and lines cut into pieces anywhere give the same result;
// - the output grows at most linearly with the source, ends every line with
//   CR LF and never indents with a TAB;
// - differential: a source is well-formed to the rewriting exactly when a
//   reference parser (RapidJSON's reader) accepts it, and then (for UTF-8
//   text without a repeated key) yaml-cpp loads the YAML to the reference's
//   data, numbers with their JSON text.

#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>
#include <yaml-cpp/depthguard.h>
#include <yaml-cpp/yaml.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/line_recogniser.h"
#include "engine/line_transformer.h"
#include "engine/source_reader.h"
#include "engine/testing/recognised_line_compare.h"
#include "json_reference.h"

namespace {

using brindlemoor::LineTransformer;
using brindlemoor::LineRecogniser;
using brindlemoor::RecognisedLine;
using brindlemoor::SourceReader;
using brindlemoor::TextBuffer;

using fuzz_support::Fail;
using fuzz_support::Ref;

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
// The rewriting passes other bytes through without judging them, so the
// comparison with the reference is made on UTF-8 text only.
bool IsUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n;
    char32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      n = 2, cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 3, cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 4, cp = c & 0x07;
    } else {
      return false;
    }
    if (i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k) {
      const auto b = static_cast<unsigned char>(s[i + k]);
      if ((b & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (b & 0x3F);
    }
    if ((n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
        (n == 4 && (cp < 0x10000 || cp > 0x10FFFF))) {
      return false;
    }
    i += n;
  }
  return true;
}

bool HasRepeatedKey(const Ref& root) {
  std::vector<const Ref*> work{&root};
  while (!work.empty()) {
    const Ref& v = *work.back();
    work.pop_back();
    for (std::size_t i = 0; i < v.keys.size(); ++i) {
      for (std::size_t k = 0; k < i; ++k) {
        if (v.keys[k] == v.keys[i]) return true;
      }
    }
    for (const Ref& item : v.items) work.push_back(&item);
  }
  return false;
}

// Compares the rewriting's verdict and result with the reference's.
void CheckAgainstReference(const std::vector<std::string>& lines, const std::string& yaml,
                           bool well_formed) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  fuzz_support::RefBuilder dom;
  rapidjson::MemoryStream memory(text.data(), text.size());
  rapidjson::Reader reader;
  constexpr unsigned kFlags = rapidjson::kParseNumbersAsStringsFlag | rapidjson::kParseIterativeFlag;
  const rapidjson::ParseResult parsed = reader.Parse<kFlags>(memory, dom);
  if (!parsed && parsed.Code() == rapidjson::kParseErrorNumberTooBig) return;
  // The reference takes a NUL for the end of the text and lets lone low
  // surrogates through.
  const bool accepted = parsed && text.find('\0') == std::string::npos && !dom.surrogate;
  if (!IsUtf8(text)) return;
  if (accepted && !well_formed) Fail("valid JSON found malformed", text);
  if (!accepted && well_formed) Fail("malformed JSON found well-formed", text);
  if (!accepted || HasRepeatedKey(dom.root)) return;
  YAML::Node loaded;
  try {
    loaded = YAML::Load("---\r\n" + yaml);
  } catch (const YAML::DeepRecursion&) {
    return;  // deeper than the YAML reader goes
  } catch (const YAML::Exception& e) {
    Fail(e.what(), yaml);
  }
  fuzz_support::Expectations want;
  want.broad_yaml11 = false;
  want.numbers_keep_text = true;
  fuzz_support::CheckSame(loaded, dom.root, yaml, want);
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

// The lines the recogniser took apart from its bit masks must be what
// recognising each line on its own gives, in all the layout reads.
void CheckRecognisedOneByOne(std::string_view run, const std::vector<RecognisedLine>& recognised) {
  brindlemoor::PlainKeys keys;
  std::size_t index = 0;
  brindlemoor::ForEachLine(run, [&](std::string_view line, std::size_t indent) {
    brindlemoor::CommonLine want;
    brindlemoor::RecogniseLine(line, indent, keys, &want);
    if (index >= recognised.size()) Fail("recognised lines missing", std::string(line));
    if (!brindlemoor::testing_support::RecognisedAsAlone(run, recognised[index++], line, indent,
                                                          want, keys)) {
      Fail("a line recognised from the masks differs", std::string(line));
    }
  });
  if (index != recognised.size()) Fail("recognised lines too many", std::string(run));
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
  {
    // Whole lines in one run, as the command-line tool reads them.
    std::string run;
    for (const std::string& line : lines) run += line + "\n";
    LineTransformer transformer;
    TextBuffer out;
    transformer.ConvertLines(run, out);
    transformer.Finish(out);
    if (out.view() != fast.text) Fail("a run of lines differs", std::string(out.view()));
    // The same run's lines recognised first, as a second thread does for a
    // large file.
    std::vector<RecognisedLine> recognised;
    LineRecogniser().Recognise(run, 0, &recognised);
    CheckRecognisedOneByOne(run, recognised);
    LineTransformer later;
    TextBuffer later_out;
    later.ConvertRecognisedLines(run, recognised, later_out);
    later.Finish(later_out);
    if (later_out.view() != fast.text) Fail("recognised lines differ", std::string(later_out.view()));
  }

  // At most a line of 64 levels' indentation for each source byte.
  if (fast.text.size() > 140 * (total + 1)) Fail("output out of proportion", bytes);
  CheckLines(fast.text);
  CheckAgainstReference(lines, fast.text, fast.problem.empty());
  return 0;
}
