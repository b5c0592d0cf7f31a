// Speed of the line rewriting on generated JSON of the shape most files have:
// a list of records, each with scalars, a list of tags, a nested object and a
// list of objects; once pretty-printed (one member per line, taken in runs of
// whole lines as the command-line tool reads them) and once minified on a
// single line, which the rewriting takes in pieces.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/line_transformer.h"
#include "engine/text_buffer.h"

namespace {

using brindlemoor::LineTransformer;
using brindlemoor::TextBuffer;

constexpr std::size_t kDocumentBytes = 8u << 20;
// Minified text reaches the rewriting in pieces of this size.
constexpr std::size_t kPieceBytes = 1u << 20;

// One record as Python's json.dumps(indent=2) writes it inside the list.
constexpr std::string_view kPrettyRecord = R"(    {
      "id": #,
      "uuid": "52e6b438-f2a7-269e",
      "name": "Z\u00fcrich beta",
      "active": true,
      "score": 535.882,
      "code": "12:30",
      "tags": [
        "beta",
        "caf)" "\xC3\xA9" R"("
      ],
      "address": {
        "street": "89 north road",
        "city": "Willow",
        "zip": "09156",
        "geo": {
          "lat": -46.68066,
          "lon": 18.37701
        }
      },
      "contacts": [
        {
          "kind": "email",
          "value": "slate@example.org",
          "primary": true
        }
      ],
      "notes": null
    })";

constexpr std::string_view kCompactRecord =
    R"({"id":#,"uuid":"52e6b438-f2a7-269e","name":"Z\u00fcrich beta","active":true,)"
    R"("score":535.882,"code":"12:30","tags":["beta","caf)" "\xC3\xA9" R"("],)"
    R"("address":{"street":"89 north road","city":"Willow","zip":"09156",)"
    R"("geo":{"lat":-46.68066,"lon":18.37701}},)"
    R"("contacts":[{"kind":"email","value":"slate@example.org","primary":true}],"notes":null})";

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
  std::string out = pretty ? "{\n  \"version\": 3,\n  \"records\": [\n" : R"({"version":3,"records":[)";
  for (std::size_t id = 1; out.size() < kDocumentBytes; ++id) {
    if (id > 1) out += pretty ? ",\n" : ",";
    AppendRecord(out, pretty ? kPrettyRecord : kCompactRecord, id);
  }
  out += pretty ? "\n  ]\n}\n" : "]}";
  return out;
}

// The document as the reader delivers it: lines, and pieces of long lines.
struct Piece {
  std::string_view text;
  bool ends_line;
};

std::vector<Piece> SplitPieces(const std::string& text) {
  std::vector<Piece> pieces;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    while (end - start > kPieceBytes) {
      pieces.push_back({std::string_view(text.data() + start, kPieceBytes), false});
      start += kPieceBytes;
    }
    pieces.push_back({std::string_view(text.data() + start, end - start), true});
    start = end + 1;
  }
  return pieces;
}

// Runs of whole lines of about 64 KiB, as the reader holds them.
std::vector<std::string_view> SplitRuns(const std::string& text) {
  std::vector<std::string_view> runs;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', std::min(text.size(), start + (64u << 10)));
    end = end == std::string::npos ? text.size() : end + 1;
    runs.emplace_back(text.data() + start, end - start);
    start = end;
  }
  return runs;
}

void Convert(benchmark::State& state, bool pretty) {
  const std::string document = MakeDocument(pretty);
  const std::vector<Piece> pieces = SplitPieces(document);
  const std::vector<std::string_view> runs = SplitRuns(document);
  LineTransformer transformer;
  TextBuffer out;
  std::size_t produced = 0;
  for (auto _ : state) {
    transformer.ResetNesting();
    if (pretty) {
      for (const std::string_view run : runs) {
        transformer.ConvertLines(run, out);
        // A writer takes the text after each run.
        produced = out.size();
        out.Clear();
      }
    } else {
      for (const Piece& piece : pieces) {
        transformer.ConvertPiece(piece.text, piece.ends_line, out);
        produced = out.size();
        out.Clear();
      }
    }
    transformer.Finish(out);
    out.Clear();
  }
  benchmark::DoNotOptimize(produced);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document.size()));
  state.counters["lines"] = benchmark::Counter(
      static_cast<double>(state.iterations() * pieces.size()), benchmark::Counter::kIsRate);
}

void BM_PrettyRecords(benchmark::State& state) { Convert(state, true); }
void BM_MinifiedRecords(benchmark::State& state) { Convert(state, false); }

BENCHMARK(BM_PrettyRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MinifiedRecords)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
