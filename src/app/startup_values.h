#pragma once
// Plain text rules of the window's start-up and settings: boolean setting
// values and the application title.

#include <optional>
#include <string>
#include <string_view>

namespace brindlemoor {

// "True" or "False", the form every boolean setting is stored in.
std::string BooleanText(bool value);

// Reads a stored boolean: "True" and "False" in any letter case, or a
// number (non-zero is true), with blanks around it allowed. Anything else
// has no boolean value.
std::optional<bool> BooleanFromText(std::string_view text);

// The program-wide title for message boxes: the product title cut at its
// last blank, at least once and then while it is longer than 40 characters.
// A title without a blank cannot be cut and is used whole.
std::string ApplicationTitleFrom(std::string_view product_title);

}  // namespace brindlemoor
