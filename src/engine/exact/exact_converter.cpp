// The exact conversion's driver: RapidJSON's iterative SAX reader on the
// decoded source, its events through a pipe to the YAML writer, which works
// on a second thread.
#include "engine/exact/exact_converter.h"

#include <rapidjson/reader.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>
#include <utility>

#include "engine/exact/event_pipe.h"
#include "engine/exact/held_object.h"
#include "engine/exact/repeat_finder.h"
#include "engine/exact/source_decoder.h"
#include "engine/exact/text_locator.h"

namespace brindlemoor::exact {
// The reader counts a string's length in 32 bits. Longer strings and numbers
// are refused before the count wraps (an escape adds up to 4 bytes between
// two checks, the end 1).
constexpr std::size_t kLongestText = std::numeric_limits<rapidjson::SizeType>::max() - 16;
}  // namespace brindlemoor::exact

// The reader works on a local copy of the cursor (three pointers), which the
// compiler keeps in registers, and skips white space through the cursor's
// own vectorised loop.
namespace rapidjson {
template <>
struct StreamTraits<brindlemoor::exact::DecodedCursor> {
  enum { copyOptimization = 1 };
};
template <>
inline void SkipWhitespace(brindlemoor::exact::DecodedCursor& is) {
  is.SkipWhiteSpace();
}

// The reader copies a string's characters one by one unless it has a
// routine that copies the run up to the next quotation mark, backslash or
// control character at once; it has one only for its own string streams.
// This gives it one for the cursor. (An explicit specialization may name
// the reader's private members: access is not checked in its declaration.)
template <>
template <>
inline void GenericReader<UTF8<>, UTF8<>, CrtAllocator>::ScanCopyUnescapedString(
    brindlemoor::exact::DecodedCursor& is, StackStream<char>& os) {
  const std::size_t run = is.PlainRun();
  if (os.Length() + run > brindlemoor::exact::kLongestText) {
    is.decoder->StopTooLong(is, is.Tell(), "string");
    return;
  }
  if (run == 0) return;
  std::memcpy(os.Push(static_cast<SizeType>(run)), is.cur, run);
  is.cur += run;
}
}  // namespace rapidjson

namespace brindlemoor::exact {
namespace {

constexpr unsigned kParseFlags =
    rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag;

// A key as shown in a message: quotation marks, backslashes and control
// characters escaped as in JSON.
std::string ShownKey(std::string_view key) {
  std::string shown = "\"";
  for (const char ch : key) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      shown.push_back('\\');
      shown.push_back(ch);
    } else if (c < 0x20 || c == 0x7F) {
      static constexpr char kHex[] = "0123456789abcdef";
      shown += "\\u00";
      shown.push_back(kHex[c >> 4]);
      shown.push_back(kHex[c & 15]);
    } else {
      shown.push_back(ch);
    }
  }
  shown.push_back('"');
  return shown;
}

// Whether decoded string contents hold an encoded surrogate (ED A0..BF): the
// reader lets the escape of a lone low surrogate through that way. Nothing
// else puts one there: decoded sources never hold surrogates.
bool HoldsSurrogate(const char* s, std::size_t len) {
  const void* p = s;
  std::size_t left = len;
  while (left > 1 && (p = std::memchr(p, 0xED, left - 1)) != nullptr) {
    const auto* b = static_cast<const unsigned char*>(p);
    if (b[1] >= 0xA0) return true;
    left = len - static_cast<std::size_t>(reinterpret_cast<const char*>(b) + 1 - s);
    p = b + 1;
  }
  return false;
}

std::string PositionText(const TextPosition& p) {
  return "line " + std::to_string(p.line) + ", column " + std::to_string(p.column);
}

