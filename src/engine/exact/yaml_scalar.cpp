#include "engine/exact/yaml_scalar.h"

namespace brindlemoor::exact {
namespace {

unsigned char At(std::string_view s, std::size_t i) {
  return i < s.size() ? static_cast<unsigned char>(s[i]) : 0;
}

// Length of the character at `i` when YAML must not carry it raw (C0
// controls but TAB and LF, DEL, C1 controls, U+2028, U+2029, U+FEFF, U+FFFE,
// U+FFFF), else 0.
std::size_t EscapeLength(std::string_view s, std::size_t i) {
  const unsigned char c = At(s, i);
  if (c < 0x20) return (c == '\t' || c == '\n') ? 0 : 1;
  if (c == 0x7F) return 1;
  if (c == 0xC2) return (At(s, i + 1) >= 0x80 && At(s, i + 1) <= 0x9F) ? 2 : 0;
  if (c == 0xE2)
    return (At(s, i + 1) == 0x80 && (At(s, i + 2) == 0xA8 || At(s, i + 2) == 0xA9)) ? 3 : 0;
  if (c == 0xEF) {
    const unsigned char c1 = At(s, i + 1), c2 = At(s, i + 2);
    return ((c1 == 0xBB && c2 == 0xBF) || (c1 == 0xBF && (c2 == 0xBE || c2 == 0xBF))) ? 3 : 0;
  }
  return 0;
}

constexpr auto kIndicators = [] {
  struct Table {
    bool is[256] = {};
  } t;
  for (const char* p = "-?:,[]{}#&*!|>'\"%@`"; *p != '\0'; ++p)
    t.is[static_cast<unsigned char>(*p)] = true;
  return t;
}();

bool IsIndicator(char c) { return kIndicators.is[static_cast<unsigned char>(c)]; }

bool EqualsIgnoringCase(std::string_view s, std::string_view lower) {
  if (s.size() != lower.size()) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

// Words that some YAML reader takes for a boolean or null (YAML 1.1 knows
// y/n/yes/no/on/off in several spellings; all case forms are quoted).
bool IsReservedWord(std::string_view s) {
  static constexpr std::string_view kWords[] = {"y",   "n",    "yes",   "no",   "on",
                                                "off", "true", "false", "null", "~"};
  if (s.size() > 5) return false;
  // Every word starts with one of these letters, in either case, or is "~".
  const char first = static_cast<char>(s[0] | 0x20);
  if (first != 'y' && first != 'n' && first != 'o' && first != 't' && first != 'f' && s != "~") {
    return false;
  }
  for (const std::string_view w : kWords) {
    if (EqualsIgnoringCase(s, w)) return true;
  }
  return false;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether `s` is an exponent alone, [eE][-+]?[0-9]+: a common YAML 1.1
// reader takes it for a number.
bool IsBareExponent(std::string_view s) {
  if (s.size() < 2 || (s[0] != 'e' && s[0] != 'E')) return false;
  std::size_t i = (s[1] == '+' || s[1] == '-') ? 2 : 1;
  if (i == s.size()) return false;
  for (; i < s.size(); ++i) {
    if (!IsDigit(s[i])) return false;
  }
  return true;
}

// Whether the start of a plain scalar would make a reader see something else
// than a string: an indicator, a number (digits, sign, a bare exponent), any
// "." start (".5", ".inf", ".nan", "...", and YAML 1.1's float pattern takes
// "." and "._" too), or YAML 1.1's merge key "<<" and value key "=".
bool HasUnsafeStart(std::string_view s) {
  const char c = s[0];
  if (IsIndicator(c) || c == ' ' || c == '+' || c == '.' || IsDigit(c)) return true;
  return s == "<<" || s == "=" || IsReservedWord(s) || IsBareExponent(s);
}

struct StringFacts {
  bool needs_escape = false;
  bool has_newline = false;
  bool has_tab = false;
  bool breaks_plain = false;  // ": ", " #" or a ':' at the end
};

// Bytes that Inspect must look at; all others are plain text.
constexpr auto kNotable = [] {
  struct Table {
    bool notable[256] = {};
  } t;
  for (int c = 0; c < 0x20; ++c) t.notable[c] = true;
  for (const int c : {int{':'}, int{'#'}, 0x7F, 0xC2, 0xE2, 0xEF}) t.notable[c] = true;
  return t;
}();

StringFacts Inspect(std::string_view s) {
  StringFacts f;
  const std::size_t n = s.size();
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (!kNotable.notable[c]) continue;
    if (c == '\n') {
      f.has_newline = true;
    } else if (c == '\t') {
      f.has_tab = true;
    } else if (c == ':') {
      if (i + 1 == n || s[i + 1] == ' ') f.breaks_plain = true;
    } else if (c == '#') {
      if (i > 0 && s[i - 1] == ' ') f.breaks_plain = true;
    } else if (EscapeLength(s, i) != 0) {
      f.needs_escape = true;
    }
  }
  return f;
}

// Whether some line of a multi-line text holds only spaces and tabs.
bool HasBlankLine(std::string_view s) {
  std::size_t start = 0;
  while (start <= s.size()) {
    std::size_t end = s.find('\n', start);
    if (end == std::string_view::npos) end = s.size();
    const std::string_view line = s.substr(start, end - start);
    if (!line.empty() && line.find_first_not_of(" \t") == std::string_view::npos) return true;
    start = end + 1;
  }
  return false;
}

void AppendHex4(unsigned value, std::string* out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const char b[6] = {'\\',
                     'u',
                     kHex[(value >> 12) & 15],
                     kHex[(value >> 8) & 15],
                     kHex[(value >> 4) & 15],
                     kHex[value & 15]};
  out->append(b, 6);
}

}  // namespace

void AppendDoubleQuoted(std::string_view s, std::string* out) {
  out->push_back('"');
  std::size_t run = 0;  // start of the bytes not yet copied
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const bool special =
        c == '"' || c == '\\' || c < 0x20 || c == 0x7F || c == 0xC2 || c == 0xE2 || c == 0xEF;
    if (!special) {
      ++i;
      continue;
    }
    std::size_t len = (c == '"' || c == '\\' || c == '\t' || c == '\n') ? 1 : EscapeLength(s, i);
    if (len == 0) {
      ++i;
      continue;
    }
    out->append(s.data() + run, i - run);
    switch (c) {
      case '"':
        out->append("\\\"");
        break;
      case '\\':
        out->append("\\\\");
        break;
      case '\t':
        out->append("\\t");
        break;
      case '\n':
        out->append("\\n");
        break;
      case '\r':
        out->append("\\r");
        break;
      case 0xC2:
        // NEL too goes as \u0085: some readers turn the short form "\N"
        // into a lone byte instead of the character.
        AppendHex4(At(s, i + 1), out);
        break;
      case 0xE2:
        out->append(At(s, i + 2) == 0xA8 ? "\\L" : "\\P");
        break;
      case 0xEF:
        AppendHex4(At(s, i + 1) == 0xBB ? 0xFEFF : 0xFF00u | (At(s, i + 2) - 0x80u + 0xC0u), out);
        break;
      default:
        AppendHex4(c, out);
        break;
    }
    i += len;
    run = i;
  }
  out->append(s.data() + run, s.size() - run);
  out->push_back('"');
}

// A literal block: header, then each line indented by `indent` spaces.
void AppendLiteral(std::string_view s, std::size_t indent, std::string* out) {
  std::size_t trailing = 0;
  while (trailing < s.size() && s[s.size() - 1 - trailing] == '\n') ++trailing;
  const std::string_view body = s.substr(0, s.size() - trailing);
  const std::size_t first = body.find_first_not_of('\n');
  out->push_back('|');
  // An explicit indentation when the first text line starts with white space,
  // which readers would otherwise take for indentation.
  if (body[first] == ' ' || body[first] == '\t') out->push_back('2');
  if (trailing == 0) out->push_back('-');
  if (trailing >= 2) out->push_back('+');
  out->append(kLineEnd);
  std::size_t pos = 0;
  while (pos <= body.size()) {
    std::size_t end = body.find('\n', pos);
    if (end == std::string_view::npos) end = body.size();
    if (end > pos) {
      out->append(indent, ' ');
      out->append(body.data() + pos, end - pos);
    }
    out->append(kLineEnd);
    pos = end + 1;
  }
  for (std::size_t k = 1; k < trailing; ++k) out->append(kLineEnd);
}

ScalarStyle ChooseStringStyle(std::string_view s, bool allow_literal, bool in_flow) {
  if (s.empty()) return ScalarStyle::kDoubleQuoted;
  // In flow style these end or break a plain scalar for some reader.
  if (in_flow && s.find_first_of(",[]{}:?") != std::string_view::npos) {
    return ScalarStyle::kDoubleQuoted;
  }
  const StringFacts f = Inspect(s);
  if (f.needs_escape) return ScalarStyle::kDoubleQuoted;
  if (f.has_newline) {
    if (in_flow) return ScalarStyle::kDoubleQuoted;
    const bool has_text = s.find_first_not_of('\n') != std::string_view::npos;
    return allow_literal && has_text && !HasBlankLine(s) ? ScalarStyle::kLiteral
                                                         : ScalarStyle::kDoubleQuoted;
  }
  if (f.has_tab || f.breaks_plain || s.back() == ' ' || HasUnsafeStart(s)) {
    return ScalarStyle::kDoubleQuoted;
  }
  return ScalarStyle::kPlain;
}

void AppendNumber(std::string_view n, std::string* out) {
  std::size_t e = 0;
  while (e < n.size() && n[e] != 'e' && n[e] != 'E') ++e;
  if (e == n.size()) e = std::string_view::npos;
  const std::string_view mantissa = n.substr(0, e);
  out->append(mantissa);
  if (mantissa.find('.') == std::string_view::npos) {
    if (e == std::string_view::npos) return;  // an integer keeps its digits
    out->append(".0");
  }
  if (e == std::string_view::npos) return;
  out->push_back(n[e]);  // the exponent letter keeps its case
  const char sign = e + 1 < n.size() ? n[e + 1] : '\0';
  if (sign != '+' && sign != '-') out->push_back('+');
  out->append(n.substr(e + 1));
}

}  // namespace brindlemoor::exact
