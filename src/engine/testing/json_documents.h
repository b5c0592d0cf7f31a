/*
 * Builds random JsonValue trees and prints them as text. JsonGenerator::Make recurses with a
 * falling depth, so containers appear only above depth 0 and every branch ends in a scalar.
 * JsonPrinter::Print walks a tree through Value, which hands strings, objects and arrays to their
 * own methods. All of them append to one output string, and the layout decides the separators, the
 * indents and the line breaks. A printer built with an escape engine draws from that engine once
 * for each character that has no fixed escape.
 */
#pragma once
// Test support: random JSON documents, and the texts that common printers
// make of them (Python's json.dumps with indent 2, 4 or TAB, JavaScript's
// JSON.stringify(v, null, 2), the Java-style "key" : value printers, minified
// and one-line text, values on the line after their key).

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "engine/exact/unicode_text.h"

namespace brindlemoor::testing_support {

// For an object, keys[i] is the key of items[i], so both vectors have the same length; for an
// array, keys stays empty.
struct JsonValue {
  enum Type { kNull, kBool, kInt, kFloat, kString, kObject, kArray } type = kNull;
  std::string text;               // bool: "true"/"false"; numbers: JSON text; string: UTF-8
  std::vector<std::string> keys;  // object: the key of each item
  std::vector<JsonValue> items;   // array elements or object values
};

// Random values whose strings are made of pieces chosen to hit every rule
// of when a YAML scalar may stand bare.
class JsonGenerator {
 public:
  explicit JsonGenerator(unsigned seed) : rng_(seed) {}

  // At depth 0 or below, only the values 0 to 6 are drawn: null, bool, int, float or string. Above
  // it, 4 of the 11 values give an object or an array, and each child gets depth - 1.
  JsonValue Make(int depth) {
    JsonValue v;
    switch (Uniform(0, depth > 0 ? 10 : 6)) {
      case 0:
        break;
      case 1:
        v.type = JsonValue::kBool;
        v.text = Uniform(0, 1) ? "true" : "false";
        break;
      case 2:
        v.type = JsonValue::kInt;
        v.text = Integer();
        break;
      case 3:
        v.type = JsonValue::kFloat;
        v.text = Float();
        break;
      case 4:
      case 5:
      case 6:
        v.type = JsonValue::kString;
        v.text = String();
        break;
      case 7:
      case 8: {
        v.type = JsonValue::kObject;
        const int n = Uniform(0, 5);
        for (int i = 0; i < n; ++i) {
          // About one key in 41 starts with 1100 'k' bytes, which makes it over 1100 bytes long.
          std::string key = Uniform(0, 40) == 0 ? std::string(1100, 'k') + String() : String();
          bool repeated = false;
          for (const std::string& used : v.keys) repeated = repeated || used == key;
          // A repeated key is skipped together with its value, so keys stay unique and the object
          // may have fewer than n members.
          if (repeated) continue;
          v.keys.push_back(key);
          v.items.push_back(Make(depth - 1));
        }
        break;
      }
      default: {
        v.type = JsonValue::kArray;
        const int n = Uniform(0, 5);
        for (int i = 0; i < n; ++i) v.items.push_back(Make(depth - 1));
      }
    }
    return v;
  }

  // Both ends are included; Uniform(0, 2) gives 0, 1 or 2.
  int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  // Any draw made through this engine shifts every later Make result for the same seed.
  std::mt19937& rng() { return rng_; }

 private:
  // With leading_nonzero, the first digit is 1 to 9, so Digits(3, true) never starts with '0'.
  std::string Digits(int n, bool leading_nonzero) {
    std::string s;
    for (int i = 0; i < n; ++i) {
      s.push_back(static_cast<char>('0' + Uniform(i == 0 && leading_nonzero ? 1 : 0, 9)));
    }
    return s;
  }

  // The sign appears one time in three, and the value is "0" one time in six. Otherwise it has 1
  // to 40 digits with no leading zero, which can exceed any 64-bit integer.
  std::string Integer() {
    std::string s = Uniform(0, 2) == 0 ? "-" : "";
    return s + (Uniform(0, 5) == 0 ? "0" : Digits(Uniform(1, 40), true));
  }

  // A fraction, an exponent (with or without its sign, in either case), or
  // both.
  std::string Float() {
    // Form 0 adds only a fraction, form 1 only an exponent, and form 2 both, for example "-12" +
    // ".07" + "E" + "+" + "5" gives "-12.07E+5".
    std::string s = Integer();
    const int form = Uniform(0, 2);
    if (form != 1) s += "." + Digits(Uniform(1, 20), false);
    if (form != 0) {
      s += Uniform(0, 1) ? "e" : "E";
      const int sign = Uniform(0, 2);
      s += sign == 0 ? "" : sign == 1 ? "+" : "-";
      // Exponent digits may start with zero, as in "e05".
      s += Digits(Uniform(1, 2), false);
    }
    return s;
  }