// A short reason for a reader error, sharpened by a look at the text.
std::string ReasonFor(rapidjson::ParseErrorCode code, const PlaceFacts& p) {
  using namespace rapidjson;
  if (code == kParseErrorDocumentEmpty) return "the text holds no JSON value";
  const char at = p.at;
  if (p.has_at && at == '\0') return "NUL character in the text";
  if (!p.has_at) {
    return code == kParseErrorStringMissQuotationMark ? "the text ends inside a string"
                                                      : "unexpected end of the text";
  }
  if (at >= '0' && at <= '9' && p.before1 == '0' &&
      (p.before2 == '\0' || std::strchr("0123456789.eE+", p.before2) == nullptr)) {
    return "leading zeros are not allowed in numbers";
  }
  if ((at == ']' || at == '}') && p.previous_significant == ',') return "trailing comma";
  if (at == '/' && code != kParseErrorStringEscapeInvalid) return "comments are not allowed";
  switch (code) {
    case kParseErrorDocumentRootNotSingular:
      return "unexpected text after the JSON value";
    case kParseErrorValueInvalid:
      return at == '\'' ? "strings must be in double quotes" : "invalid value";
    case kParseErrorObjectMissName:
      return "expected a member name in double quotes";
    case kParseErrorObjectMissColon:
      return "expected ':' after the member name";
    case kParseErrorObjectMissCommaOrCurlyBracket:
      return "expected ',' or '}' after the member";
    case kParseErrorArrayMissCommaOrSquareBracket:
      return "expected ',' or ']' after the array element";
    case kParseErrorStringUnicodeEscapeInvalidHex:
      return "invalid \\u escape: four hexadecimal digits expected";
    case kParseErrorStringUnicodeSurrogateInvalid:
      return "lone surrogate in \\u escape";
    case kParseErrorStringEscapeInvalid:
      return static_cast<unsigned char>(at) < 0x20 ? "control character in a string"
                                                   : "invalid escape in a string";
    case kParseErrorStringMissQuotationMark:
      return "missing closing quotation mark";
    case kParseErrorStringInvalidEncoding:
      return "invalid UTF-8";
    case kParseErrorNumberMissFraction:
      return "expected digits after the decimal point";
    case kParseErrorNumberMissExponent:
      return "expected digits in the exponent";
    case kParseErrorNumberTooBig:
      return "invalid number";
    default:
      return "syntax error";
  }
}

// Receives the reader's events and passes them on to the writer, or to a
// held object.
class EventHandler : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, EventHandler> {
 public:
  EventHandler(EventPipe& out, SourceDecoder& decoder, const DecodedCursor& cursor,
               const ObjectNumbers* held_objects)
      : out_(out), decoder_(decoder), cursor_(cursor), held_objects_(held_objects) {}

  // Why the handler stopped the reader, when it did.
  enum class Stop { kNone, kTooDeep, kSurrogate };
  Stop stop() const { return stop_; }
  std::size_t stop_offset() const { return stop_offset_; }
  std::size_t stop_string() const { return string_count_ - 1; }

  bool Null() {
    if (holding_) {
      held_.Null();
    } else {
      out_.Null();
    }
    return Go();
  }
  bool Bool(bool b) {
    if (holding_) {
      held_.Bool(b);
    } else {
      out_.Bool(b);
    }
    return Go();
  }
  bool RawNumber(const char* s, rapidjson::SizeType len, bool) {
    const std::string_view text(s, len);
    if (holding_) {
      held_.Number(text);
    } else {
      out_.Number(text);
    }
    return Go();
  }
  // Room for a number's text that the source's pieces cut in two.
  std::string& NumberBuffer() { return number_; }
  bool String(const char* s, rapidjson::SizeType len, bool) {
    ++string_count_;
    if (decoder_.MayHoldLowSurrogate() && HoldsSurrogate(s, len)) {
      return Halt(Stop::kSurrogate, 0);
    }
    if (holding_) {
      held_.String(std::string_view(s, len));
    } else {
      out_.String(std::string_view(s, len));
    }
    return Go();
  }
  bool Key(const char* s, rapidjson::SizeType len, bool) {
    ++string_count_;
    if (decoder_.MayHoldLowSurrogate() && HoldsSurrogate(s, len)) {
      return Halt(Stop::kSurrogate, 0);
    }
    const std::string_view key(s, len);
    if (holding_) {
      held_.Key(key);
    } else {
      out_.Key(key);
    }
    return Go();
  }
  bool StartObject() {
    if (!Deeper()) return false;
    const std::uint64_t ordinal = object_count_++;
    if (holding_) {
      held_.StartObject();
    } else if (Held(ordinal)) {
      held_.Begin();
      holding_ = true;
    } else {
      out_.StartObject();
    }
    return Go();
  }
  bool EndObject(rapidjson::SizeType) {
    --depth_;
    if (!holding_) {
      out_.EndObject();
    } else if (held_.End()) {
      holding_ = false;
      held_.WriteTo(out_);
    }
    return Go();
  }
  bool StartArray() {
    if (!Deeper()) return false;
    if (holding_) {
      held_.StartArray();
    } else {
      out_.StartArray();
    }
    return Go();
  }
  bool EndArray(rapidjson::SizeType) {
    --depth_;
    if (holding_) {
      held_.End();
    } else {
      out_.EndArray();
    }
    return Go();
  }

