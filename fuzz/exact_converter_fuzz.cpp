// Differential fuzzing of the exact conversion. Any bytes either are refused,
// and a reference parser refuses the same text too, or give YAML that a
// YAML reader (yaml-cpp) loads to the same data as the reference parser's
// DOM of the same text (RapidJSON's reader on the whole decoded text in
// memory, apart from the conversion's streaming, building a plain tree that
// keeps every number's text). Also checked: the YAML's line ends, no TAB
// in indentation, that plain scalars read back as what they stand for, and
// that the source handed over a few bytes at a time (so that the decoder's
// pieces end anywhere: inside strings, numbers, escapes and characters)
// gives the same YAML and the same report.

#include <rapidjson/memorystream.h>
#include <rapidjson/encodedstream.h>
#include <rapidjson/reader.h>
#include <yaml-cpp/depthguard.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/exact/byte_source.h"
#include "engine/exact/exact_converter.h"
#include "engine/exact/source_decoder.h"
#include "json_reference.h"

namespace {

using namespace brindlemoor::exact;

using fuzz_support::CheckSame;
using fuzz_support::Fail;
using fuzz_support::RefBuilder;

// The text the conversion read: the source decoded as the conversion
// decoded it. False when decoding fails.
bool Decode(std::string_view bytes, bool windows1252, std::string* text) {
  StringByteSource source(bytes);
  std::size_t mark = 0;
  SourceEncoding encoding = DetectEncoding(bytes.substr(0, 4), &mark);
  if (windows1252) encoding = SourceEncoding::kWindows1252;
  SourceDecoder decoder(source, encoding, mark);
  DecodedCursor c = decoder.Start();
  do {
    text->append(c.cur, c.end);
  } while (decoder.Refill(c));
  return decoder.fault() == SourceDecoder::Fault::kNone;
}

// Hands over at most `most` bytes per read.
class TrickleByteSource : public ByteSource {
 public:
  TrickleByteSource(std::string_view bytes, std::size_t most) : bytes_(bytes), most_(most) {}
  bool Read(char* data, std::size_t size, std::size_t* got, std::string*) override {
    const std::size_t n = std::min({size, most_, bytes_.size() - pos_});
    std::memcpy(data, bytes_.data() + pos_, n);
    pos_ += n;
    *got = n;
    return true;
  }
  bool Rewind(std::string*) override {
    pos_ = 0;
    return true;
  }

 private:
  std::string_view bytes_;
  std::size_t most_;
  std::size_t pos_ = 0;
};

void CheckTrickled(std::string_view bytes, bool converted, const std::string& yaml,
                   const ExactReport& report) {
  TrickleByteSource source(bytes, 1 + (bytes.empty() ? 0 : static_cast<unsigned char>(bytes[0]) % 16));
  std::string trickled_yaml;
  ExactReport trickled;
  const bool trickled_converted = ConvertJsonToYaml(source, &trickled_yaml, &trickled);
  if (trickled_converted != converted || trickled.outcome != report.outcome ||
      trickled.error.reason != report.error.reason || trickled.error.line != report.error.line ||
      trickled.error.column != report.error.column || trickled.warnings != report.warnings ||
      trickled.encoding_note != report.encoding_note) {
    Fail("a source read a few bytes at a time gives another report", report.error.reason);
  }
  if (converted && trickled_yaml != yaml) Fail("a source read a few bytes at a time gives other YAML", yaml);
}

void CheckLayout(const std::string& yaml) {
  if (yaml.rfind("---\r\n", 0) != 0) Fail("no document start", yaml);
  for (std::size_t start = 0; start < yaml.size();) {
    const std::size_t lf = yaml.find('\n', start);
    if (lf == std::string::npos || lf == start || yaml[lf - 1] != '\r') Fail("a line without CR LF", yaml);
    const std::size_t text = yaml.find_first_not_of(' ', start);
    if (yaml[text] == '\t') Fail("TAB in indentation", yaml);
    start = lf + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string yaml;
  ExactReport report;
  const bool converted = ConvertJsonToYaml(bytes, &yaml, &report);
  CheckTrickled(bytes, converted, yaml, report);

  std::string text;
  if (!Decode(bytes, !report.encoding_note.empty(), &text)) {
    // An encoding fault after a byte-order mark: refused with its reason.
    if (converted || report.error.reason.rfind("invalid UTF-", 0) != 0) {
      Fail("an encoding fault was not refused as one", report.error.reason);
    }
    return 0;
  }
  RefBuilder dom;
  rapidjson::MemoryStream memory(text.data(), text.size());
  rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> in(memory);
  rapidjson::Reader reader;
  constexpr unsigned kFlags = rapidjson::kParseNumbersAsStringsFlag | rapidjson::kParseIterativeFlag;
  const rapidjson::ParseResult parsed = reader.Parse<kFlags>(in, dom);
  const bool number_too_big = !parsed && parsed.Code() == rapidjson::kParseErrorNumberTooBig;
  // The reference's own faults: it takes a NUL for the end of the text and
  // lets lone low surrogates through.
  const bool reference_accepts = parsed && text.find('\0') == std::string::npos && !dom.surrogate;

  if (!converted) {
    if (report.outcome != ExactReport::Outcome::kRefused) Fail("failed without refusing", report.reason);
    if (report.error.line == 0 || report.error.column == 0) Fail("a refusal without a place", text);
    if (reference_accepts) Fail("refused what the reference accepts", text);
    return 0;
  }
  CheckLayout(yaml);
  if (!reference_accepts && !number_too_big) Fail("accepted what the reference refuses", text);
  YAML::Node loaded;
  try {
    loaded = YAML::Load(yaml);
  } catch (const YAML::DeepRecursion&) {
    return 0;  // deeper than the YAML reader goes
  } catch (const YAML::Exception& e) {
    Fail(e.what(), yaml);
  }
  // Numbers beyond a double's range: the reference cannot parse them.
  if (!number_too_big) CheckSame(loaded, dom.root, yaml, fuzz_support::Expectations{});
  return 0;
}
