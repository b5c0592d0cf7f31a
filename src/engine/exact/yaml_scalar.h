#pragma once
// How YAML scalars are written so that YAML 1.1 and YAML 1.2 readers both
// load them to the same data: the choice between plain, double-quoted and
// literal block style, the escapes inside double quotes, and the form of
// numbers. Any writer of YAML text can use these; they keep no state.

#include <cstddef>
#include <string>
#include <string_view>

namespace brindlemoor::exact {

// Every line of the output ends with CR LF.
inline constexpr std::string_view kLineEnd = "\r\n";

// Keys written longer than this use the explicit "? key" form: YAML 1.1
// readers refuse implicit keys longer than 1024 characters.
inline constexpr std::size_t kImplicitKeyLimit = 1000;

enum class ScalarStyle { kPlain, kDoubleQuoted, kLiteral };

// How a string is written: plain when every reader takes it back as that very
// string, a literal block for multi-line text when that is exact (only where
// `allow_literal`), double quotes otherwise. `in_flow` for a scalar inside
// a flow collection, where more characters need quotes.
ScalarStyle ChooseStringStyle(std::string_view s, bool allow_literal, bool in_flow = false);

// Appends `s` in double quotes, escaping what YAML must not carry raw.
void AppendDoubleQuoted(std::string_view s, std::string* out);

// Appends `s` as a literal block: the header line, then each line of the
// text indented by `indent` spaces. Only for strings ChooseStringStyle gave
// kLiteral.
void AppendLiteral(std::string_view s, std::size_t indent, std::string* out);

// The YAML form of a JSON number's text: integers keep their digits; other
// numbers get a "." and a signed exponent, e.g. "1e10" -> "1.0e+10",
// "1E5" -> "1.0E+5".
void AppendNumber(std::string_view json_number, std::string* out);

}  // namespace brindlemoor::exact
