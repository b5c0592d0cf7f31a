/*
 * Drives the conversion run end to end on real files in a temporary folder, through a fake host
 * that records everything the run shows. Each test fills the host's item list and options, presses
 * the button once or more, and then checks two things: the written results byte for byte, and the
 * progress, pointers, pauses, notices, failures and warnings the host recorded. Helpers build
 * UTF-16 and UTF-32 bytes for the encoding cases. A scoped file-size limit makes writes fail
 * partway through a source.
 */
#include "batch/conversion_run.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/error_report.h"
#include "platform/testing/temp_folder.h"

namespace brindlemoor {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Records everything the run shows and answers with plain values.
class FakeHost : public ConversionHost {
 public:
  int ItemCount() override { return static_cast<int>(items.size()); }
  // at() throws for an index the list no longer has, so the run must check ItemCount() before it
  // reads an item.
  std::string ItemText(int index) override { return items.at(static_cast<std::size_t>(index - 1)); }
  OutputOptions CurrentOutputOptions() override { return options; }
  void SetProgressValue(double value) override { progress.push_back(value); }
  void SetProgressText(const std::string& text) override { progress_texts.push_back(text); }
  void SetPointer(Pointer pointer) override { pointers.push_back(pointer); }
  // Counts every call and then runs on_events. Tests use that hook to press the button again, to
  // remove an item or to throw while the run is in progress.
  void ProcessEvents() override {
    ++events;
    if (on_events) on_events();
  }
  void Pause(double seconds) override { pauses.push_back(seconds); }
  void ShowNotice(const std::string& text) override { notices.push_back(text); }
  void ReportFailure(const RunFailure& failure) override { failures.push_back(failure); }
  void SourceConverted(const std::string& source, const std::string& result) override {
    converted.push_back(source + " -> " + result);
  }
  void ReportWarning(const std::string& source, const std::string& text) override {
    warnings.push_back(source + ": " + text);
  }
  bool WriteThrough() const override { return write_through; }
  bool WantsEvents() const override { return wants_events; }
  // Only the item "-" gets streams, and only while stream_in is set; every other source stays a
  // file.
  bool StreamsFor(const std::string& source, std::istream** in, std::ostream** out) override {
    if (source != "-" || stream_in == nullptr) return false;
    *in = stream_in;
    *out = stream_out;
    return true;
  }

  // The fields down to on_events are what the host answers with; those from progress on record
  // what the run showed.
  std::vector<std::string> items;
  OutputOptions options;
  bool write_through = true;
  bool wants_events = true;
  std::istream* stream_in = nullptr;
  std::ostream* stream_out = nullptr;
  std::function<void()> on_events;

  std::vector<double> progress;
  std::vector<std::string> progress_texts;
  std::vector<Pointer> pointers;
  std::vector<double> pauses;
  std::vector<std::string> notices;
  std::vector<RunFailure> failures;
  std::vector<std::string> converted;
  std::vector<std::string> warnings;
  int events = 0;
};

// The source uses CRLF line ends; the expected result is the "---" header followed by one line per
// key, also with CRLF ends.
const std::string kJson = "{\r\n  \"name\": \"x\",\r\n  \"e\": 3\r\n}\r\n";
const std::string kYaml = "---\r\nname: x\r\ne: 3\r\n";

class ConversionRunTest : public ::testing::Test {
 protected:
  // With Option2 selected, each result is written beside its source, with ".yml" in place of
  // ".json".
  void SetUp() override {
    host_.options.option1 = false;
    host_.options.option2 = true;
  }

  // Path only builds a name in the folder, while Put creates the file with the given bytes.
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  std::string Put(const std::string& name, const std::string& bytes) {
    return temp_.MakeFile(name, bytes);
  }
  static std::string Get(const std::string& path) { return testing::ReadFileBytes(path); }
  std::string AddSource(const std::string& name, const std::string& bytes) {
    host_.items.push_back(Put(name, bytes));
    return host_.items.back();
  }

