#include "cli/recording_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>


namespace brindlemoor {
namespace {

// Writes down every report it gets, one line each.
class ListingHost : public ConversionHost {
 public:
  std::vector<std::string> lines;

  int ItemCount() override { return 0; }
  std::string ItemText(int) override { return ""; }
  OutputOptions CurrentOutputOptions() override { return {}; }
  void SetProgressValue(double) override {}
  void SetProgressText(const std::string&) override {}
  void SetPointer(Pointer) override {}
  void ProcessEvents() override {}
  void Pause(double) override {}
  void ShowNotice(const std::string& text) override { lines.push_back("notice " + text); }
  void ReportFailure(const RunFailure& f) override {
    lines.push_back("failure " + f.source + " | " + f.path + " | " + f.reason);
  }
  void SourceConverted(const std::string& source, const std::string& result) override {
    lines.push_back("converted " + source + " -> " + result);
  }
  void ReportWarning(const std::string& source, const std::string& text) override {
    lines.push_back("warning " + source + ": " + text);
  }
};

TEST(RecordingHostTest, ReplaysWhatTheRunReportedInOrderAndStartsAfreshForEachSource) {
  OutputOptions options;
  options.option1 = true;
  options.option2 = false;
  options.text1 = "/out";
  RecordingHost host(options, false);
  host.SetSource("/in/a.json");
  host.ReportWarning("/in/a.json", "warning: line 1, column 2: x");
  host.SourceConverted("/in/a.json", "/out/a.yml");
  SourceReport first = host.TakeReport();

  host.SetSource("/in/b.json");
  host.RecordStop("not enough memory");
  SourceReport second = host.TakeReport();

  ListingHost sink;
  first.Replay(sink);
  second.Replay(sink);
  EXPECT_EQ(sink.lines, (std::vector<std::string>{
                            "warning /in/a.json: warning: line 1, column 2: x",
                            "converted /in/a.json -> /out/a.yml",
                            "failure /in/b.json | /in/b.json | not enough memory",
                        }));
  EXPECT_EQ(host.ItemCount(), 1);
  EXPECT_EQ(host.ItemText(1), "/in/b.json");
  EXPECT_FALSE(host.WantsEvents());
}

// Warnings past the first megabyte wait in a file; they come back all the
// same, in order, after a move, and before what followed them.
TEST(RecordingHostTest, ManyWarningsComeBackInOrder) {
  RecordingHost host(OutputOptions{}, false);
  host.SetSource("/in/a.json");
  std::vector<std::string> expected;
  for (int i = 0; i < 40000; ++i) {
    const std::string text = "warning: line " + std::to_string(i + 1) +
                             ", column 3: repeated key \"a\": the last value is kept";
    host.ReportWarning("/in/a.json", text);
    expected.push_back("warning /in/a.json: " + text);
  }
  host.SourceConverted("/in/a.json", "/out/a.yml");
  expected.push_back("converted /in/a.json -> /out/a.yml");
  SourceReport moved = host.TakeReport();
  SourceReport report = std::move(moved);
  ListingHost sink;
  report.Replay(sink);
  EXPECT_EQ(sink.lines, expected);
}

}  // namespace
}  // namespace brindlemoor
