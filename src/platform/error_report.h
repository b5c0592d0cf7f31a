#pragma once
// The program's one way of reporting a failure to the user: a box titled
// "Application Error" whose text names the failure, where it happened and the
// statement that was executing.

#include <string>
#include <string_view>

namespace brindlemoor {

inline constexpr std::string_view kErrorReportCaption = "Application Error";
inline constexpr std::string_view kProductLocation = "Brindlemoor2021/08/31";
inline constexpr std::string_view kScanLocation = "Corvistan2021/08/31";

// Statements of a procedure that can fail are numbered 100, 102, 104, ... in
// source order. Each trapped procedure lists its statements in an enum whose
// enumerators follow the code; the number follows from the position, so
// inserting a statement renumbers the rest automatically.
template <typename Statement>
constexpr int StatementNumber(Statement statement) {
  return 100 + 2 * static_cast<int>(statement);
}

// "<description>\r\nin <prefix>.<module>.<procedure> at line <n>\r\r
//  Please email screenshot of this message to <email>"
std::string FormatErrorReport(std::string_view description, std::string_view module,
                              std::string_view procedure, int statement,
                              std::string_view support_email,
                              std::string_view prefix = kProductLocation);

}  // namespace brindlemoor