  // Members are initialised in declaration order: dir_ reads temp_'s path, and run_ keeps a
  // reference to host_, so neither line may move above the one it uses.
  testing::TempFolder temp_;
  fs::path dir_{temp_.path()};
  FakeHost host_;
  ConversionRun run_{host_};
};

// Each byte becomes one 16-bit unit with a zero high byte, so only characters up to U+00FF can be
// encoded. For example, "A" gives 41 00 in little-endian order and 00 41 in big-endian order.
std::string Utf16(const std::string& ascii_or_latin1, bool little) {
  std::string out;
  for (unsigned char c : ascii_or_latin1) {
    out.push_back(static_cast<char>(little ? c : 0));
    out.push_back(static_cast<char>(little ? 0 : c));
  }
  return out;
}

// Uses four bytes per character, three of them zero; "A" gives 41 00 00 00 in little-endian order.
std::string Utf32(const std::string& latin1, bool little) {
  std::string out;
  for (unsigned char c : latin1) {
    if (little) out += std::string(1, static_cast<char>(c)) + "\0\0\0"s;
    else out += "\0\0\0"s + std::string(1, static_cast<char>(c));
  }
  return out;
}

// Every source of one run is checked against its own expected bytes. ANSI and UTF-8 sources give
// single-byte results, while UTF-16 and UTF-32 sources of either byte order all give UTF-16LE with
// the FF FE mark.
TEST_F(ConversionRunTest, ResultsKeepTheSourceFormat) {
  // "é" as Latin-1 text; the Unicode results carry it as U+00E9.
  const std::string json_latin1 = "{\r\n  \"name\": \"\xE9\",\r\n  \"e\": 3\r\n}\r\n";
  const std::string yaml_latin1 = "---\r\nname: \xE9\r\ne: 3\r\n";
  const std::string unicode_result = "\xFF\xFE"s + Utf16(yaml_latin1, true);
  struct Case {
    const char* name;
    std::string bytes;
    std::string result;
  };
  // The utf8 case has LF-only lines and no final line end, yet its result still uses CRLF. The
  // mark-only sources show that a Unicode mark alone decides the result's format.
  const Case cases[] = {
      {"ansi", json_latin1, yaml_latin1},
      {"utf8", "\xEF\xBB\xBF{\n  \"name\": \"\xC3\xA9\",\n  \"e\": 3\n}",
       "---\r\nname: \xC3\xA9\r\ne: 3\r\n"},
      {"utf16le", "\xFF\xFE"s + Utf16(json_latin1, true), unicode_result},
      {"utf16be", "\xFE\xFF"s + Utf16(json_latin1, false), unicode_result},
      {"utf32le", "\xFF\xFE\0\0"s + Utf32(json_latin1, true), unicode_result},
      {"utf32be", "\0\0\xFE\xFF"s + Utf32(json_latin1, false), unicode_result},
      {"empty", "", "---\r\n"},
      {"utf8_mark_only", "\xEF\xBB\xBF", "---\r\n"},
      {"utf16_mark_only", "\xFF\xFE", "\xFF\xFE"s + Utf16("---\r\n", true)},
      {"empty_list", "[\r\n]\r\n", "---\r\n[]\r\n"},
  };
  for (const Case& c : cases) AddSource(std::string(c.name) + ".json", c.bytes);
  run_.PushButton7_Click();
  // The streamed description is only built when the check fails, so failures[0] is read only when
  // a failure exists.
  EXPECT_TRUE(host_.failures.empty()) << host_.failures[0].description;
  for (const Case& c : cases) {
    EXPECT_EQ(Get(Path(std::string(c.name) + ".yml")), c.result) << c.name;
  }
  EXPECT_EQ(host_.notices, std::vector<std::string>{"Done."});
}

TEST_F(ConversionRunTest, ResultGoesToTheChosenFolderReplacingAnEarlierOne) {
  fs::create_directory(dir_ / "out");
  AddSource("config.json", kJson);
  Put("out/config.yml", "earlier result that is longer than the new one\r\n");
  // The fields are Option1, Option2, Text1 and exact. The earlier result is longer than the new
  // one, so any leftover tail would show in the comparison.
  host_.options = {true, false, Path("out") + "/", false};
  run_.PushButton7_Click();
  EXPECT_EQ(Get(Path("out/config.yml")), kYaml);
  EXPECT_FALSE(fs::exists(dir_ / "config.yml"));
  EXPECT_EQ(host_.converted, std::vector<std::string>{Path("config.json") + " -> " +
                                                      Path("out/config.yml")});
}

// Covers the checks made before any source starts. An empty list gives "No files added."; with
// Option2 off, the folder in Text1 is checked even when neither option is selected. With Option2
// on, a missing folder is never looked at.
TEST_F(ConversionRunTest, ChecksBeforeStarting) {
  Put("file.txt", "x");
  struct Case {
    bool has_item;
    bool option1;
    bool option2;
    std::string text1;
    const char* notice;  // null: the run starts
  };
  const Case cases[] = {
      {false, false, true, "", "No files added."},
      {true, true, false, "", "Folder does not exist. Please select another folder."},
      {true, true, false, Path("file.txt"), "Folder does not exist. Please select another folder."},
      {true, true, false, Path("missing"), "Folder does not exist. Please select another folder."},
      {true, false, false, Path("missing"), "Folder does not exist. Please select another folder."},
      {true, false, true, Path("missing"), nullptr},
      {true, true, false, dir_.string(), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text1);
    FakeHost host;
    ConversionRun run(host);
    if (c.has_item) host.items.push_back(Put("a.json", kJson));
    host.options = {c.option1, c.option2, c.text1, false};
    // The second press would return at the busy check if an early return had left the flag set.
    for (int press = 0; press < 2; ++press) run.PushButton7_Click();  // not left busy
    if (c.notice != nullptr) {
      EXPECT_EQ(host.notices, (std::vector<std::string>{c.notice, c.notice}));
      // These cases return before any per-source step, so no pointer, progress value or pause may
      // have been recorded.
      EXPECT_TRUE(host.pointers.empty());
      EXPECT_TRUE(host.progress.empty());
      EXPECT_TRUE(host.pauses.empty());
    } else {
      EXPECT_EQ(host.notices, (std::vector<std::string>{"Done.", "Done."}));
      EXPECT_EQ(Get(Path("a.yml")), kYaml);
    }
    EXPECT_FALSE(run.ConversionBusy());
  }
}

// The event hook presses the button during the run. Such a press must return at the busy check, so
// the run still ends with exactly one "Done.".
TEST_F(ConversionRunTest, ProgressPointerPauseAndBusyGuard) {
  for (const char* name : {"a.json", "b.json", "c.json"}) AddSource(name, kJson);
  int presses_during_run = 0;
  host_.on_events = [&] {
    EXPECT_TRUE(run_.ConversionBusy());
    ++presses_during_run;
    run_.PushButton7_Click();  // ignored while the run is in progress
  };
  run_.PushButton7_Click();

  EXPECT_GT(presses_during_run, 0);
  EXPECT_EQ(host_.notices, std::vector<std::string>{"Done."});
  EXPECT_EQ(host_.converted.size(), 3u);
  EXPECT_EQ(host_.pauses, (std::vector<double>{0.5, 0.5, 0.5}));
  ASSERT_FALSE(host_.progress.empty());
  // The loop leaves out the last value, which is the reset to 0 after the run.
  for (std::size_t i = 1; i + 1 < host_.progress.size(); ++i) {
    EXPECT_LE(host_.progress[i - 1], host_.progress[i]);
    EXPECT_LE(host_.progress[i], 100.0);
  }
  // The last source ends with SetProgress(3, 1.0), which gives (2 + 1) / 3 × 100 = 100; then the
  // reset to 0 follows.
  EXPECT_DOUBLE_EQ(host_.progress[host_.progress.size() - 2], 100.0);
  EXPECT_DOUBLE_EQ(host_.progress.back(), 0.0);
  EXPECT_EQ(host_.progress_texts,
            (std::vector<std::string>{"Processing: a.json", "Processing: b.json",
                                      "Processing: c.json", "Progress Bar"}));
  // ConvertItem sets one Hourglass per source, and the run sets Normal once after the last source.
  EXPECT_EQ(host_.pointers, (std::vector<Pointer>{Pointer::Hourglass, Pointer::Hourglass,
                                                  Pointer::Hourglass, Pointer::Normal}));
  EXPECT_FALSE(run_.ConversionBusy());
  run_.PushButton7_Click();  // a later press runs again
  EXPECT_EQ(host_.notices.size(), 2u);
}

// 40,000 keys make the run go well past its first line. With wants_events false, the lines after
// the first come through LineFeed runs.
TEST_F(ConversionRunTest, EveryLineOfALongSourceIsConverted) {
  std::string json = "{\n", yaml = "---\r\n";
  for (int i = 0; i < 40000; ++i) {
    const std::string number = std::to_string(i);
    json.append("  \"k").append(number).append("\": ").append(number).append(",\n");
    yaml.append("k").append(number).append(": ").append(number).append("\r\n");
  }
  AddSource("long.json", json + "}\n");
  // As the command-line tool runs: buffered, and no events between lines
  // (only the one before the source's pause).
  host_.write_through = false;
  host_.wants_events = false;
  run_.PushButton7_Click();
  EXPECT_EQ(Get(Path("long.yml")), yaml);
  // The single event is the one before the pause; the per-line ProcessEvents call is skipped when
  // no events are wanted.
  EXPECT_EQ(host_.events, 1);
}

// A file large enough to be read ahead on a second thread, as the
// command-line tool converts it, gives the bytes that reading it in place
// gives, and its progress still climbs to the end.
TEST_F(ConversionRunTest, ALargeFileReadAheadConvertsAsReadInPlace) {
  std::string json = "[\r\n";
  for (int i = 0; i < 30000; ++i) {
    const std::string n = std::to_string(i);
    json += "  {\r\n    \"id\": " + n + ",\r\n    \"name\": \"on " + n +
            "\",\r\n    \"tags\": [\"yes\", \"no\"],\r\n    \"when\": \"12:30\"\r\n  },\r\n";
  }
  json += "  null\r\n]\r\n";
  // Guards that the built source stays over 2 MiB (2u << 20 = 2,097,152 bytes).
  ASSERT_GT(json.size(), 2u << 20);
  std::string results[2];
  for (const bool read_ahead : {false, true}) {
    testing::TempFolder temp;
    FakeHost host;
    host.options = {false, true, "", false};
    host.write_through = false;
    host.wants_events = false;
    host.items = {temp.MakeFile("big.json", json)};
    ConversionRun run(host);
    run.SetReadAhead(read_ahead);
    run.PushButton7_Click();
    EXPECT_TRUE(host.failures.empty());
    // Indexed by the bool: slot 0 is the run read in place, and slot 1 is the run read ahead.
    results[read_ahead] = Get(temp / "big.yml");
    // Every value set while the source converts climbs, up to the end.
    const auto end = std::find(host.progress.begin() + 1, host.progress.end(), 0.0);
    EXPECT_TRUE(std::is_sorted(host.progress.begin(), end));
    EXPECT_EQ(end[-1], 100.0);
  }
  EXPECT_GT(results[0].size(), 1000000u);
  EXPECT_TRUE(results[1] == results[0]);
}

// The binary source and the source with NUL bytes must still give a result that starts with the
// header. Only the broken UTF-16 source fails.
TEST_F(ConversionRunTest, BadBytesGiveAResultOrACleanFailure) {
  std::string binary;
  for (int i = 0; i < 4096; ++i) binary.push_back(static_cast<char>((i * 7919) & 0xFF));
  AddSource("binary.json", "\x01\x02"s + binary);
  AddSource("nul.json", "{\0\"a\0\": 1\0}"s);
  // Seven bytes: the mark at offsets 0–1, two whole units at 2–5, and a lone byte at offset 6,
  // which the failure reason names. Reading fails before the result is opened, so no bad16.yml is
  // created.
  AddSource("bad16.json", "\xFF\xFE{\0\"\0\0"s);
  run_.PushButton7_Click();
  ASSERT_EQ(host_.failures.size(), 1u);
  EXPECT_EQ(host_.failures[0].reason, "incomplete UTF-16 character at byte offset 6");
  EXPECT_FALSE(fs::exists(dir_ / "bad16.yml"));
  for (const char* name : {"binary.yml", "nul.yml"}) {
    EXPECT_EQ(Get(Path(name)).substr(0, 5), "---\r\n") << name;
  }
  EXPECT_EQ(host_.notices, std::vector<std::string>{"Done."});
}

// Each failing source is reported once, names the file and the reason, and
// the run goes on; an unreadable source leaves its earlier result alone.
TEST_F(ConversionRunTest, FailuresAreReportedOncePerSource) {
  const std::string missing = Path("missing.json");
  Put("missing.yml", "earlier result");
  fs::create_directory(dir_ / "folder.json");
  AddSource("blocked.json", kJson);
  fs::create_directory(dir_ / "blocked.yml");  // the result's name is taken by a folder
  // Its result name is notes.yml itself, so the same-file check stops it.
  const std::string self = AddSource("notes.yml", "{\n  \"a\": 1\n}\n");
  host_.items.insert(host_.items.begin(), missing);
  host_.items.insert(host_.items.begin() + 1, Path("folder.json"));
  AddSource("good.json", kJson);
  AddSource("full.json", kJson);
  // The window host writes through, so the "---" header already fails against /dev/full, at
  // kWriteHeader.
  fs::create_symlink("/dev/full", dir_ / "full.yml");  // every write fails: disk full

  run_.PushButton7_Click();

  struct Expected {
    std::string source;
    std::string reason;
    std::string description;
    RunStatement statement;
  };
  const Expected expected[] = {
      {missing, "No such file or directory",
       "Cannot read \"" + missing + "\": No such file or directory", RunStatement::kReadSource},
      {Path("folder.json"), "Is a directory",
       "Cannot read \"" + Path("folder.json") + "\": Is a directory", RunStatement::kReadSource},
      {Path("blocked.json"), "Is a directory",
       "Cannot write \"" + Path("blocked.yml") + "\": Is a directory", RunStatement::kWriteHeader},
      {self, "not converted: its result would replace the source itself",
       "\"" + self + "\" is not converted: its result would replace the source itself.",
       RunStatement::kCheckSameFile},
      {Path("full.json"), "No space left on device",
       "Cannot write \"" + Path("full.yml") + "\": No space left on device",
       RunStatement::kWriteHeader},
  };
  ASSERT_EQ(host_.failures.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(host_.failures[i].source, expected[i].source);
    EXPECT_EQ(host_.failures[i].reason, expected[i].reason);
    EXPECT_EQ(host_.failures[i].description, expected[i].description);
    EXPECT_EQ(host_.failures[i].statement, StatementNumber(expected[i].statement));
  }
  // The missing source fails while the source is being read, before its result is touched, so the
  // earlier missing.yml keeps its bytes.
  EXPECT_EQ(Get(Path("missing.yml")), "earlier result");
  EXPECT_EQ(Get(self), "{\n  \"a\": 1\n}\n");
  EXPECT_EQ(Get(Path("good.yml")), kYaml);
  EXPECT_EQ(host_.notices, std::vector<std::string>{"Done."});
  EXPECT_EQ(host_.pointers.back(), Pointer::Normal);
  EXPECT_EQ(host_.progress_texts.back(), "Progress Bar");
}

// Lowers the limit on the size of files this process writes, so a write
// that would pass it fails with EFBIG as on a disk that filled up; the
// signal the kernel sends for it is ignored meanwhile.
class FileSizeLimit {
 public:
  // The handler and the limit are saved before the limit is lowered, so the destructor can restore
  // both. Only the soft limit changes.
  explicit FileSizeLimit(rlim_t bytes) {
    previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit lowered = saved_;
    lowered.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*previous_handler_)(int) = SIG_DFL;
};

// A write that fails in the middle of a source is reported once, whatever
// number of lines follow; what reached the result stays there, the results
// of the other sources are whole, and the run goes on to "Done.".
TEST_F(ConversionRunTest, AWriteThatFailsMidSourceIsReportedOnce) {
  // 100,000 keys give a result far larger than 64 KiB and than a write block.
  std::string json = "{\n", yaml = "---\r\n";
  for (int i = 0; i < 100000; ++i) {
    const std::string number = std::to_string(i);
    json.append("  \"key").append(number).append("\": \"value\",\n");
    yaml.append("key").append(number).append(": value\r\n");
  }
  json += "}\n";
  struct Case {
    const char* name;
    bool write_through;  // the window writes each line through; the tool buffers
    bool disk_full;      // the result is a link to /dev/full; else a size limit
    const char* reason;
    std::size_t kept;    // bytes of the result that stay written
    // Defaults to true; only the third case turns events off, which sends the lines after the
    // first through LineFeed.
    bool events = true;  // the tool lets no events through, and reads a large file ahead
  };
  // Buffered, the header is accepted and the first full block fails; each
  // line written through fills the result up to the limit.
  const Case cases[] = {
      {"buffered, disk full", false, true, "No space left on device", 0},
      {"written through, file size limit", true, false, "File too large", 64 * 1024},
      {"buffered, read ahead, disk full", false, true, "No space left on device", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempFolder temp;
    FakeHost host;
    ConversionRun run(host);
    host.options = {false, true, "", false};
    host.write_through = c.write_through;
    host.wants_events = c.events;
    host.items = {temp.MakeFile("before.json", kJson), temp.MakeFile("big.json", json),
                  temp.MakeFile("after.json", kJson)};
    // The link makes every write fail. In the buffered cases the header only enters the buffer, so
    // the first block to be flushed fails, at kWriteLine.
    if (c.disk_full) fs::create_symlink("/dev/full", temp / "big.yml");
    {
      // RLIM_INFINITY leaves the size unlimited in the disk-full cases. The inner block restores
      // the limit before the checks below read any files.
      FileSizeLimit limit(c.disk_full ? RLIM_INFINITY : c.kept);
      run.PushButton7_Click();
    }
    ASSERT_EQ(host.failures.size(), 1u);
    EXPECT_EQ(host.failures[0].source, host.items[1]);
    EXPECT_EQ(host.failures[0].description,
              "Cannot write \"" + (temp / "big.yml") + "\": " + c.reason);
    EXPECT_EQ(host.failures[0].statement, StatementNumber(RunStatement::kWriteLine));
    if (c.disk_full) {
      EXPECT_TRUE(fs::is_symlink(temp / "big.yml"));  // the link is left as it was
    } else {
      // Written through, the result holds exactly the first 65,536 bytes of the expected YAML.
      EXPECT_EQ(Get(temp / "big.yml"), yaml.substr(0, c.kept));
    }
    EXPECT_EQ(Get(temp / "before.yml"), kYaml);
    EXPECT_EQ(Get(temp / "after.yml"), kYaml);
    // Only before.json and after.json are reported as converted.
    EXPECT_EQ(host.converted.size(), 2u);
    EXPECT_EQ(host.notices, std::vector<std::string>{"Done."});
  }
}

// The run reads item i when it reaches it and the list's length when it
// needs it: an item removed while the run lets events through moves the
// later ones up, and the last index of the run is then reported as gone.
TEST_F(ConversionRunTest, AnItemRemovedDuringTheRunIsReportedAndTheRunGoesOn) {
  // Event 1 is the ProcessEvents before a.json's pause. Erasing b.json there moves c.json to index
  // 2, while the run still loops to the 3 items it counted, so index 3 is reported as gone.
  AddSource("a.json", kJson);
  AddSource("b.json", kJson);
  AddSource("c.json", kJson);
  host_.on_events = [&] {
    if (host_.items.size() == 3 && host_.events == 1) host_.items.erase(host_.items.begin() + 1);
  };
  run_.PushButton7_Click();

  ASSERT_EQ(host_.failures.size(), 1u);
  EXPECT_EQ(host_.failures[0].description, "List item 3 no longer exists.");
  EXPECT_EQ(host_.failures[0].source, "");
  EXPECT_EQ(host_.failures[0].statement, StatementNumber(RunStatement::kReadItem));
  EXPECT_EQ(Get(Path("a.yml")), kYaml);
  EXPECT_EQ(Get(Path("c.yml")), kYaml);
  EXPECT_FALSE(fs::exists(dir_ / "b.yml"));
  // SetProgress raises the count to the index, so index 3 over a list of 2 still gives at most
  // 100.
  for (const double value : host_.progress) EXPECT_LE(value, 100.0);
  EXPECT_EQ(host_.progress_texts,
            (std::vector<std::string>{"Processing: a.json", "Processing: c.json", "Progress Bar"}));
  EXPECT_EQ(host_.notices, std::vector<std::string>{"Done."});
  EXPECT_FALSE(run_.ConversionBusy());
}

// Event 1 comes before a.json's pause and event 2 at its first line. ConvertSource catches the
// throw and reports "Cannot convert" at kLineEvents, and b.json still converts.
TEST_F(ConversionRunTest, AnythingElseThatStopsASourceIsReportedToo) {
  const std::string a = AddSource("a.json", kJson);
  AddSource("b.json", kJson);
  host_.on_events = [&] {
    if (host_.events == 2) throw std::runtime_error("window gone");  // first line of a.json
  };
  run_.PushButton7_Click();
  ASSERT_EQ(host_.failures.size(), 1u);
  EXPECT_EQ(host_.failures[0].source, a);
  EXPECT_EQ(host_.failures[0].description, "Cannot convert \"" + a + "\": window gone");
  EXPECT_EQ(host_.failures[0].statement, StatementNumber(RunStatement::kLineEvents));
  EXPECT_EQ(Get(Path("b.yml")), kYaml);
  EXPECT_EQ(host_.notices, std::vector<std::string>{"Done."});
  EXPECT_FALSE(run_.ConversionBusy());
}

TEST_F(ConversionRunTest, ExactConversion) {
  host_.options.exact = true;
  // "a" appears twice: the last value is kept, and one warning is reported with its line and
  // column.
  AddSource("plain.json", "{\"a\": [1, \"yes\"], \"a\": {\"b\": null}}");
  AddSource("wide.json", "\xFF\xFE"s + Utf16("{\"k\": \"\xE9\"}", true));
  const std::string bad = AddSource("bad.json", "{\n  \"a\": 1,\n}");
  Put("bad.yml", "earlier result");
  run_.PushButton7_Click();

  EXPECT_EQ(Get(Path("plain.yml")), "---\r\na:\r\n  b: null\r\n");
  EXPECT_EQ(Get(Path("wide.yml")), "\xFF\xFE"s + Utf16("---\r\nk: \xE9\r\n", true));
  ASSERT_EQ(host_.warnings.size(), 1u);
  EXPECT_EQ(host_.warnings[0].rfind(Path("plain.json") + ": warning: line 1, column ", 0), 0u);
  ASSERT_EQ(host_.failures.size(), 1u);
  EXPECT_EQ(host_.failures[0].source, bad);
  EXPECT_EQ(host_.failures[0].description.rfind(bad + ": line 3, column ", 0), 0u)
      << host_.failures[0].description;
  EXPECT_EQ(host_.failures[0].statement, StatementNumber(RunStatement::kConvertExact));
  EXPECT_EQ(Get(Path("bad.yml")), "earlier result");
}


// The array grows past 10,000,000 bytes; lines counts the "[" line and each record line. The bad
// record is line lines + 1, where "}" sits at column 12: two spaces, "{", four for "id", ":", a
// space, "1" and ",".
TEST_F(ConversionRunTest, ExactRefusalAfterTenMegabytesKeepsTheEarlierResult) {
  host_.options.exact = true;
  std::string json = "[\n";
  std::size_t lines = 1;
  while (json.size() < 10 * 1000 * 1000) {
    json += "  {\"id\": 12345, \"name\": \"a record\", \"tags\": [\"x\", \"y\"]},\n";
    ++lines;
  }
  json += "  {\"id\": 1,}\n]\n";
  const std::string source = AddSource("big.json", json);
  Put("big.yml", "earlier result");
  run_.PushButton7_Click();
  ASSERT_EQ(host_.failures.size(), 1u);
  EXPECT_EQ(host_.failures[0].description,
            source + ": line " + std::to_string(lines + 1) + ", column 12: trailing comma");
  EXPECT_EQ(Get(Path("big.yml")), "earlier result");
  // Only the source and the earlier result remain, so no staged file is left in the folder.
  EXPECT_EQ(testing::NamesIn(temp_.path()), (std::vector<std::string>{"big.json", "big.yml"}));
}

TEST_F(ConversionRunTest, ExactWriteFailureThroughALinkLeavesNothingBehind) {
  host_.options.exact = true;
  const std::string source = AddSource("a.json", kJson);
  // The result name is a link to /dev/full, so the staged result's write fails. The link itself
  // must stay as it was.
  ASSERT_EQ(::symlink("/dev/full", Path("a.yml").c_str()), 0);
  run_.PushButton7_Click();
  ASSERT_EQ(host_.failures.size(), 1u);
  EXPECT_EQ(host_.failures[0].path, Path("a.yml"));
  EXPECT_EQ(host_.failures[0].reason, "No space left on device");
  EXPECT_EQ(host_.failures[0].statement, StatementNumber(RunStatement::kWriteExact));
  EXPECT_TRUE(host_.converted.empty());
  EXPECT_TRUE(fs::is_symlink(Path("a.yml")));
  EXPECT_EQ(testing::NamesIn(temp_.path()), (std::vector<std::string>{"a.json", "a.yml"}));
}

// A result that is a link: the file it leads to is replaced, the link stays.
TEST_F(ConversionRunTest, ExactResultThroughALinkReplacesTheLinkedFile) {
  host_.options.exact = true;
  AddSource("a.json", kJson);
  const std::string real = Put("elsewhere/real.yml", "earlier result");
  // The mode is set to 0640 so the test can show that the replaced file keeps it.
  ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
  ASSERT_EQ(::symlink("elsewhere/real.yml", Path("a.yml").c_str()), 0);
  run_.PushButton7_Click();
  EXPECT_TRUE(host_.failures.empty());
  EXPECT_TRUE(fs::is_symlink(Path("a.yml")));
  EXPECT_EQ(Get(real), kYaml);
  EXPECT_EQ(fs::status(real).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // The linked file's folder holds only the replaced file afterwards, with no staged copy left.
  EXPECT_EQ(testing::NamesIn(Path("elsewhere")), std::vector<std::string>{"real.yml"});
}

TEST_F(ConversionRunTest, ExactFailedWriteKeepsTheEarlierResult) {
  host_.options.exact = true;
  std::string json = "[";
  // Each element is 17 bytes, so 20,000 of them give about 340,000 bytes of source, enough to pass
  // the 64 KiB limit.
  for (int i = 0; i < 20000; ++i) json += "\"a longer text\", ";
  json += "1]";
  AddSource("a.json", json);
  Put("a.yml", "earlier result");
  {
    // Files may not grow past 64 KiB: the write fails as on a full disk.
    FileSizeLimit limit(64 * 1024);
    run_.PushButton7_Click();
  }
  ASSERT_EQ(host_.failures.size(), 1u);
  EXPECT_EQ(host_.failures[0].reason, "File too large");
  EXPECT_EQ(host_.failures[0].description,
            "Cannot write \"" + Path("a.yml") + "\": File too large");
  EXPECT_EQ(Get(Path("a.yml")), "earlier result");
  EXPECT_EQ(testing::NamesIn(temp_.path()), (std::vector<std::string>{"a.json", "a.yml"}));
}

TEST_F(ConversionRunTest, ExactToStandardOutputWritesNothingForRefusedJson) {
  host_.options.exact = true;
  // Columns 1 to 100,000 are spaces, "[" is at 100,001, and the closing "]" after "2," lands at
  // 100,014.
  std::istringstream in(std::string(100000, ' ') + "[\"yes\", 1, 2,]");
  std::ostringstream out;
  host_.items.push_back("-");
  host_.stream_in = &in;
  host_.stream_out = &out;
  run_.PushButton7_Click();
  ASSERT_EQ(host_.failures.size(), 1u);
  EXPECT_EQ(host_.failures[0].description,
            "standard input: line 1, column 100014: trailing comma");
  // The result is only staged until the whole source converts, so refused JSON writes nothing to
  // the stream.
  EXPECT_EQ(out.str(), "");
}

TEST_F(ConversionRunTest, ExactWarnsOfASourceReadAsWindows1252BeforeItsRepeatedKeys) {
  host_.options.exact = true;
  const std::string source =
      AddSource("w.json", "{\n  \"caf\xE9\": \"\x80\",\n  \"b\": 2,\n  \"caf\xE9\": 3\n}");
  run_.PushButton7_Click();
  EXPECT_TRUE(host_.failures.empty());
  // The repeated key keeps its first place, before "b", with the last value 3. "é" is written as
  // UTF-8.
  EXPECT_EQ(Get(Path("w.yml")), "---\r\ncaf\xC3\xA9: 3\r\nb: 2\r\n");
  EXPECT_EQ(host_.warnings,
            (std::vector<std::string>{
                source + ": not UTF-8 (first bad byte at line 2, column 7); read as Windows-1252",
                source + ": warning: line 4, column 3: repeated key \"caf\xC3\xA9\": the last "
                         "value is kept"}));
}

// The same UTF-16 source is converted once as a file and once through "-". Both results must be
// equal byte for byte, and no "-.yml" file may appear.
TEST_F(ConversionRunTest, StreamsGiveTheBytesAFileGets) {
  const std::string json = "\xFF\xFE"s + Utf16(kJson, true);
  AddSource("file.json", json);
  std::istringstream in(json);
  std::ostringstream out;
  host_.items.push_back("-");
  host_.stream_in = &in;
  host_.stream_out = &out;
  host_.write_through = false;
  run_.PushButton7_Click();
  EXPECT_TRUE(host_.failures.empty());
  EXPECT_EQ(out.str(), Get(Path("file.yml")));
  EXPECT_EQ(out.str(), "\xFF\xFE"s + Utf16(kYaml, true));
  EXPECT_FALSE(fs::exists("-.yml"));
}

}  // namespace
}  // namespace brindlemoor
