// Speed of the line transformer on generated JSON: a pretty-printed document
// (nested objects, lists of objects, inline lists, strings with escapes) and
// the same records written compactly on one line.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/line_transformer.h"

namespace {

using brindlemoor::LineTransformer;

constexpr std::size_t kDocumentBytes = 8u << 20;

// One record of the pretty-printed document: members of the top-level
// object holding a nested object, an inline list, a list of scalars and a
// list of flat objects. The transformer's nesting state returns to its start
// after each record, as it does for any source whose lists hold no nested
// objects, so every record costs the same.
constexpr std::string_view kPrettyRecord = R"(  "record#": {
    "id": #,
    "name": "Item #",
    "active": true,
    "address": {
      "street": "12 Long Road, \"North\"",
      "city": "Brindle",
      "geo": {
        "lat": 51.5072,
        "lng": -0.1276
      }
    },
    "notes": null
  },
  "tags#": ["alpha", "beta", "gamma, delta"],
  "scores#": [
    12,
    7.5,
    "n/a"
  ],
  "children#": [
    {
      "id": 1,
      "path": "C:\\data\\x.json",
      "time": "12:30"
    },
    {
      "id": 2,
      "label": "caf\u00e9 )" "\xC3\xA9" R"("
    }
  ],
)";

// One record of the compact document, an element of a top-level list.
constexpr std::string_view kCompactRecord =
    R"({"id":#,"name":"Item #","tags":["alpha","beta","gamma, delta"],)"
    R"("street":"12 Long Road, \"North\"","lat":51.5072,"notes":null,)"
    R"("path":"C:\\data\\x.json","time":"12:30","label":"caf\u00e9"},)";

// Appends `record` with every "#" replaced by `id`.
void AppendRecord(std::string& out, std::string_view record, std::size_t id) {
  const std::string number = std::to_string(id);
  for (char c : record) {
    if (c == '#') {
      out += number;
    } else {
      out += c;
    }
  }
}

std::string MakeDocument(bool pretty) {
  std::string out = pretty ? "{\n" : "[";
  for (std::size_t id = 1; out.size() < kDocumentBytes; ++id) {
    AppendRecord(out, pretty ? kPrettyRecord : kCompactRecord, id);
  }
  out += pretty ? "  \"end\": 0\n}\n" : "{}]";
  return out;
}

std::vector<std::string_view> SplitLines(const std::string& text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.emplace_back(text.data() + start, end - start);
    start = end + 1;
  }
  return lines;
}

void Report(benchmark::State& state, std::size_t bytes, std::size_t lines) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["lines"] = benchmark::Counter(
      static_cast<double>(state.iterations() * lines), benchmark::Counter::kIsRate);
}

// Appending every produced text to one reused buffer, as a writer does.
void ConvertInto(benchmark::State& state, bool pretty, bool short_cuts = true) {
  const std::string document = MakeDocument(pretty);
  const std::vector<std::string_view> lines = SplitLines(document);
  LineTransformer transformer(short_cuts);
  std::string out;
  for (auto _ : state) {
    transformer.ResetNesting();
    for (std::string_view line : lines) {
      transformer.ConvertLineInto(line, out);
      if (out.size() > (1u << 16)) out.clear();
    }
    benchmark::DoNotOptimize(out.data());
    out.clear();
  }
  Report(state, document.size(), lines.size());
}

// The list of produced texts per line.
void ConvertToList(benchmark::State& state, bool pretty) {
  const std::string document = MakeDocument(pretty);
  const std::vector<std::string_view> lines = SplitLines(document);
  LineTransformer transformer;
  std::vector<std::string> produced;
  for (auto _ : state) {
    transformer.ResetNesting();
    for (std::string_view line : lines) {
      produced.clear();
      transformer.ConvertLine(line, produced);
      benchmark::DoNotOptimize(produced.data());
    }
  }
  Report(state, document.size(), lines.size());
}

void BM_PrettyConvertLineInto(benchmark::State& state) { ConvertInto(state, true); }
void BM_PrettyConvertLine(benchmark::State& state) { ConvertToList(state, true); }
void BM_CompactConvertLineInto(benchmark::State& state) { ConvertInto(state, false); }
// Every line through the general rewriting, for comparison.
void BM_PrettyGeneralRewriting(benchmark::State& state) { ConvertInto(state, true, false); }
void BM_CompactConvertLine(benchmark::State& state) { ConvertToList(state, false); }

BENCHMARK(BM_PrettyConvertLineInto)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrettyConvertLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompactConvertLineInto)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompactConvertLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrettyGeneralRewriting)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
