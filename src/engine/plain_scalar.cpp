#include "engine/plain_scalar.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "engine/byte_search.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace brindlemoor {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsDigitOrUnderscore(char c) { return IsDigit(c) || c == '_'; }
bool IsHexDigit(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The words of null and the booleans, each at most five letters, packed into
// one number the way PackWord packs a text.
constexpr std::uint64_t Pack(std::string_view word) {
  std::uint64_t packed = word.size();
  for (std::size_t i = 0; i < word.size(); ++i) {
    packed |= std::uint64_t{static_cast<unsigned char>(word[i])} << (8 * (i + 1));
  }
  return packed;
}

std::uint64_t PackWord(std::string_view s) {
  std::uint64_t packed = s.size();
  for (std::size_t i = 0; i < s.size(); ++i) {
    packed |= std::uint64_t{static_cast<unsigned char>(s[i])} << (8 * (i + 1));
  }
  return packed;
}

constexpr std::uint64_t kWords[] = {
    Pack("null"), Pack("Null"), Pack("NULL"), Pack("true"), Pack("True"), Pack("TRUE"),
    Pack("false"), Pack("False"), Pack("FALSE"), Pack("yes"), Pack("Yes"), Pack("YES"),
    Pack("no"), Pack("No"), Pack("NO"), Pack("on"), Pack("On"), Pack("ON"),
    Pack("off"), Pack("Off"), Pack("OFF")};

// Whether `s` is one of the words of null or a boolean that YAML 1.2 core or
// YAML 1.1 (as PyYAML reads it) resolves.
bool IsReservedWord(std::string_view s) {
  if (s.size() < 2 || s.size() > 5) return false;
  const std::uint64_t packed = PackWord(s);
  for (const std::uint64_t word : kWords) {
    if (packed == word) return true;
  }
  return false;
}

bool IsOneOf(std::string_view s, std::initializer_list<std::string_view> words) {
  for (const std::string_view w : words) {
    if (s == w) return true;
  }
  return false;
}

// Whether every byte of s[from, end) satisfies `pred` and there is at least
// one.
template <typename Pred>
bool AllOf(std::string_view s, std::size_t from, Pred pred) {
  if (from >= s.size()) return false;
  for (std::size_t i = from; i < s.size(); ++i) {
    if (!pred(s[i])) return false;
  }
  return true;
}

std::size_t SkipWhile(std::string_view s, std::size_t i, bool (*pred)(char)) {
  while (i < s.size() && pred(s[i])) ++i;
  return i;
}

std::size_t SkipSign(std::string_view s) {
  return !s.empty() && (s[0] == '+' || s[0] == '-') ? 1 : 0;
}

// s[i..] is (:[0-5]?[0-9])+ followed by the end or by `then`; gives the
// offset after the groups, or npos.
std::size_t SexagesimalGroups(std::string_view s, std::size_t i) {
  bool any = false;
  while (i < s.size() && s[i] == ':') {
    const std::size_t start = i + 1;
    const std::size_t end = SkipWhile(s, start, IsDigit);
    const std::size_t digits = end - start;
    if (digits == 0 || digits > 2 || (digits == 2 && s[start] > '5')) return std::string_view::npos;
    i = end;
    any = true;
  }
  return any ? i : std::string_view::npos;
}

// s[i..] is ([eE][-+][0-9]+)? up to the end; the sign only optional when
// `sign_optional`.
bool ExponentToEnd(std::string_view s, std::size_t i, bool sign_optional) {
  if (i == s.size()) return true;
  if (s[i] != 'e' && s[i] != 'E') return false;
  ++i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    ++i;
  } else if (!sign_optional) {
    return false;
  }
  return AllOf(s, i, IsDigit);
}