 private:
  bool Go() const { return !out_.failed(); }

  // Whether the object with this ordinal is one to hold. Ordinals come in
  // ascending order; those of objects within a held one are skipped.
  bool Held(std::uint64_t ordinal) {
    if (held_objects_ == nullptr) return false;
    while (next_held_ < held_objects_->size() && (*held_objects_)[next_held_] < ordinal) ++next_held_;
    return next_held_ < held_objects_->size() && (*held_objects_)[next_held_] == ordinal;
  }

  bool Halt(Stop why, std::size_t offset) {
    stop_ = why;
    stop_offset_ = offset;
    return false;
  }

  bool Deeper() {
    // The reader reports a container before it takes its bracket.
    if (depth_ >= kMaxNestingDepth) return Halt(Stop::kTooDeep, cursor_.Tell());
    ++depth_;
    return true;
  }

  EventPipe& out_;
  SourceDecoder& decoder_;
  const DecodedCursor& cursor_;
  const ObjectNumbers* held_objects_;  // ascending
  std::size_t next_held_ = 0;

  std::size_t depth_ = 0;
  std::uint64_t object_count_ = 0;
  std::size_t string_count_ = 0;
  std::string number_;
  bool holding_ = false;
  HeldObject held_;

  Stop stop_ = Stop::kNone;
  std::size_t stop_offset_ = 0;
};

}  // namespace
}  // namespace brindlemoor::exact

namespace rapidjson {

// Numbers: the reader's own routine works out each number's value on the
// way, which the conversion never uses (it keeps the text), and refuses
// numbers beyond a double's range, which JSON allows. This one checks the
// grammar of RFC 8259 -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][-+]?[0-9]+)? with
// the reader's error codes and places, and hands over the text: straight
// from the source's piece, or copied when the piece ends inside it.
template <>
template <>
inline void GenericReader<UTF8<>, UTF8<>, CrtAllocator>::ParseNumber<
    brindlemoor::exact::kParseFlags, brindlemoor::exact::DecodedCursor,
    brindlemoor::exact::EventHandler>(brindlemoor::exact::DecodedCursor& is,
                                      brindlemoor::exact::EventHandler& handler) {
  const std::size_t start = is.Tell();
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  // Within the piece, as almost always.
  const char* p = is.cur;
  const char* const end = is.end;
  bool valid = true;  // so far, and the piece has not ended
  const auto digits = [&] {
    if (p == end || !digit(*p)) valid = false;
    while (p != end && digit(*p)) ++p;
  };
  if (p != end && *p == '-') ++p;
  if (p != end && *p == '0') {
    ++p;
  } else {
    digits();
  }
  if (valid && p != end && *p == '.') {
    ++p;
    digits();
  }
  if (valid && p != end && (*p == 'e' || *p == 'E')) {
    ++p;
    if (p != end && (*p == '+' || *p == '-')) ++p;
    digits();
  }
  if (valid && p != end) {
    const char* const text = is.cur;
    is.cur = p;
    if (!handler.RawNumber(text, static_cast<SizeType>(p - text), false)) {
      RAPIDJSON_PARSE_ERROR(kParseErrorTermination, start);
    }
    return;
  }
  // Across pieces, or a fault: character by character.
  std::string& text = handler.NumberBuffer();
  text.clear();
  const auto take_digits = [&] {
    while (digit(is.Peek())) text.push_back(is.Take());
  };
  if (is.Peek() == '-') text.push_back(is.Take());
  if (is.Peek() == '0') {
    text.push_back(is.Take());
  } else if (digit(is.Peek())) {
    take_digits();
  } else {
    RAPIDJSON_PARSE_ERROR(kParseErrorValueInvalid, is.Tell());
  }
  if (is.Peek() == '.') {
    text.push_back(is.Take());
    if (!digit(is.Peek())) RAPIDJSON_PARSE_ERROR(kParseErrorNumberMissFraction, is.Tell());
    take_digits();
  }
  if (is.Peek() == 'e' || is.Peek() == 'E') {
    text.push_back(is.Take());
    if (is.Peek() == '+' || is.Peek() == '-') text.push_back(is.Take());
    if (!digit(is.Peek())) RAPIDJSON_PARSE_ERROR(kParseErrorNumberMissExponent, is.Tell());
    take_digits();
  }
  if (text.size() > brindlemoor::exact::kLongestText) {
    is.decoder->StopTooLong(is, start, "number");
    RAPIDJSON_PARSE_ERROR(kParseErrorTermination, start);
  }
  if (!handler.RawNumber(text.data(), static_cast<SizeType>(text.size()), true)) {
    RAPIDJSON_PARSE_ERROR(kParseErrorTermination, start);
  }
}

}  // namespace rapidjson