  std::string String() {
    static const char* const kPieces[] = {
        "a",    "Hello", "yes", "No",  "on",   "OFF",  "y",    "null",  "~",   "true", "1e3",
        "0x1F", "012",   "12:30", "1.10", "2001-12-14", "1_000", "<<", "=",  ".inf", ".NaN",
        "-",    "- ",    ": ",  ":",   " #",   "#",    "?",    "'",     "\"",  "\\",  "|",
        ">",    "%",     "@",   "`",   ",",    "[",    "]",    "{",     "}",   "&",    "*",
        "!",    " ",     "  ",  "\t",  "\n",   "\n\n", "\r",   "\r\n",  "/",   ".",    "..",
        "---",  "...",   "+",   "0",   "7",    "-.5",  "red, green", "a b",
        "\xC3\xA9", "\xE6\x97\xA5", "\xF0\x9F\x98\x80", "\xF4\x8F\xBF\xBF", "\xC2\xA0",
        "\xEE\x80\x80"};
    std::string s;
    // When n is 0, the string is empty.
    const int n = Uniform(0, 4);
    for (int i = 0; i < n; ++i) {
      if (Uniform(0, 9) == 0) {
        // A character YAML must escape.
        static const char32_t kSpecial[] = {0x00,   0x01,   0x08,   0x0B,  0x0C, 0x1B,
                                            0x1F,   0x7F,   0x80,   0x85,  0x9F, 0x2028,
                                            0x2029, 0xFEFF, 0xFFFE, 0xFFFF};
        // Four bytes hold the longest UTF-8 sequence; the value PutUtf8 returns is used as the
        // count of bytes to append.
        char utf8[4];
        s.append(utf8, exact::PutUtf8(utf8, kSpecial[Uniform(0, static_cast<int>(std::size(kSpecial)) - 1)]));
      } else {
        s += kPieces[Uniform(0, static_cast<int>(std::size(kPieces)) - 1)];
      }
    }
    return s;
  }

  std::mt19937 rng_;
};

// How a printer lays a document out.
enum class JsonLayout {
  kIndent2,        // Python json.dumps(v, indent=2); JavaScript JSON.stringify(v, null, 2)
  kIndent4,        // indent=4
  kIndentTab,      // indent="\t"
  kAsciiIndent2,   // indent=2 with every non-ASCII character escaped (ensure_ascii)
  kJava,           // "key" : value, [ 1, 2 ], [ {...}, {...} ], { }, [ ]
  kMinified,       // separators (",", ":")
  kOneLine,        // separators (", ", ": ")
  kValueNextLine,  // "key": with its value on the next line
};

inline const char* LayoutName(JsonLayout layout) {
  switch (layout) {
    case JsonLayout::kIndent2: return "indent 2";
    case JsonLayout::kIndent4: return "indent 4";
    case JsonLayout::kIndentTab: return "indent TAB";
    case JsonLayout::kAsciiIndent2: return "indent 2, ASCII";
    case JsonLayout::kJava: return "Java style";
    case JsonLayout::kMinified: return "minified";
    case JsonLayout::kOneLine: return "one line";
    case JsonLayout::kValueNextLine: return "value on the next line";
  }
  return "?";
}

// kJava counts as pretty, while kValueNextLine does not, even though it spans lines.
inline bool IsPrettyLayout(JsonLayout layout) {
  return layout != JsonLayout::kMinified && layout != JsonLayout::kOneLine &&
         layout != JsonLayout::kValueNextLine;
}

class JsonPrinter {
 public:
  // With `escapes`, characters are also written as \uXXXX escapes at random
  // (astral ones as surrogate pairs), so a reader's decoding is tested.
  explicit JsonPrinter(JsonLayout layout, std::mt19937* escapes = nullptr)
      : layout_(layout), escapes_(escapes) {}

  // The text always ends in one LF after the top value.
  std::string Print(const JsonValue& v) {
    std::string out;
    Value(v, 0, &out);
    out += '\n';
    return out;
  }

 private:
  std::string Indent(int level) const {
    // Every layout except kIndent4 and kIndentTab indents by two spaces, kJava and kValueNextLine
    // included; at level 3, kIndent4 gives 12 spaces.
    std::string unit = layout_ == JsonLayout::kIndent4     ? "    "
                       : layout_ == JsonLayout::kIndentTab ? "\t"
                                                           : "  ";
    std::string s;
    for (int i = 0; i < level; ++i) s += unit;
    return s;
  }