// [-+]?\.(inf|Inf|INF) | \.(nan|NaN|NAN), the same in YAML 1.1 and 1.2.
bool IsSpecialFloat(std::string_view s) {
  if (s.size() < 4 || s.size() > 5) return false;
  const std::string_view r = s.substr(SkipSign(s));
  if (r.size() != 4 || r[0] != '.') return false;
  if (IsOneOf(r, {".inf", ".Inf", ".INF"})) return true;
  return r.size() == s.size() && IsOneOf(r, {".nan", ".NaN", ".NAN"});
}

// The integers of YAML 1.1 as PyYAML resolves them:
// [-+]?0b[0-1_]+ | [-+]?0[0-7_]+ | [-+]?(0|[1-9][0-9_]*) | [-+]?0x[0-9a-fA-F_]+
// | [-+]?[1-9][0-9_]*(:[0-5]?[0-9])+
bool IsYaml11Int(std::string_view s) {
  const std::string_view r = s.substr(SkipSign(s));
  if (r.empty()) return false;
  if (r[0] == '0') {
    if (r.size() == 1) return true;
    if (r[1] == 'b') return AllOf(r, 2, [](char c) { return c == '0' || c == '1' || c == '_'; });
    if (r[1] == 'x') return AllOf(r, 2, [](char c) { return IsHexDigit(c) || c == '_'; });
    return AllOf(r, 1, [](char c) { return (c >= '0' && c <= '7') || c == '_'; });
  }
  if (!IsDigit(r[0])) return false;
  const std::size_t end = SkipWhile(r, 1, IsDigitOrUnderscore);
  if (end == r.size()) return true;
  return SexagesimalGroups(r, end) == r.size();
}

// The floats of YAML 1.1 as PyYAML resolves them:
// [-+]?[0-9][0-9_]*\.[0-9_]*([eE][-+][0-9]+)? | \.[0-9][0-9_]*([eE][-+][0-9]+)?
// | [-+]?[0-9][0-9_]*(:[0-5]?[0-9])+\.[0-9_]* | [-+]?\.(inf|Inf|INF) | \.(nan|NaN|NAN)
bool IsYaml11Float(std::string_view s) {
  if (IsSpecialFloat(s)) return true;
  const std::size_t sign = SkipSign(s);
  const std::string_view r = s.substr(sign);
  if (r.empty()) return false;
  if (r[0] == '.') {
    if (sign != 0 || r.size() < 2 || !IsDigit(r[1])) return false;
    return ExponentToEnd(r, SkipWhile(r, 2, IsDigitOrUnderscore), false);
  }
  if (!IsDigit(r[0])) return false;
  std::size_t i = SkipWhile(r, 1, IsDigitOrUnderscore);
  if (i < r.size() && r[i] == ':') {
    i = SexagesimalGroups(r, i);
    if (i == std::string_view::npos || i == r.size() || r[i] != '.') return false;
    return SkipWhile(r, i + 1, IsDigitOrUnderscore) == r.size();
  }
  if (i == r.size() || r[i] != '.') return false;
  return ExponentToEnd(r, SkipWhile(r, i + 1, IsDigitOrUnderscore), false);
}

// d{count} at s[i..]; gives the offset after them or npos.
std::size_t Digits(std::string_view s, std::size_t i, std::size_t min, std::size_t max) {
  const std::size_t end = SkipWhile(s, i, IsDigit);
  const std::size_t n = end - i;
  return n >= min && n <= max ? end : std::string_view::npos;
}

