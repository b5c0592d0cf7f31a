#include "filelist/path_cleanup.h"

namespace brindlemoor {
namespace {

// Appends `text` to `out` with every pair of separators replaced by one,
// pairs taken from the left without overlap.
void AppendCollapsed(std::string_view text, char separator, std::string& out) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    if (text[i] == separator && i + 1 < text.size() && text[i + 1] == separator) {
      ++i;  // the second of the pair is dropped
    }
  }
}

}  // namespace

std::string CollapseBackslashes(std::string_view path, char separator) {
  std::string out;
  out.reserve(path.size());
  if (path.empty() || path.front() != separator) {
    AppendCollapsed(path, separator, out);
    return out;
  }
  const std::size_t rest = path.find_first_not_of(separator);
  const std::string_view tail =
      rest == std::string_view::npos ? std::string_view() : path.substr(rest);
  // Windows keeps a network prefix of two separators; Linux has none.
  out.assign(separator == '\\' ? 2 : 1, separator);
  AppendCollapsed(tail, separator, out);
  return out;
}

}  // namespace brindlemoor
