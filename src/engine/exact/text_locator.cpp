/*
 * Rereads a decoded source byte by byte to recover what the conversion did not keep. LocatePlaces
 * runs a PositionCounter over the text and, for each requested offset, records the position, the
 * byte there and the bytes before it. It also follows string boundaries, so that it can capture
 * the string the query names by number and compute the column of that string's lone low surrogate
 * escape. LocateRepeatedKeys takes a string as a key when the next non-white byte is ':',
 * unescapes it, and asks a RepeatFinder (told of every '{' and '}' outside strings) whether the
 * key repeats. Both stop early only on a read fault of the decoder, returning its reason.
 */
#include "engine/exact/text_locator.h"

#include <string_view>

#include "engine/exact/repeat_finder.h"

namespace brindlemoor::exact {

namespace {

// Returns -1 for any byte that is not a hex digit, which ReadHex4 treats as a refusal.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ReadHex4(std::string_view text, std::size_t at, unsigned* value) {
  // Refuses when fewer than four bytes remain from `at`; for example "00e9" gives 0xE9.
  if (at + 4 > text.size()) return false;
  unsigned v = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    const int h = HexValue(text[at + k]);
    if (h < 0) return false;
    v = v * 16 + static_cast<unsigned>(h);
  }
  *value = v;
  return true;
}

// The offset in a string's JSON contents of the \u escape of a low surrogate
// that no high surrogate precedes (0 when there is none).
std::size_t FindLoneLowSurrogate(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '\\') {
      ++i;
      continue;
    }
    unsigned v = 0;
    if (i + 1 < text.size() && text[i + 1] == 'u' && ReadHex4(text, i + 2, &v)) {
      if (v >= 0xDC00 && v <= 0xDFFF) return i;
      // A high surrogate is always followed by its low half here: the
      // parser has already refused any other case.
      i += (v >= 0xD800 && v <= 0xDBFF) ? 12 : 6;
    } else {
      // Any other escape, such as \n or \\, takes two bytes.
      i += 2;
    }
  }
  return 0;
}

// The text of a JSON string's contents (valid JSON, no lone surrogates).
void Unescape(std::string_view json, std::string* text) {
  text->clear();
  for (std::size_t i = 0; i < json.size(); ++i) {
    if (json[i] != '\\') {
      text->push_back(json[i]);
      continue;
    }
    // The pre-increment steps onto the escape letter; valid JSON always has one after a backslash.
    const char e = json[++i];
    switch (e) {
      case 'b': text->push_back('\b'); break;
      case 'f': text->push_back('\f'); break;
      case 'n': text->push_back('\n'); break;
      case 'r': text->push_back('\r'); break;
      case 't': text->push_back('\t'); break;
      case 'u': {
        unsigned v = 0;
        ReadHex4(json, i + 1, &v);
        // Leaves i on the last hex digit, so i + 3 skips the backslash and 'u' of a following
        // escape.
        i += 4;
        char32_t c = v;
        unsigned low = 0;
        if (v >= 0xD800 && v <= 0xDBFF && ReadHex4(json, i + 3, &low)) {
          c = 0x10000 + ((v - 0xD800) << 10) + (low - 0xDC00);
          // Moves i onto the last hex digit of the low half; the loop's increment then steps past
          // it.
          i += 6;
        }
        char utf8[4];
        text->append(utf8, PutUtf8(utf8, c));
        break;
      }
      default: text->push_back(e); break;  // " \ /
    }
  }
}

// Inside a JSON string: whether `b` is its closing quotation mark.
// `*escaped` carries a backslash over to the next byte.
bool EndsString(char b, bool* escaped) {
  // An escaped byte never closes the string.
  if (*escaped) {
    *escaped = false;
    return false;
  }
  if (b == '\\') *escaped = true;
  return b == '"';
}

// Characters (code points) in UTF-8 text.
std::size_t CountCharacters(std::string_view text) {
  std::size_t n = 0;
  // Counts every byte that is not a continuation byte (10xxxxxx), so the two bytes of "é" count
  // once.
  for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

}  // namespace