// The dates and times of YAML 1.1 as PyYAML resolves them:
// dddd-dd-dd | dddd-d?d-d?d([Tt]|[ \t]+)d?d:dd:dd(\.d*)?([ \t]*(Z|[-+]d?d(:dd)?))?
bool IsYaml11Timestamp(std::string_view s) {
  std::size_t i = Digits(s, 0, 4, 4);
  if (i == std::string_view::npos || i == s.size() || s[i] != '-') return false;
  i = Digits(s, i + 1, 1, 2);
  if (i == std::string_view::npos || i == s.size() || s[i] != '-') return false;
  const std::size_t month_end = i;
  i = Digits(s, i + 1, 1, 2);
  if (i == std::string_view::npos) return false;
  if (i == s.size()) return i == 10 && month_end == 7;  // the date alone: dddd-dd-dd
  if (s[i] == 'T' || s[i] == 't') {
    ++i;
  } else if (IsBlank(s[i])) {
    while (i < s.size() && IsBlank(s[i])) ++i;
  } else {
    return false;
  }
  i = Digits(s, i, 1, 2);
  if (i == std::string_view::npos || i == s.size() || s[i] != ':') return false;
  i = Digits(s, i + 1, 2, 2);
  if (i == std::string_view::npos || i == s.size() || s[i] != ':') return false;
  i = Digits(s, i + 1, 2, 2);
  if (i == std::string_view::npos) return false;
  if (i < s.size() && s[i] == '.') i = SkipWhile(s, i + 1, IsDigit);
  while (i < s.size() && IsBlank(s[i])) ++i;
  if (i == s.size()) {
    // Blanks may only come before a zone.
    return !IsBlank(s.back());
  }
  if (s[i] == 'Z') return i + 1 == s.size();
  if (s[i] != '+' && s[i] != '-') return false;
  i = Digits(s, i + 1, 1, 2);
  if (i == std::string_view::npos) return false;
  if (i == s.size()) return true;
  if (s[i] != ':') return false;
  return Digits(s, i + 1, 2, 2) == s.size();
}

// The integers and floats of the YAML 1.2 core schema:
// [-+]?[0-9]+ | 0o[0-7]+ | 0x[0-9a-fA-F]+ and
// [-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)? | [-+]?\.(inf|Inf|INF) | \.(nan|NaN|NAN)
bool IsYaml12Number(std::string_view s) {
  if (s.size() > 2 && s[0] == '0' && s[1] == 'o') {
    return AllOf(s, 2, [](char c) { return c >= '0' && c <= '7'; });
  }
  if (s.size() > 2 && s[0] == '0' && s[1] == 'x') return AllOf(s, 2, IsHexDigit);
  if (IsSpecialFloat(s)) return true;
  const std::string_view r = s.substr(SkipSign(s));
  if (r.empty()) return false;
  std::size_t i = 0;
  if (r[0] == '.') {
    i = SkipWhile(r, 1, IsDigit);
    if (i == 1) return false;
  } else {
    i = SkipWhile(r, 0, IsDigit);
    if (i == 0) return false;
    if (i < r.size() && r[i] == '.') i = SkipWhile(r, i + 1, IsDigit);
  }
  return ExponentToEnd(r, i, true);
}

constexpr std::array<bool, 256> MakeIndicatorTable() {
  std::array<bool, 256> table{};
  for (const char c : std::string_view("-?:,[]{}#&*!|>'\"%@`")) {
    table[static_cast<unsigned char>(c)] = true;
  }
  return table;
}
constexpr std::array<bool, 256> kIndicator = MakeIndicatorTable();

// Bytes the plain-syntax scan must look at; all others are ordinary text.
constexpr std::array<bool, 256> MakeNotableTable() {
  std::array<bool, 256> table{};
  for (int c = 0; c < 0x20; ++c) table[static_cast<std::size_t>(c)] = true;
  for (const int c : {int{':'}, int{'#'}, 0x7F, 0xC2, 0xE2, 0xEF}) {
    table[static_cast<std::size_t>(c)] = true;
  }
  return table;
}
constexpr std::array<bool, 256> kNotable = MakeNotableTable();

constexpr std::array<bool, 256> MakeFlowTable() {
  std::array<bool, 256> table = MakeNotableTable();
  for (const char c : std::string_view(",[]{}?")) table[static_cast<unsigned char>(c)] = true;
  return table;
}
constexpr std::array<bool, 256> kFlowNotable = MakeFlowTable();

unsigned char ByteAt(std::string_view s, std::size_t i) {
  return i < s.size() ? static_cast<unsigned char>(s[i]) : 0;
}

}  // namespace

