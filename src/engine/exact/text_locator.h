#pragma once
// Finds places in a source's decoded text again, for messages: the line and
// column of a fault and the bytes around it, and where the keys that repeat
// one of their object begin. The conversion itself keeps no positions; this
// rereads the source when a message needs one.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/exact/byte_source.h"
#include "engine/exact/source_decoder.h"
#include "engine/exact/unicode_text.h"

namespace brindlemoor::exact {

// What the text holds at one place.
struct PlaceFacts {
  TextPosition position;
  bool has_at = false;  // false at the end of the text
  char at = '\0';       // the byte at the place
  char before1 = '\0';  // the byte before it ('\0' when none)
  char before2 = '\0';  // the one before that
  char previous_significant = '\0';  // the last byte before it that is not white space
};

// What to look for: decoded byte offsets (ascending), and one string (keys
// count too) by its number, for the position of the escape of a lone low
// surrogate in it.
struct PlaceQuery {
  std::vector<std::size_t> offsets;
  std::size_t surrogate_string = static_cast<std::size_t>(-1);
};

struct PlaceAnswer {
  std::vector<PlaceFacts> places;  // one per offset
  TextPosition surrogate;
};

// Rereads the source. False with `err` when it cannot be read again.
bool LocatePlaces(ByteSource& source, SourceEncoding encoding, std::size_t mark_length,
                  const PlaceQuery& query, PlaceAnswer* answer, std::string* err);

// Rereads a source that is valid JSON and calls `found` for every key that
// repeats an earlier key of its object, in text order, with the position of
// its opening quotation mark and its text. False with `err` when the source
// cannot be read again.
using RepeatedKeyFound = std::function<void(const TextPosition& at, std::string_view key)>;
bool LocateRepeatedKeys(ByteSource& source, SourceEncoding encoding, std::size_t mark_length,
                        const RepeatedKeyFound& found, std::string* err);

}  // namespace brindlemoor::exact
