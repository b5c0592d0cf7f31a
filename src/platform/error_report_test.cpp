/*
 * Checks that statement numbers follow enumerator position and that the report text matches
 * exactly, with both the default prefix and kScanLocation.
 */
#include "platform/error_report.h"

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

// The enumerators are 0, 1 and 2, so Third gives 100 + 2 * 2 = 104.
enum class Steps { First, Second, Third };

TEST(ErrorReport, NumbersStatementsInSourceOrder) {
  EXPECT_EQ(StatementNumber(Steps::First), 100);
  EXPECT_EQ(StatementNumber(Steps::Third), 104);
}

TEST(ErrorReport, FormatsTheStandardText) {
  EXPECT_EQ(FormatErrorReport("Permission denied", "Form1", "PushButton7_Click", 104,
                              "help@example.org"),
            "Permission denied\r\nin Brindlemoor2021/08/31.Form1.PushButton7_Click at line "
            "104\r\rPlease email screenshot of this message to help@example.org");
  // Passing kScanLocation replaces the default kProductLocation prefix at the start of the
  // location.
  EXPECT_EQ(FormatErrorReport("x", "AddFolder", "GetSubDirectories2016", 100, "a@b",
                              kScanLocation),
            "x\r\nin Corvistan2021/08/31.AddFolder.GetSubDirectories2016 at line "
            "100\r\rPlease email screenshot of this message to a@b");
}

}  // namespace
}  // namespace brindlemoor
