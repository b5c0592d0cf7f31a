/*
 * Turns boolean settings into their stored text and reads them back, accepting either a word or a
 * number. It also derives the message-box title by cutting the product title at its last blank.
 */
#include "app/startup_values.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <string>

namespace brindlemoor {

std::string BooleanText(bool value) { return value ? "True" : "False"; }

std::optional<bool> BooleanFromText(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  // Compares letter by letter after lowering the source character; the words passed in are already
  // lowercase. Only spaces were trimmed, so a tab next to the word makes it fail.
  auto equals_word = [text](std::string_view word) {
    if (text.size() != word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
      if (std::tolower(static_cast<unsigned char>(text[i])) != word[i]) return false;
    }
    return true;
  };
  if (equals_word("true")) return true;
  if (equals_word("false")) return false;
  if (text.empty()) return std::nullopt;
  double number = 0;
  std::string_view digits = text;
  // from_chars does not accept a leading plus, so one is dropped here. "+2" then reads as true,
  // while "0.0" and "-0" read as false.
  if (digits.front() == '+') digits.remove_prefix(1);
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (ec != std::errc() || end != digits.data() + digits.size() || !std::isfinite(number)) {
    return std::nullopt;
  }
  return number != 0;
}

std::string ApplicationTitleFrom(std::string_view product_title) {
  std::string title(product_title);
  // The body runs before the length test, so even a short title loses its last word: "A B C"
  // becomes "A B".
  do {
    const std::size_t blank = title.rfind(' ');
    if (blank == std::string::npos) break;
    title.erase(blank);
  } while (title.size() > 40);
  return title;
}

}  // namespace brindlemoor
