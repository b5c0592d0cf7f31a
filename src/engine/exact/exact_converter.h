#pragma once
// Exact conversion: parses a JSON text (RFC 8259) and writes standard YAML
// that loads, with a YAML 1.2 reader and with a YAML 1.1 reader, to the same
// data: same key order, strings, number values and types.
//
// Error texts do not name a file: the caller knows which file it read and
// puts its name in front of the reason.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace brindlemoor::exact {

// A source file's text as UTF-8, and whether its byte-order mark was one of
// the UTF-16/UTF-32 marks (the output is then written as Unicode).
struct DecodedSource {
  std::string utf8;
  bool source_is_unicode = false;
};

// Turns a source file's bytes into UTF-8 without the byte-order mark.
// Marks: EF BB BF = UTF-8; FF FE 00 00 = UTF-32LE; 00 00 FE FF = UTF-32BE;
// FF FE = UTF-16LE; FE FF = UTF-16BE. Without a mark the bytes are UTF-8
// when they are valid UTF-8, else Windows-1252. Invalid UTF-8 after a UTF-8
// mark and invalid UTF-16/UTF-32 fail with a reason naming the byte offset
// in the file, e.g. "invalid UTF-16 at byte offset 6: unpaired surrogate".
bool DecodeSourceBytes(std::string_view bytes, DecodedSource* out, std::string* err);

// Why a JSON text was refused, and where (1-based; the column counts
// characters, the line counts LF, CR LF or CR line ends).
struct ExactError {
  std::string reason;
  std::size_t line = 0;
  std::size_t column = 0;
};

// Converts a UTF-8 JSON text into YAML: UTF-8, beginning "---\r\n", every
// line ending CR LF. An object that repeats a key keeps the last value at the
// place of the first; each repetition adds one warning, in text order, e.g.
// `line 3, column 5: repeated key "a": the last value is kept`.
// On failure `yaml` is left empty and `err` says what and where.
bool ConvertJsonToYaml(std::string_view utf8_json, std::string* yaml,
                       std::vector<std::string>* warnings, ExactError* err);

// Nesting deeper than this many arrays and objects is refused cleanly.
inline constexpr std::size_t kMaxNestingDepth = 10000;

}  // namespace brindlemoor::exact