  bool Multiline() const {
    // kJava and kValueNextLine also break lines, but Array keeps Java arrays on one line.
    return layout_ != JsonLayout::kMinified && layout_ != JsonLayout::kOneLine;
  }

  void String(const std::string& s, std::string* out) {
    out->push_back('"');
    for (std::size_t i = 0; i < s.size();) {
      const auto c = static_cast<unsigned char>(s[i]);
      // The lead byte alone sets the sequence length, so the input must be well-formed UTF-8 like
      // the generator's strings.
      const std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      char32_t cp = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
      for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
      char buf[16];
      if (c == '"' || c == '\\') {
        out->push_back('\\');
        out->push_back(static_cast<char>(c));
      } else if (c == '\n') {
        out->append("\\n");
      } else if (c == '\t') {
        out->append("\\t");
      } else if (cp < 0x20 || (cp >= 0x7F && layout_ == JsonLayout::kAsciiIndent2) ||
                 (escapes_ != nullptr && (*escapes_)() % 4 == 0)) {
        if (cp >= 0x10000) {
          const char32_t v = cp - 0x10000;
          std::snprintf(buf, sizeof buf, "\\u%04x\\u%04x", unsigned(0xD800 + (v >> 10)),
                        unsigned(0xDC00 + (v & 0x3FF)));
        } else {
          std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(cp));
        }
        out->append(buf);
      } else {
        // An unescaped character keeps its original bytes.
        out->append(s, i, len);
      }
      i += len;
    }
    out->push_back('"');
  }

  void Value(const JsonValue& v, int level, std::string* out) {
    switch (v.type) {
      case JsonValue::kNull:
        *out += "null";
        return;
      case JsonValue::kBool:
      case JsonValue::kInt:
      // Number and bool texts are written as generated, never reformatted.
      case JsonValue::kFloat:
        *out += v.text;
        return;
      case JsonValue::kString:
        String(v.text, out);
        return;
      case JsonValue::kObject:
        Object(v, level, out);
        return;
      case JsonValue::kArray:
        Array(v, level, out);
        return;
    }
  }

  void Object(const JsonValue& v, int level, std::string* out) {
    const bool java = layout_ == JsonLayout::kJava;
    // An empty object never breaks a line, even in the multiline layouts.
    if (v.items.empty()) {
      *out += java ? "{ }" : "{}";
      return;
    }
    *out += '{';
    for (std::size_t i = 0; i < v.items.size(); ++i) {
      // Only kOneLine puts a space after the comma; the multiline layouts put the line break after
      // it instead.
      if (i > 0) *out += layout_ == JsonLayout::kMinified ? "," : Multiline() ? "," : ", ";
      if (Multiline()) *out += "\n" + Indent(level + 1);
      String(v.keys[i], out);
      if (layout_ == JsonLayout::kValueNextLine) {
        *out += ":\n" + Indent(level + 2);
        Value(v.items[i], level + 2, out);
      } else {
        *out += java ? " : " : layout_ == JsonLayout::kMinified ? ":" : ": ";
        Value(v.items[i], level + 1, out);
      }
    }
    if (Multiline()) *out += "\n" + Indent(level);
    *out += '}';
  }

  void Array(const JsonValue& v, int level, std::string* out) {
    const bool java = layout_ == JsonLayout::kJava;
    if (v.items.empty()) {
      *out += java ? "[ ]" : "[]";
      return;
    }
    // Items keep the array's level, so a nested object opens as "[ {". Its members then indent one
    // step from the array's level, and its closing brace returns to that level.
    if (java) {
      // Items stay on the line: "[ 1, 2 ]", "[ {" ... "}, {" ... "} ]".
      *out += "[ ";
      for (std::size_t i = 0; i < v.items.size(); ++i) {
        if (i > 0) *out += ", ";
        Value(v.items[i], level, out);
      }
      *out += " ]";
      return;
    }
    *out += '[';
    for (std::size_t i = 0; i < v.items.size(); ++i) {
      if (i > 0) *out += layout_ == JsonLayout::kMinified ? "," : Multiline() ? "," : ", ";
      if (Multiline()) *out += "\n" + Indent(level + 1);
      Value(v.items[i], level + 1, out);
    }
    if (Multiline()) *out += "\n" + Indent(level);
    *out += ']';
  }

  JsonLayout layout_;
  // Not owned and may be null; when set, it must outlive the printer.
  std::mt19937* escapes_;
};

}  // namespace brindlemoor::testing_support
