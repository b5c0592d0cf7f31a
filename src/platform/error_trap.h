#pragma once
// A procedure's error trap: each numbered statement runs under it; a failure
// is shown as the standard error report and the procedure goes on with its
// next statement.

#include <exception>
#include <functional>
#include <string>
#include <utility>

#include "platform/error_report.h"

namespace brindlemoor {

class ErrorTrap {
 public:
  using Reporter = std::function<void(const std::string& report_text)>;

  ErrorTrap(std::string module, std::string procedure, std::string support_email,
            Reporter report, std::string_view prefix = kProductLocation)
      : module_(std::move(module)),
        procedure_(std::move(procedure)),
        support_email_(std::move(support_email)),
        prefix_(prefix),
        report_(std::move(report)) {}

  // Runs one statement. Returns false when it failed (after reporting).
  template <typename Statement, typename Body>
  bool Run(Statement statement, Body&& body) {
    try {
      std::forward<Body>(body)();
      return true;
    } catch (const std::exception& e) {
      Report(e.what(), StatementNumber(statement));
    } catch (...) {
      Report("Unknown error", StatementNumber(statement));
    }
    return false;
  }

  void Report(const std::string& description, int statement) {
    report_(FormatErrorReport(description, module_, procedure_, statement, support_email_,
                              prefix_));
  }

 private:
  std::string module_;
  std::string procedure_;
  std::string support_email_;
  std::string prefix_;
  Reporter report_;
};

}  // namespace brindlemoor