bool ResolvesToNonString(std::string_view s) {
  if (s.empty()) return true;  // an empty plain scalar is null
  // Every word that resolves has at most five letters.
  if (s.size() > 5 && !IsDigit(s[0]) && s[0] != '+' && s[0] != '-' && s[0] != '.') return false;
  switch (s[0]) {
    case '~':
      return s.size() == 1;
    case '<':
      return s == "<<";
    case '=':
      return s.size() == 1;
    case 'n':
    case 'N':
    case 'y':
    case 'Y':
    case 't':
    case 'T':
    case 'f':
    case 'F':
    case 'o':
    case 'O':
      return IsReservedWord(s);
    case '+':
    case '-':
    case '.':
      return IsYaml11Int(s) || IsYaml11Float(s) || IsYaml12Number(s);
    default: {
      if (!IsDigit(s[0])) return false;
      // After its first digits, a number, date or time goes on with one of
      // these bytes or ends; other text ("89 main road") is none of them.
      const std::size_t digits = SkipWhile(s, 1, IsDigit);
      constexpr std::string_view kGoesOn = "_:.eEbxo-";
      if (digits < s.size() && kGoesOn.find(s[digits]) == std::string_view::npos) return false;
      return IsYaml11Int(s) || IsYaml11Float(s) || IsYaml12Number(s) || IsYaml11Timestamp(s);
    }
  }
}

std::size_t UnsafeCharLength(std::string_view s, std::size_t i) {
  const unsigned char c = ByteAt(s, i);
  if (c < 0x20) return i < s.size() ? 1 : 0;
  if (c == 0x7F) return 1;
  if (c == 0xC2) return ByteAt(s, i + 1) >= 0x80 && ByteAt(s, i + 1) <= 0x9F ? 2 : 0;
  if (c == 0xE2) {
    return ByteAt(s, i + 1) == 0x80 && (ByteAt(s, i + 2) == 0xA8 || ByteAt(s, i + 2) == 0xA9) ? 3
                                                                                                : 0;
  }
  if (c == 0xEF) {
    const unsigned char c1 = ByteAt(s, i + 1);
    const unsigned char c2 = ByteAt(s, i + 2);
    return (c1 == 0xBB && c2 == 0xBF) || (c1 == 0xBF && (c2 == 0xBE || c2 == 0xBF)) ? 3 : 0;
  }
  return 0;
}

