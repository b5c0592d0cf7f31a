#pragma once
// Finds places in a source's decoded text again, for messages: the line and
// column of a fault and the bytes around it, and where a key begins. The
// conversion itself keeps no positions; this rereads the source when a
// message needs one.

#include <cstddef>
#include <string>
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

// What to look for: decoded byte offsets (ascending); keys by their number in
// text order (0-based, ascending), for the position of their opening
// quotation mark; and one string (keys count too) by its number, for the
// position of the escape of a lone low surrogate in it.
struct PlaceQuery {
  std::vector<std::size_t> offsets;
  std::vector<std::size_t> key_numbers;
  std::size_t surrogate_string = static_cast<std::size_t>(-1);
};

struct PlaceAnswer {
  std::vector<PlaceFacts> places;  // one per offset
  std::vector<TextPosition> keys;  // one per key number
  TextPosition surrogate;
};

// Rereads the source. False with `err` when it cannot be read again.
bool LocatePlaces(ByteSource& source, SourceEncoding encoding, std::size_t mark_length,
                  const PlaceQuery& query, PlaceAnswer* answer, std::string* err);

}  // namespace brindlemoor::exact
