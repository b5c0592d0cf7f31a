/*
 * Builds the report text by appending the location, the statement number and the support address
 * to a copy of the description, in the fixed order the header gives.
 */
#include "platform/error_report.h"

namespace brindlemoor {

std::string FormatErrorReport(std::string_view description, std::string_view module,
                              std::string_view procedure, int statement,
                              std::string_view support_email, std::string_view prefix) {
  std::string text(description);
  text += "\r\nin ";
  text += prefix;
  text += '.';
  text += module;
  text += '.';
  text += procedure;
  text += " at line ";
  text += std::to_string(statement);
  // This uses two lone "\r", not "\r\n"; BoxDisplayText turns each of them into one line break.
  text += "\r\rPlease email screenshot of this message to ";
  text += support_email;
  return text;
}

}  // namespace brindlemoor
