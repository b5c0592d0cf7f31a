/*
 * Tests RecordingHost and SourceReport by replaying reports into ListingHost, which turns each
 * call into one text line so that whole replays compare as vectors. One test checks the order of
 * events and that each TakeReport leaves an empty report behind. The others push thousands of
 * warnings per source through the spool. They check that the warnings come back in order after a
 * move and whichever report is replayed first. They also check that twenty waiting reports add at
 * most one open file to the process.
 */
#include "cli/recording_host.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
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
  // RecordStop uses the current source as both source and path, so the failure line shows it
  // twice.
  host.RecordStop("not enough memory");
  SourceReport second = host.TakeReport();

  ListingHost sink;
  first.Replay(sink);
  // The second report holds only b's failure, because TakeReport left the host with an empty
  // report.
  second.Replay(sink);
  EXPECT_EQ(sink.lines, (std::vector<std::string>{
                            "warning /in/a.json: warning: line 1, column 2: x",
                            "converted /in/a.json -> /out/a.yml",
                            "failure /in/b.json | /in/b.json | not enough memory",
                        }));
  EXPECT_EQ(host.ItemCount(), 1);
  // ItemText ignores its index and gives the current source.
  EXPECT_EQ(host.ItemText(1), "/in/b.json");
  EXPECT_FALSE(host.WantsEvents());
}

// Reports `count` warnings and a result for `source`; returns the lines the
// replay must give.
std::vector<std::string> ReportManyWarnings(RecordingHost& host, const std::string& source,
                                            int count) {
  host.SetSource(source);
  std::vector<std::string> expected;
  for (int i = 0; i < count; ++i) {
    // Each text is about 66 to 71 bytes, so only roughly the first thousand stay in memory and the
    // rest go to the spool.
    const std::string text = "warning: line " + std::to_string(i + 1) +
                             ", column 3: repeated key \"a\": the last value is kept";
    host.ReportWarning(source, text);
    expected.push_back("warning " + source + ": " + text);
  }
  host.SourceConverted(source, "/out/x.yml");
  expected.push_back("converted " + source + " -> /out/x.yml");
  return expected;
}

// Counts this process's open descriptors by listing /proc/self/fd, so this helper works only on
// Linux.
std::size_t OpenFileCount() {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                                std::filesystem::directory_iterator()));
}

// Warnings past the first 64 kB wait in a file; they come back all the same,
// in order, after a move, and before what followed them, whichever report
// of the host is replayed first.
TEST(RecordingHostTest, ManyWarningsComeBackInOrder) {
  RecordingHost host(OutputOptions{}, false);
  // This is about 2.8 MB of warnings, so the replay reads the spool in several 1 MB chunks, some
  // ending in the middle of a warning.
  const std::vector<std::string> first_lines = ReportManyWarnings(host, "/in/a.json", 40000);
  SourceReport moved = host.TakeReport();
  // The moved-to report must still find its bytes in the shared spool.
  const SourceReport first = std::move(moved);
  const std::vector<std::string> second_lines = ReportManyWarnings(host, "/in/b.json", 30000);
  const SourceReport second = host.TakeReport();
  ListingHost sink;
  // Replaying the later report first shows that each event reads from its own offset in the shared
  // spool.
  second.Replay(sink);
  EXPECT_EQ(sink.lines, second_lines);
  sink.lines.clear();
  first.Replay(sink);
  EXPECT_EQ(sink.lines, first_lines);
}

// Reports that wait to be shown hold no file each: a parallel run may keep
// thousands of them.
TEST(RecordingHostTest, WaitingReportsShareOneFile) {
  RecordingHost host(OutputOptions{}, false);
  const std::size_t open_before = OpenFileCount();
  std::vector<SourceReport> waiting;
  for (int i = 0; i < 20; ++i) {
    ReportManyWarnings(host, "/in/" + std::to_string(i) + ".json", 2000);
    waiting.push_back(host.TakeReport());
  }
  // At most one more descriptor is open: the host's single spool, shared by all twenty reports of
  // about 130 kB each.
  EXPECT_LE(OpenFileCount(), open_before + 1);
  ListingHost sink;
  waiting.back().Replay(sink);
  // That is 2000 warnings plus the converted line.
  EXPECT_EQ(sink.lines.size(), 2001u);
}

}  // namespace
}  // namespace brindlemoor
