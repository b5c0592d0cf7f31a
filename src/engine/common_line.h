#pragma once
// The line shapes most JSON files are made of, recognised from the line
// alone: "key": value, a list item that is a scalar, "key": { and "key": [
// (or their empty forms), and a lone brace or bracket, each maybe followed
// by a comma. Keys and string values hold no escapes or control characters.
// Whether a member's key may stand bare in YAML is worked out here too, of a
// cache that remembers the keys of a file's records (PlainKeys). Whether its
// value may is worked out here too, or, for lines recognised ahead on
// another thread, on the layout's side, so that the two sides take about
// the same time.

#include <cstddef>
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
// on every record, which then are not checked again. The places are many
// and picked by a hash of the key's length and its first and last four
// bytes, so that a record's keys seldom take each other's place.
class PlainKeys {
 public:
  bool CanWritePlain(std::string_view key);

 private:
  static constexpr std::size_t kLongest = 30;
  struct Entry {
    unsigned char size = 0xFF;  // none yet
    bool plain = false;
    char text[kLongest];
  };
  static std::size_t Place(std::string_view key);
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

}  // namespace brindlemoor