namespace {

// The rules on a plain scalar's first bytes and its last byte.
bool EdgesOk(std::string_view head, char last, ScalarPlace place, bool starts_line) {
  if (head.empty() || IsBlank(head.front()) || IsBlank(last)) return false;
  const bool flow = place == ScalarPlace::kFlow;
  if (kIndicator[static_cast<unsigned char>(head[0])]) {
    // "-", "?" and ":" may begin a plain scalar when a non-blank follows;
    // inside flow collections only "-" may.
    const bool may_lead = head[0] == '-' || (!flow && (head[0] == '?' || head[0] == ':'));
    if (!may_lead || head.size() == 1 || IsBlank(head[1])) return false;
  }
  // "---" or "..." and a blank (or the line's end: a key's ":" follows it
  // at once) would mark a document.
  if (starts_line && head.size() >= 3 && (head.substr(0, 3) == "---" || head.substr(0, 3) == "...") &&
      (head.size() == 3 ? place != ScalarPlace::kBlockKey : IsBlank(head[3]))) {
    return false;
  }
  return true;
}

// The rules on the characters at s[from, to) of a plain scalar. `s` holds
// the byte before `from` unless the scalar starts at 0 (`starts_at_0`), and
// the two bytes after `to` unless the scalar ends at the end of `s`.
bool InteriorOk(std::string_view s, std::size_t from, std::size_t to, ScalarPlace place,
                bool starts_line, bool starts_at_0) {
  const bool flow = place == ScalarPlace::kFlow;
  const std::array<bool, 256>& notable = flow ? kFlowNotable : kNotable;
  const std::size_t n = s.size();
  const auto at = [&](std::size_t i) { return notable[static_cast<unsigned char>(s[i])]; };
  // Most text holds none of the notable bytes: four at a time skip it with
  // one branch.
  std::size_t i = from;
  while (to - i >= 4 && !(at(i) | at(i + 1) | at(i + 2) | at(i + 3))) i += 4;
  for (; i < to; ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (!notable[c]) continue;
    if (c == ':') {
      // ": " starts a value; inside flow collections any ":" is left alone.
      // A key may end in ":", as the ":" after it follows at once.
      if (flow || (i + 1 == n && place != ScalarPlace::kBlockKey) ||
          (i + 1 < n && IsBlank(s[i + 1]))) {
        return false;
      }
    } else if (c == '#') {
      if (i > 0 && IsBlank(s[i - 1])) return false;  // " #" starts a comment
    } else if (flow && c < 0x80 && c >= 0x20) {
      return false;  // , [ ] { } ?
    } else if (UnsafeCharLength(s, i) != 0) {
      // U+FEFF reads back as itself; only at the start of a line could a
      // reader take it for a byte-order mark.
      const bool bom = c == 0xEF && ByteAt(s, i + 1) == 0xBB;
      if (!bom || (i == 0 && starts_at_0 && starts_line)) return false;
    }
  }
  return true;
}

// Bytes a scalar too long to hold whole would need, every one of them, to
// resolve to something else than a string: digits, signs and the letters
// and marks of numbers, dates and times.
constexpr std::array<bool, 256> MakeResolvableTable() {
  std::array<bool, 256> table{};
  for (const char c : std::string_view("0123456789+-_.:eEoOxXbBaAcCdDfFtTZ \t")) {
    table[static_cast<unsigned char>(c)] = true;
  }
  return table;
}
constexpr std::array<bool, 256> kResolvable = MakeResolvableTable();

}  // namespace

namespace {

// First bytes after which a scalar needs none of the checks on its start:
// letters that begin no word a reader resolves, and bytes of other
// characters. Digits, signs, ".", "~", "<", "=", blanks, indicators and the
// letters of null, yes, no, true, false, on and off all need them.
constexpr std::array<bool, 256> MakeQuietStartTable() {
  std::array<bool, 256> table{};
  for (int c = 'a'; c <= 'z'; ++c) table[static_cast<std::size_t>(c)] = true;
  for (int c = 'A'; c <= 'Z'; ++c) table[static_cast<std::size_t>(c)] = true;
  for (const char c : std::string_view("nNyYtTfFoO")) table[static_cast<unsigned char>(c)] = false;
  for (int c = 0x80; c < 0x100; ++c) table[static_cast<std::size_t>(c)] = true;
  table['_'] = table['/'] = table['('] = table['$'] = table['^'] = table['\\'] = true;
  return table;
}
constexpr std::array<bool, 256> kQuietStart = MakeQuietStartTable();

// Whether s[0, n) holds none of the bytes that `notable` marks.
bool HasNoneOf(const unsigned char* s, std::size_t n, const std::array<bool, 256>& notable) {
  std::size_t i = 0;
  for (; n - i >= 8; i += 8) {
    if (notable[s[i]] | notable[s[i + 1]] | notable[s[i + 2]] | notable[s[i + 3]] |
        notable[s[i + 4]] | notable[s[i + 5]] | notable[s[i + 6]] | notable[s[i + 7]]) {
      return false;
    }
  }
  for (; i < n; ++i) {
    if (notable[s[i]]) return false;
  }
  return true;
}

// Whether s[0, n) holds none of the bytes kNotable marks: control
// characters, ":", "#", DEL and the first bytes of C1 controls, U+2028,
// U+2029 and U+FEFF to U+FFFF. Sixteen bytes at a time where SSE2 is there,
// shorter texts read as two overlapping halves, so a string value costs a
// few steps whatever its length.
bool HasNoneNotable(const unsigned char* s, std::size_t n) {
#if defined(__SSE2__)
  const auto marked = [](__m128i block) {
    const auto is = [&](char c) { return _mm_cmpeq_epi8(block, _mm_set1_epi8(c)); };
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(block, _mm_set1_epi8(0x1F)), block);
    const __m128i punctuation = _mm_or_si128(is(':'), is('#'));
    const __m128i other = _mm_or_si128(_mm_or_si128(is('\x7F'), is('\xC2')),
                                       _mm_or_si128(is('\xE2'), is('\xEF')));
    return _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(control, punctuation), other)) != 0;
  };
  const auto load = [&](std::size_t at, auto width) {
    decltype(width) part;
    std::memcpy(&part, s + at, sizeof part);
    return part;
  };
  if (n >= 16) {
    return !AnyBlockMarked<16>(reinterpret_cast<const char*>(s), n, [&](const char* at) {
      return marked(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
    });
  }
  if (n >= 8) {
    const auto head = static_cast<long long>(load(0, std::uint64_t{}));
    const auto tail = static_cast<long long>(load(n - 8, std::uint64_t{}));
    return !marked(_mm_set_epi64x(tail, head));
  }
  if (n >= 4) {
    const auto head = static_cast<int>(load(0, std::uint32_t{}));
    const auto tail = static_cast<int>(load(n - 4, std::uint32_t{}));
    return !marked(_mm_set_epi32(tail, head, tail, head));
  }
#endif
  return HasNoneOf(s, n, kNotable);
}

}  // namespace