namespace brindlemoor::exact {
namespace {

// Output into a string (tests, tools).
class StringOutput : public ExactOutput {
 public:
  explicit StringOutput(std::string* out) : out_(out) {}
  bool Begin(bool, std::string*) override {
    out_->clear();
    return true;
  }
  bool Write(std::string_view yaml, std::string*) override {
    out_->append(yaml);
    return true;
  }

 private:
  std::string* out_;
};

// Reads on to the end of the source, to learn whether all of it decodes:
// a fault of the encoding is reported before a fault of the JSON, as it
// would be if the source were decoded first.
SourceDecoder::Fault DecodeRest(SourceDecoder& decoder, DecodedCursor& cursor) {
  while (decoder.Refill(cursor)) {
  }
  return decoder.fault();
}

}  // namespace

bool ConvertJsonToYaml(ByteSource& source, ExactOutput& output, ExactReport* report,
                       const ExactWarning& warn) {
  *report = ExactReport{};
  std::string err;
  const auto read_failed = [&](const std::string& reason) {
    report->outcome = ExactReport::Outcome::kReadFailed;
    report->reason = reason;
    return false;
  };
  const auto write_failed = [&](const std::string& reason) {
    report->outcome = ExactReport::Outcome::kWriteFailed;
    report->reason = reason;
    return false;
  };

  // The byte-order mark decides the encoding.
  char first[4];
  std::size_t have = 0;
  if (!source.Rewind(&err)) return read_failed(err);
  while (have < sizeof first) {
    std::size_t got = 0;
    if (!source.Read(first + have, sizeof first - have, &got, &err)) return read_failed(err);
    if (got == 0) break;
    have += got;
  }
  std::size_t mark = 0;
  SourceEncoding encoding = DetectEncoding(std::string_view(first, have), &mark);
  report->unicode = WritesUnicode(encoding);

  // Places in the text, found by reading it again.
  const auto locate = [&](const PlaceQuery& query, PlaceAnswer* answer) {
    return LocatePlaces(source, encoding, mark, query, answer, &err);
  };
  const auto refuse = [&](const TextPosition& at, std::string reason) {
    report->outcome = ExactReport::Outcome::kRefused;
    report->error.reason = std::move(reason);
    report->error.line = at.line;
    report->error.column = at.column;
    return false;
  };
  const auto refuse_at = [&](std::size_t offset, std::string reason) {
    PlaceQuery query;
    query.offsets.push_back(offset);
    PlaceAnswer answer;
    if (!locate(query, &answer)) return read_failed(err);
    return refuse(answer.places[0].position, std::move(reason));
  };
  // A source without a mark that is not UTF-8 is read again as Windows-1252.
  const auto fall_back = [&](std::size_t bad_offset) {
    PlaceQuery query;
    query.offsets.push_back(bad_offset);
    PlaceAnswer answer;
    if (!locate(query, &answer)) return false;
    report->encoding_note = "not UTF-8 (first bad byte at " +
                            PositionText(answer.places[0].position) + "); read as Windows-1252";
    encoding = SourceEncoding::kWindows1252;
    return true;
  };

  bool find_repeats = true;
  ObjectNumbers held;
  YamlStreamWriter writer(&output);
  for (;;) {
    if (!output.Begin(report->unicode, &err)) return write_failed(err);
    SourceDecoder decoder(source, encoding, mark);
    DecodedCursor cursor = decoder.Start();
    writer.Begin();
    RepeatFinder finder;
    EventPipe pipe(writer, find_repeats ? &finder : nullptr);
    EventHandler handler(pipe, decoder, cursor, find_repeats ? nullptr : &held);
    rapidjson::Reader reader;
    const rapidjson::ParseResult result = reader.Parse<kParseFlags>(cursor, handler);
    pipe.Drain();

    if (writer.failed()) return write_failed(writer.error());
    // A fault of the source comes first: the reader took it for the end, or
    // stopped at a fault of the JSON before it. Read on then.
    const bool refused = !result || !decoder.AtEnd(cursor);
    const std::size_t stop_offset = cursor.Tell();
    switch (refused ? DecodeRest(decoder, cursor) : decoder.fault()) {
      case SourceDecoder::Fault::kRead:
        return read_failed(decoder.fault_reason());
      case SourceDecoder::Fault::kNotUtf8:
        if (!fall_back(decoder.fault_offset())) return read_failed(err);
        continue;
      case SourceDecoder::Fault::kEncoding:
      case SourceDecoder::Fault::kTooLong:
        return refuse_at(decoder.fault_offset(), decoder.fault_reason());
      case SourceDecoder::Fault::kNone:
        break;
    }
    if (!result) {
      switch (handler.stop()) {
        case EventHandler::Stop::kTooDeep:
          return refuse_at(handler.stop_offset(), "nesting is deeper than " +
                                                      std::to_string(kMaxNestingDepth) + " levels");
        case EventHandler::Stop::kSurrogate: {
          PlaceQuery query;
          query.surrogate_string = handler.stop_string();
          PlaceAnswer answer;
          if (!locate(query, &answer)) return read_failed(err);
          return refuse(answer.surrogate, "lone surrogate in \\u escape");
        }
        case EventHandler::Stop::kNone:
          break;
      }
      PlaceQuery query;
      query.offsets.push_back(result.Offset());
      PlaceAnswer answer;
      if (!locate(query, &answer)) return read_failed(err);
      return refuse(answer.places[0].position, ReasonFor(result.Code(), answer.places[0]));
    }
    // The reader stops at a NUL byte as at the end of the text.
    if (refused) return refuse_at(stop_offset, "NUL character in the text");
    if (find_repeats && finder.found_repeats()) {
      // Again, holding each object that repeats a key until it closes.
      held = finder.TakeRepeatingObjects();
      find_repeats = false;
      continue;
    }
    if (!writer.Finish(&err)) return write_failed(err);
    break;
  }

  if (!held.empty()) {
    // The warnings, found again as the source is read once more: a source
    // with millions of repeated keys keeps none of them in memory.
    const auto found = [&](const TextPosition& at, std::string_view key) {
      std::string warning =
          PositionText(at) + ": repeated key " + ShownKey(key) + ": the last value is kept";
      if (warn) {
        warn(warning);
      } else {
        report->warnings.push_back(std::move(warning));
      }
    };
    if (!LocateRepeatedKeys(source, encoding, mark, found, &err)) return read_failed(err);
  }
  return true;
}

bool ConvertJsonToYaml(ByteSource& source, std::string* yaml, ExactReport* report) {
  StringOutput output(yaml);
  const bool converted = ConvertJsonToYaml(source, output, report);
  if (!converted) yaml->clear();
  return converted;
}

bool ConvertJsonToYaml(std::string_view source_bytes, std::string* yaml, ExactReport* report) {
  StringByteSource source(source_bytes);
  return ConvertJsonToYaml(source, yaml, report);
}

bool ConvertJsonToYaml(std::string_view source_bytes, std::string* yaml,
                       std::vector<std::string>* warnings, ExactError* err) {
  ExactReport report;
  const bool converted = ConvertJsonToYaml(source_bytes, yaml, &report);
  if (warnings != nullptr) *warnings = report.warnings;
  if (!converted) {
    *err = report.error;
    if (report.outcome != ExactReport::Outcome::kRefused) err->reason = report.reason;
  }
  return converted;
}

}  // namespace brindlemoor::exact