bool LocatePlaces(ByteSource& source, SourceEncoding encoding, std::size_t mark_length,
                  const PlaceQuery& query, PlaceAnswer* answer, std::string* err) {
  const std::vector<std::size_t>& offsets = query.offsets;
  std::vector<PlaceFacts>* places = &answer->places;
  places->assign(offsets.size(), PlaceFacts{});
  // With no string asked for, surrogate_found starts true, so only the offsets decide when the
  // scan stops.
  const bool want_surrogate = query.surrogate_string != static_cast<std::size_t>(-1);
  bool surrogate_found = !want_surrogate;
  std::size_t string_count = 0;
  bool in_target = false;
  std::string target_text;
  TextPosition target_start;
  SourceDecoder decoder(source, encoding, mark_length);
  DecodedCursor c = decoder.Start();
  PositionCounter counter;
  std::size_t next_offset = 0;
  char before1 = '\0', before2 = '\0', significant = '\0';
  bool in_string = false, escaped = false;
  // The scan stops as soon as both are done, without reading the rest of the source.
  const auto finished = [&] { return next_offset == offsets.size() && surrogate_found; };
  while (!finished()) {
    if (c.cur == c.end && !decoder.Refill(c)) break;
    for (; c.cur != c.end && !finished(); ++c.cur) {
      const char b = *c.cur;
      const std::size_t offset = c.Tell();
      // Uses <= so that duplicate offsets all take this byte.
      while (next_offset < offsets.size() && offsets[next_offset] <= offset) {
        PlaceFacts& p = (*places)[next_offset++];
        // Taken before this byte is fed, so it is the byte's own position; passing b keeps an LF
        // on the line of a CR just before it.
        p.position = counter.Here(b, true);
        p.has_at = true;
        p.at = b;
        p.before1 = before1;
        p.before2 = before2;
        p.previous_significant = significant;
      }
      const bool white = b == ' ' || b == '\t' || b == '\r' || b == '\n';
      if (in_string) {
        if (EndsString(b, &escaped)) {
          in_string = false;
          if (in_target) {
            // Strings hold no line ends: the escape is on the quote's line.
            in_target = false;
            surrogate_found = true;
            const std::string_view text = target_text;
            answer->surrogate = target_start;
            // The column of the opening quote, plus 1 for the quote, plus the characters before
            // the escape: a quote at column 5 followed by "ab" gives 8.
            answer->surrogate.column +=
                1 + CountCharacters(text.substr(0, FindLoneLowSurrogate(text)));
          }
        }
        // The closing quote is never stored, because in_target was cleared just above.
        if (in_target) target_text.push_back(b);
      } else if (b == '"') {
        in_string = true;
        // string_count numbers every string, keys included, from 0.
        if (want_surrogate && string_count == query.surrogate_string) {
          in_target = true;
          target_start = counter.Here(b, true);
        }
        ++string_count;
      }
      // Fed only after the places and strings have used the position from before this byte.
      counter.Feed(std::string_view(&b, 1));
      before2 = before1;
      before1 = b;
      if (!white) significant = b;
    }
  }
  // Only a read fault fails; any other stop of the decoder is treated as the end of the text.
  if (decoder.fault() == SourceDecoder::Fault::kRead) {
    *err = decoder.fault_reason();
    return false;
  }
  // Places at or past the end of the text.
  while (next_offset < offsets.size()) {
    PlaceFacts& p = (*places)[next_offset++];
    // Passing no next byte makes a final CR end its line, so a place after it is at column 1 of
    // the next line; has_at stays false.
    p.position = counter.Here('\0', false);
    p.before1 = before1;
    p.before2 = before2;
    p.previous_significant = significant;
  }
  return true;
}

bool LocateRepeatedKeys(ByteSource& source, SourceEncoding encoding, std::size_t mark_length,
                        const RepeatedKeyFound& found, std::string* err) {
  SourceDecoder decoder(source, encoding, mark_length);
  DecodedCursor c = decoder.Start();
  PositionCounter counter;
  RepeatFinder finder;
  // awaiting_colon marks a string that has just closed; the next non-white byte decides whether it
  // was a key.
  bool in_string = false, escaped = false, awaiting_colon = false;
  std::string contents;  // of the string being read, as written
  std::string key;
  TextPosition start;
  while (c.cur != c.end || decoder.Refill(c)) {
    // Positions are counted up to `counted` only when one is needed.
    const char* counted = c.cur;
    for (; c.cur != c.end; ++c.cur) {
      const char b = *c.cur;
      if (in_string) {
        if (EndsString(b, &escaped)) {
          in_string = false;
          awaiting_colon = true;
        } else {
          // Contents are stored with their escapes; only keys are unescaped.
          contents.push_back(b);
        }
        // String bytes skip the brace checks, so braces inside strings never open or close
        // objects.
        continue;
      }
      if (b == ' ' || b == '\t' || b == '\r' || b == '\n') continue;
      // Without a colon the string was a value, and this byte falls through to the ordinary
      // handling, as with ',' or '}'.
      if (awaiting_colon) {
        awaiting_colon = false;
        if (b == ':') {
          Unescape(contents, &key);
          // `start` still holds the key's opening quote, since no other string has begun since.
          if (finder.Key(key)) found(start, key);
          continue;
        }
      }
      if (b == '"') {
        in_string = true;
        contents.clear();
        // Feeds up to, but not including, the quote; `counted` moves onto the quote so that it is
        // fed later with the bytes after it.
        counter.Feed(std::string_view(counted, static_cast<std::size_t>(c.cur - counted)));
        counted = c.cur;
        start = counter.Here(b, true);
      } else if (b == '{') {
        finder.StartObject();
      } else if (b == '}') {
        finder.EndObject();
      }
    }
    // Counts the rest of the chunk before the next refill.
    counter.Feed(std::string_view(counted, static_cast<std::size_t>(c.cur - counted)));
  }
  if (decoder.fault() == SourceDecoder::Fault::kRead) {
    *err = decoder.fault_reason();
    return false;
  }
  return true;
}

}  // namespace brindlemoor::exact
