#pragma once
// The line shapes most JSON files are made of, recognised from the line
// alone: "key": value, a list item that is a scalar, "key": { and "key": [
// (or their empty forms), and a lone brace or bracket, each maybe followed
// by a comma. Keys and string values hold no escapes or control characters.
// Whether a line's key and value may stand bare in YAML is worked out with
// it, the key's of a cache that remembers the keys of a file's records
// (PlainKeys). For lines recognised ahead on another thread, the key
// verdicts are left to the layout's side, so that the two sides take about
// the same time.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace brindlemoor {

struct CommonLine {
  enum class Shape : unsigned char {
    kNone,      // none of the shapes: the line is read token by token
    kOpen,      // { or [
    kClose,     // } or ], maybe with a comma
    kMember,    // "key": scalar
    kItem,      // a scalar
    kKeyOpens,  // "key": { or "key": [, or "key": {} or "key": []
  };
  Shape shape = Shape::kNone;
  bool comma = false;
  bool object = false;           // kOpen, kClose, kKeyOpens: a brace, not a bracket
  bool closed = false;           // kKeyOpens: the collection closes on the line
  bool value_is_string = false;  // kMember, kItem
  bool value_plain = false;      // kMember, kItem: the value may stand bare (a word always may)
  bool key_plain = false;        // kMember, kKeyOpens: the key may stand bare, but maybe not at a line's start
  std::string_view key;          // kMember, kKeyOpens
  std::string_view value;        // kMember, kItem: a string's content or the word
};

// Whether keys may stand bare, remembered for the short keys a file repeats
// on every record, which then are not checked again. A key of up to 16
// bytes is held as two words that together cover its bytes; a place is
// picked by a hash of the words and the length, so that a record's keys
// seldom take each other's place. Longer keys are checked each time.
class PlainKeys {
 public:
  // Always inlined: it runs for most lines, and a call would cost as much.
  [[gnu::always_inline]] bool CanWritePlain(std::string_view key) {
    const std::size_t n = key.size();
    if (n == 0 || n > kLongest) return Check(key);
    // Two reads of the key's first and last bytes, overlapping in the
    // middle, cover it whole; with its length they tell it apart from any
    // other key.
    const char* p = key.data();
    std::uint64_t head = 0;
    std::uint64_t tail = 0;
    if (n >= 8) {
      std::memcpy(&head, p, 8);
      std::memcpy(&tail, p + n - 8, 8);
    } else if (n >= 4) {
      std::uint32_t first;
      std::uint32_t last;
      std::memcpy(&first, p, 4);
      std::memcpy(&last, p + n - 4, 4);
      head = first;
      tail = last;
    } else {
      head = static_cast<unsigned char>(p[0]) |
             (std::uint64_t{static_cast<unsigned char>(p[n / 2])} << 8) |
             (std::uint64_t{static_cast<unsigned char>(p[n - 1])} << 16);
    }
    const std::uint64_t mixed = (head ^ (tail * 0x9E3779B97F4A7C15u) ^ n) * 0xC2B2AE3D27D4EB4Fu;
    Entry& entry = entries_[mixed >> (64 - kPlaceBits)];
    if (entry.size == n && entry.head == head && entry.tail == tail) return entry.plain;
    return Remember(key, head, tail, &entry);
  }

 private:
  static constexpr std::size_t kLongest = 16;
  struct Entry {
    std::uint64_t head = 0;
    std::uint64_t tail = 0;
    unsigned char size = 0xFF;  // none yet
    bool plain = false;
  };
  static bool Check(std::string_view key);
  static bool Remember(std::string_view key, std::uint64_t head, std::uint64_t tail, Entry* entry);
  static constexpr int kPlaceBits = 8;
  Entry entries_[std::size_t{1} << kPlaceBits];
};

// Recognises `line`, given without its indentation (which must not be
// blank only), into `*out`. Only `shape` is set when it is kNone.
void ParseCommonLine(std::string_view line, PlainKeys& keys, CommonLine* out);

// Whether a line's scalar value may stand bare: always a word, and a string
// when it reads back as itself.
bool ValueCanStandBare(std::string_view value, bool is_string);

// Whether `key`, which may stand bare elsewhere, needs another look at the
// start of a line, where "---", "..." and U+FEFF mean something else.
bool StartMatters(std::string_view key);

// true, false, null or a JSON number.
bool IsJsonWord(std::string_view word);

// Whether `word` is null: one comparison of four bytes, without the
// library call a comparison of texts makes.
inline bool IsNullWord(std::string_view word) {
  if (word.size() != 4) return false;
  std::uint32_t bytes;
  std::uint32_t null;
  std::memcpy(&bytes, word.data(), 4);
  std::memcpy(&null, "null", 4);
  return bytes == null;
}

}  // namespace brindlemoor
