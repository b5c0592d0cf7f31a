// Byte-order mark detection and decoding of a source file into UTF-8.

#include <cstdint>
#include <string>
#include <utility>

#include "engine/exact/exact_converter.h"
#include "engine/exact/unicode_text.h"

namespace brindlemoor::exact {
namespace {

// Windows-1252 characters for the bytes 0x80 to 0x9F; the five bytes the code
// page leaves undefined map to the C1 control of the same value, as Windows
// itself does.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Gives, for example, "invalid UTF-16 at byte offset 4: unpaired surrogate"; the ": what" part is
// left off when `what` is null or empty, so the UTF-8 errors end at the number.
std::string OffsetReason(const char* encoding, std::size_t offset, const char* what) {
  std::string reason = "invalid ";
  reason += encoding;
  reason += " at byte offset ";
  reason += std::to_string(offset);
  if (what != nullptr && *what != '\0') {
    reason += ": ";
    reason += what;
  }
  return reason;
}

// Goes through unsigned char so that a byte of 0x80 or more is not sign-extended before it is
// shifted into a code unit.
std::uint32_t Byte(std::string_view b, std::size_t i) { return static_cast<unsigned char>(b[i]); }

bool DecodeUtf16(std::string_view bytes, std::size_t start, bool big_endian, std::string* out,
                 std::string* err) {
  const auto unit = [&](std::size_t i) {
    return big_endian ? (Byte(bytes, i) << 8) | Byte(bytes, i + 1)
                      : Byte(bytes, i) | (Byte(bytes, i + 1) << 8);
  };
  out->reserve((bytes.size() - start) / 2 * 3 / 2 + 16);
  std::size_t i = start;
  for (; i + 2 <= bytes.size(); i += 2) {
    std::uint32_t c = unit(i);
    if (c >= 0xDC00 && c <= 0xDFFF) {
      *err = OffsetReason("UTF-16", i, "unpaired surrogate");
      return false;
    }
    if (c >= 0xD800 && c <= 0xDBFF) {
      // Low is 0 when fewer than four bytes remain, which fails the range check, so a high
      // surrogate in the last unit counts as unpaired instead of reading past the end.
      const std::uint32_t low = i + 4 <= bytes.size() ? unit(i + 2) : 0;
      if (low < 0xDC00 || low > 0xDFFF) {
        *err = OffsetReason("UTF-16", i, "unpaired surrogate");
        return false;
      }
      // For example, high 0xD801 and low 0xDC37 give 0x10000 + (0x1 << 10) + 0x37 = 0x10437.
      c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    }
    AppendUtf8(out, c);
  }
  // An odd byte count leaves i on the last byte: for a 5-byte file with a 2-byte mark, i stops at
  // 4.
  if (i != bytes.size()) {
    *err = OffsetReason("UTF-16", i, "the file ends inside a character");
    return false;
  }
  return true;
}

bool DecodeUtf32(std::string_view bytes, std::size_t start, bool big_endian, std::string* out,
                 std::string* err) {
  out->reserve((bytes.size() - start) / 4 + 16);
  std::size_t i = start;
  for (; i + 4 <= bytes.size(); i += 4) {
    const std::uint32_t c = big_endian
                                ? (Byte(bytes, i) << 24) | (Byte(bytes, i + 1) << 16) |
                                      (Byte(bytes, i + 2) << 8) | Byte(bytes, i + 3)
                                : Byte(bytes, i) | (Byte(bytes, i + 1) << 8) |
                                      (Byte(bytes, i + 2) << 16) | (Byte(bytes, i + 3) << 24);
    // Values above U+10FFFF and surrogate values are not characters and have no UTF-8 form.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      *err = OffsetReason("UTF-32", i, "not a Unicode character");
      return false;
    }
    AppendUtf8(out, c);
  }
  if (i != bytes.size()) {
    *err = OffsetReason("UTF-32", i, "the file ends inside a character");
    return false;
  }
  return true;
}

// Never fails, because every byte maps to exactly one character.
void DecodeWindows1252(std::string_view bytes, std::string* out) {
  out->reserve(bytes.size() + bytes.size() / 8);
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out->push_back(ch);
    } else if (c < 0xA0) {
      // Bytes 0x80 to 0x9F index the table from 0, so byte 0x80 reads entry 0; from 0xA0 up, the
      // byte value is the code point itself.
      AppendUtf8(out, kCp1252High[c - 0x80]);
    } else {
      AppendUtf8(out, c);
    }
  }
}

bool StartsWith(std::string_view bytes, std::string_view mark) {
  return bytes.substr(0, mark.size()) == mark;
}

}  // namespace

// The UTF-32 little-endian mark begins with the UTF-16 little-endian one, so the four-byte marks
// are tested first; a file with no mark stays as it is when it is valid UTF-8 and is read as
// Windows-1252 otherwise.
bool DecodeSourceBytes(std::string_view bytes, DecodedSource* out, std::string* err) {
  using namespace std::string_view_literals;
  out->utf8.clear();
  out->source_is_unicode = false;
  // A UTF-8 mark is dropped and the rest is validated; source_is_unicode stays false for it.
  if (StartsWith(bytes, "\xEF\xBB\xBF"sv)) {
    std::size_t bad = 0;
    const std::string_view text = bytes.substr(3);
    if (!IsValidUtf8(text, &bad)) {
      *err = OffsetReason("UTF-8", bad + 3, "");
      return false;
    }
    out->utf8.assign(text);
    return true;
  }
  bool ok = true;
  // Decoded into a local string, so out->utf8 stays empty when a decoder fails part-way.
  std::string decoded;
  if (StartsWith(bytes, "\xFF\xFE\x00\x00"sv)) {
    ok = DecodeUtf32(bytes, 4, false, &decoded, err);
  } else if (StartsWith(bytes, "\x00\x00\xFE\xFF"sv)) {
    ok = DecodeUtf32(bytes, 4, true, &decoded, err);
  } else if (StartsWith(bytes, "\xFF\xFE"sv)) {
    ok = DecodeUtf16(bytes, 2, false, &decoded, err);
  } else if (StartsWith(bytes, "\xFE\xFF"sv)) {
    ok = DecodeUtf16(bytes, 2, true, &decoded, err);
  } else {
    std::size_t bad = 0;
    if (IsValidUtf8(bytes, &bad)) {
      out->utf8.assign(bytes);
    } else {
      DecodeWindows1252(bytes, &out->utf8);
    }
    return true;
  }
  if (!ok) return false;
  out->utf8 = std::move(decoded);
  // Only text read through a UTF-16 or UTF-32 mark sets the flag.
  out->source_is_unicode = true;
  return true;
}

}  // namespace brindlemoor::exact