bool CanWritePlain(std::string_view s, ScalarPlace place, bool starts_line) {
  if (s.empty()) return false;
  const auto* bytes = reinterpret_cast<const unsigned char*>(s.data());
  const bool flow = place == ScalarPlace::kFlow;
  // Most text starts with a letter, is no word a reader resolves and holds
  // nothing notable: then only a blank at its end could keep it from
  // standing bare.
  if ((kQuietStart[bytes[0]] || (IsLetter(s[0]) && !IsReservedWord(s))) &&
      (flow ? HasNoneOf(bytes, s.size(), kFlowNotable) : HasNoneNotable(bytes, s.size()))) {
    return !IsBlank(s.back());
  }
  if (!EdgesOk(s.substr(0, 4), s.back(), place, starts_line)) return false;
  return InteriorOk(s, 0, s.size(), place, starts_line, true) && !ResolvesToNonString(s);
}

PlainCheck::PlainCheck(ScalarPlace place, bool starts_line)
    : place_(place), starts_line_(starts_line) {}

void PlainCheck::Feed(std::string_view bytes) {
  if (bytes.empty()) return;
  if (head_.size() < kHead) head_.append(bytes.substr(0, kHead - head_.size()));
  for (const char c : bytes) resolvable_ = resolvable_ && kResolvable[static_cast<unsigned char>(c)];
  size_ += bytes.size();
  last_ = bytes.back();
  pending_.append(bytes);
  // Every byte but the last two can be judged now; one byte before the rest
  // stays as context.
  if (pending_.size() > context_ + 2) {
    const std::size_t to = pending_.size() - 2;
    ok_ = ok_ && InteriorOk(pending_, context_, to, place_, starts_line_, checked_ == 0);
    checked_ += to - context_;
    pending_.erase(0, to - 1);
    context_ = 1;
  }
}

bool PlainCheck::Finish() {
  if (size_ == 0 || !EdgesOk(head_, last_, place_, starts_line_)) return false;
  ok_ = ok_ && InteriorOk(pending_, context_, pending_.size(), place_, starts_line_, checked_ == 0);
  if (!ok_) return false;
  return size_ <= kHead ? !ResolvesToNonString(head_) : !resolvable_;
}

}  // namespace brindlemoor
