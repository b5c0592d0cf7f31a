#pragma once
// Exact conversion: parses a JSON text (RFC 8259) and writes standard YAML
// that loads, with a YAML 1.2 reader and with a YAML 1.1 reader, to the same
// data: same key order, strings, number values and types.
//
// The conversion streams: the source is decoded and parsed piece by piece
// and the YAML written as the parser goes, in constant memory. What a
// document's own shape forces is held: one string or number at a time, the
// member names of the objects that are open (to find repeated keys), an
// object with a repeated key, whole, until it closes, and the number of
// each such object (8 bytes). Some sources are read more than once: one
// without a byte-order mark that turns out not to be UTF-8 (read again as
// Windows-1252), one with repeated keys (read again holding the objects that
// have them, and once more for the warnings' places), and one that is
// refused (to find the line and column).
//
// Error texts do not name a file: the caller knows which file it read and
// puts its name in front of the reason.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/exact/byte_source.h"
#include "engine/exact/yaml_stream_writer.h"

namespace brindlemoor::exact {

// Nesting deeper than this many arrays and objects is refused cleanly.
inline constexpr std::size_t kMaxNestingDepth = 10000;

// Why a source was refused, and where (1-based; the column counts
// characters, the line counts LF, CR LF or CR line ends).
struct ExactError {
  std::string reason;
  std::size_t line = 0;
  std::size_t column = 0;
};

// Where the YAML goes. Begin() comes before the first piece of every
// attempt at writing the document: what an earlier attempt wrote is void.
class ExactOutput : public YamlSink {
 public:
  // `unicode`: the source had a UTF-16 or UTF-32 mark, so the result is
  // written as UTF-16LE with a mark (the text given is UTF-8 all the same).
  virtual bool Begin(bool unicode, std::string* err) = 0;
};

struct ExactReport {
  enum class Outcome {
    kConverted,
    kRefused,      // invalid JSON, or an encoding fault after a byte-order mark: see `error`
    kReadFailed,   // see `reason`
    kWriteFailed,  // the output failed: see `reason`
  };
  Outcome outcome = Outcome::kConverted;
  ExactError error;
  std::string reason;
  // One per repeated key, in text order, e.g. `line 3, column 5: repeated
  // key "a": the last value is kept`; only for a converted source, and only
  // when no ExactWarning is given.
  std::vector<std::string> warnings;
  // Set when a source without a mark was not UTF-8 and was read as
  // Windows-1252: "not UTF-8 (first bad byte at line L, column C); read as
  // Windows-1252".
  std::string encoding_note;
  bool unicode = false;  // the result is written as UTF-16LE
};

// Receives the repeated-key warnings one by one, in text order, once the
// whole document is written, instead of ExactReport::warnings.
using ExactWarning = std::function<void(const std::string& warning)>;

// Converts a source into YAML (beginning "---", every line ending CR LF).
// An object that repeats a key keeps the last value at the place of the
// first. False unless the outcome is kConverted.
bool ConvertJsonToYaml(ByteSource& source, ExactOutput& output, ExactReport* report,
                       const ExactWarning& warn = {});

// The same, giving the YAML as UTF-8 in `yaml` (empty when the source is
// refused); and the same for a source in memory.
bool ConvertJsonToYaml(ByteSource& source, std::string* yaml, ExactReport* report);
bool ConvertJsonToYaml(std::string_view source_bytes, std::string* yaml, ExactReport* report);

// The same, reporting only the repeated-key warnings and the refusal.
bool ConvertJsonToYaml(std::string_view source_bytes, std::string* yaml,
                       std::vector<std::string>* warnings, ExactError* err);

}  // namespace brindlemoor::exact
