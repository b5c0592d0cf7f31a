#include "engine/quoted_scalar.h"

#include <array>

#include "engine/plain_scalar.h"

namespace brindlemoor {
namespace {

// Bytes that need a look: the backslash and the first bytes of everything
// UnsafeCharLength may report.
constexpr std::array<bool, 256> MakeSpecialTable() {
  std::array<bool, 256> table{};
  for (int c = 0; c < 0x20; ++c) table[static_cast<std::size_t>(c)] = true;
  for (const int c : {int{'\\'}, int{'"'}, 0x7F, 0xC2, 0xE2, 0xEF}) {
    table[static_cast<std::size_t>(c)] = true;
  }
  return table;
}
constexpr std::array<bool, 256> kSpecial = MakeSpecialTable();

constexpr char kHex[] = "0123456789ABCDEF";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The value of the four hex digits at s[i], or -1.
long Hex4(std::string_view s, std::size_t i) {
  if (s.size() - i < 4) return -1;
  long value = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    const int digit = HexValue(s[i + k]);
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

void Append(TextBuffer& out, std::string_view text) { out.Append(text); }

void AppendHex(TextBuffer& out, char kind, unsigned long value, int digits) {
  char* p = out.Grow(static_cast<std::size_t>(digits) + 2);
  p[0] = '\\';
  p[1] = kind;
  for (int k = digits - 1; k >= 0; --k) {
    p[2 + k] = kHex[value & 15];
    value >>= 4;
  }
}

// The escape for a character UnsafeCharLength reports, at s[i].
void AppendEscaped(std::string_view s, std::size_t i, TextBuffer& out) {
  const auto c = static_cast<unsigned char>(s[i]);
  switch (c) {
    case '\t': Append(out, "\\t"); return;
    case '\n': Append(out, "\\n"); return;
    case '\r': Append(out, "\\r"); return;
    case 0xC2:
      // NEL as well: some readers take the short "\N" for a lone byte.
      AppendHex(out, 'u', static_cast<unsigned char>(s[i + 1]), 4);
      return;
    case 0xE2:
      Append(out, static_cast<unsigned char>(s[i + 2]) == 0xA8 ? "\\L" : "\\P");
      return;
    case 0xEF: {
      const auto c1 = static_cast<unsigned char>(s[i + 1]);
      const auto c2 = static_cast<unsigned char>(s[i + 2]);
      AppendHex(out, 'u', c1 == 0xBB ? 0xFEFFu : 0xFF00u | (c2 - 0x80u + 0xC0u), 4);
      return;
    }
    default:
      AppendHex(out, 'u', c, 4);
  }
}

}  // namespace

std::size_t AppendQuotedContent(std::string_view s, bool last, TextBuffer& out,
                                StringContentFaults* faults) {
  const std::size_t n = s.size();
  std::size_t run = 0;  // start of the bytes not yet copied
  std::size_t i = 0;
  const auto flush = [&](std::size_t to) {
    if (to > run) out.Append(s.substr(run, to - run));
  };
  while (i < n) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (!kSpecial[c]) {
      ++i;
      continue;
    }
    if (c == '\\') {
      if (i + 1 == n && !last) break;
      const char e = i + 1 < n ? s[i + 1] : '\0';
      if (i + 1 < n && (e == '"' || e == '\\' || e == 'b' || e == 'f' || e == 'n' || e == 'r' ||
                        e == 't')) {
        i += 2;  // the same escape in YAML
        continue;
      }
      if (e == '/') {
        flush(i);
        Append(out, "/");
        i += 2;
        run = i;
        continue;
      }
      bool lone_surrogate = false;
      if (e == 'u') {
        if (n - i < 6 && !last) break;
        const long unit = Hex4(s, i + 2);
        if (unit >= 0 && (unit < 0xD800 || unit > 0xDFFF)) {
          i += 6;  // the same escape in YAML
          continue;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
          if (n - i < 12 && !last) break;
          const long low = n - i >= 12 && s[i + 6] == '\\' && s[i + 7] == 'u' ? Hex4(s, i + 8) : -1;
          if (low >= 0xDC00 && low <= 0xDFFF) {
            flush(i);
            AppendHex(out, 'U',
                      0x10000ul + ((static_cast<unsigned long>(unit) - 0xD800) << 10) +
                          (static_cast<unsigned long>(low) - 0xDC00),
                      8);
            i += 12;
            run = i;
            continue;
          }
        }
        lone_surrogate = unit >= 0;
      }
      // Not a JSON escape, or half a surrogate pair, which YAML cannot
      // carry: the backslash is kept as a character, so the text shows as
      // it was written.
      if (faults != nullptr) (lone_surrogate ? faults->lone_surrogate : faults->bad_escape) = true;
      flush(i);
      Append(out, "\\\\");
      ++i;
      run = i;
      continue;
    }
    if (c == '"') {
      // Only text recovered from a malformed source holds a raw quotation
      // mark here.
      flush(i);
      Append(out, "\\\"");
      ++i;
      run = i;
      continue;
    }
    // A character that may be cut at the chunk's end waits for the next.
    if (!last && c >= 0x80 && n - i < 3) break;
    const std::size_t length = UnsafeCharLength(s, i);
    if (length == 0) {
      ++i;
      continue;
    }
    if (c < 0x20 && faults != nullptr) faults->raw_control = true;
    flush(i);
    AppendEscaped(s, i, out);
    i += length;
    run = i;
  }
  flush(i);
  return i;
}

}  // namespace brindlemoor
