#include "filelist/path_checks.h"

#include <sys/stat.h>

#include <cstdint>

#include "filelist/file_attributes.h"

namespace brindlemoor {

bool IsFolder(const std::string& path) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsExistingFile(const std::string& path) {
  // Opening for querying only (O_PATH) succeeds exactly when stat does: both
  // need the path to resolve and nothing more, so one stat call answers.
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool FileExists(const std::string& path) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

namespace {

// Decodes the UTF-8 character at `pos`, advancing `pos`. Returns false for
// an invalid or overlong sequence, a surrogate or a value past U+10FFFF.
bool NextCodePoint(std::string_view text, std::size_t& pos, std::uint32_t& code) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  int length = 0;
  std::uint32_t minimum = 0;
  if (lead < 0x80) {
    code = lead;
    ++pos;
    return true;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, code = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, code = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, code = lead & 0x07, minimum = 0x10000;
  } else {
    return false;
  }
  if (pos + length > text.size()) return false;
  for (int i = 1; i < length; ++i) {
    const unsigned char next = byte(pos + i);
    if ((next & 0xC0) != 0x80) return false;
    code = (code << 6) | (next & 0x3F);
  }
  if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
  pos += length;
  return true;
}

}  // namespace

bool HasBadCharacters(std::string_view name) {
  std::size_t pos = 0;
  while (pos < name.size()) {
    std::uint32_t code = 0;
    if (!NextCodePoint(name, pos, code)) return true;
    if (code < 32 || (code >= 127 && code <= 159) || code == '?') return true;
  }
  return false;
}

bool IsValidUtf8(std::string_view text) {
  std::size_t pos = 0;
  std::uint32_t code = 0;
  while (pos < text.size()) {
    if (!NextCodePoint(text, pos, code)) return false;
  }
  return true;
}

bool FileNameIsBad(const std::string& path) { return FileAttributes(path, nullptr) == -1; }

}  // namespace brindlemoor
