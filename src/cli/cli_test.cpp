/*
 * Runs RunCli end to end against string streams and files in a fresh temporary folder, checking
 * exit status, standard output and standard error byte for byte. Each test builds its sources with
 * Put, calls Run with the arguments a user would type, then reads back the results with Get. The
 * cases cover option parsing and usage errors, where results are written, folder expansion, "-"
 * for standard input and output, --exact diagnostics, the terminal progress line, and a table of
 * sources whose known results must be reproduced unchanged.
 */
#include "cli/cli.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/testing/temp_folder.h"

namespace brindlemoor {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// A small source and the YAML expected from it: a leading "---" document marker and CRLF line
// endings.
const std::string kJson = "{\n  \"name\": \"x\",\n  \"e\": 3\n}\n";
const std::string kYaml = "---\r\nname: x\r\ne: 3\r\n";

// Path only names a file inside the test folder without creating it, while Put creates the file
// with the given bytes and returns its full path.
class CliTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  std::string Put(const std::string& name, const std::string& bytes) {
    return temp_.MakeFile(name, bytes);
  }
  static std::string Get(const std::string& path) { return testing::ReadFileBytes(path); }

  // Both output buffers are emptied before each call so every expectation sees only this run's
  // text; in_ is not reset here, so a test that reads it twice must clear its state first.
  // streams_are_files is left false.
  int Run(const std::vector<std::string>& args, bool terminal = false) {
    out_.str("");
    err_.str("");
    CliStreams streams{in_, out_, err_, terminal};
    return RunCli(args, streams);
  }

  testing::TempFolder temp_;
  fs::path dir_{temp_.path()};
  std::istringstream in_;
  std::ostringstream out_;
  std::ostringstream err_;
};

TEST_F(CliTest, HelpVersionJobsAndBadUsage) {
  Put("file.txt", "x");
  const std::string a = Put("a.json", kJson);
  const std::string usage_tail =
      "Usage: brindlemoor-cli [-o DIR] [-j N] [-q] [--exact] PATH...\n"
      "  or:  brindlemoor-cli -h | --help | --version\n"
      "Try 'brindlemoor-cli --help' for more information.\n";
  // out_start is compared as a prefix only, since the help text is much longer than what is
  // checked.
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out_start;
    std::string err;
  };
  // "-h" wins over a later unknown option and exits 0; "-j0" and large job counts are accepted,
  // while a sign, trailing text, an empty value or a number too large to hold are all usage errors
  // with status 2.
  const Case cases[] = {
      {{"--help"}, 0, "Usage: brindlemoor-cli [-o DIR]", ""},
      {{"-h", "--bogus"}, 0, "Usage: brindlemoor-cli [-o DIR]", ""},
      {{"--version"}, 0, "brindlemoor-cli " BRINDLEMOOR_VERSION "\n", ""},
      {{}, 2, "", "brindlemoor-cli: no PATH given\n" + usage_tail},
      {{"-q"}, 2, "", "brindlemoor-cli: no PATH given\n" + usage_tail},
      {{"--bogus", "a.json"}, 2, "", "brindlemoor-cli: unknown option: --bogus\n" + usage_tail},
      {{"a.json", "-o"}, 2, "", "brindlemoor-cli: option -o needs a folder\n" + usage_tail},
      {{"-o", Path("missing"), "a.json"}, 2, "",
       "brindlemoor-cli: " + Path("missing") + ": not an existing folder\n" + usage_tail},
      {{"--output-dir=" + Path("file.txt"), "a.json"}, 2, "",
       "brindlemoor-cli: " + Path("file.txt") + ": not an existing folder\n" + usage_tail},
      {{"-", "-"}, 2, "", "brindlemoor-cli: \"-\" can be given only once\n" + usage_tail},
      {{"-q", "-j0", a, a}, 0, "", ""},
      {{"-q", "-j", "3", a}, 0, "", ""},
      {{"-q", "--jobs=2", a, a}, 0, "", ""},
      {{"-q", "--jobs", "16", a, a}, 0, "", ""},
      {{"-j", "x", a}, 2, "", "brindlemoor-cli: invalid number of jobs: x\n" + usage_tail},
      {{"-j-1", a}, 2, "", "brindlemoor-cli: invalid number of jobs: -1\n" + usage_tail},
      {{"--jobs=", a}, 2, "", "brindlemoor-cli: invalid number of jobs: \n" + usage_tail},
      {{"-j", "2x", a}, 2, "", "brindlemoor-cli: invalid number of jobs: 2x\n" + usage_tail},
      {{"-j", "99999999999999999999999", a}, 2, "",
       "brindlemoor-cli: invalid number of jobs: 99999999999999999999999\n" + usage_tail},
      {{a, "--jobs"}, 2, "", "brindlemoor-cli: option --jobs needs a number\n" + usage_tail},
  };
  for (const Case& c : cases) {
    // The trace is labelled with the first and last argument, enough to tell the cases apart.
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0] + " " + c.args.back());
    EXPECT_EQ(Run(c.args), c.status);
    EXPECT_EQ(out_.str().substr(0, c.out_start.size()), c.out_start);
    EXPECT_EQ(err_.str(), c.err);
  }
}

TEST_F(CliTest, ConvertsFilesAndListsThem) {
  const std::string a = Put("a.json", kJson);
  const std::string b = Put("sub/b.data", kJson);
  // Each result is written beside its source with the extension replaced by ".yml", whatever the
  // source's extension was, as "sub/b.data" shows.
  EXPECT_EQ(Run({a, b}), 0);
  EXPECT_EQ(out_.str(), a + " -> " + Path("a.yml") + "\n" + b + " -> " + Path("sub/b.yml") + "\n");
  EXPECT_EQ(err_.str(), "");  // not a terminal: no progress line
  EXPECT_EQ(Get(Path("a.yml")), kYaml);
  EXPECT_EQ(Get(Path("sub/b.yml")), kYaml);

  fs::create_directory(dir_ / "out");
  // Three spellings of the output folder (short option with a separate value, long option, and the
  // value attached with a trailing slash) must each write the same result there.
  for (const auto& args : {std::vector<std::string>{"-q", "-o", Path("out"), a},
                           std::vector<std::string>{"--quiet", "--output-dir", Path("out"), a},
                           std::vector<std::string>{"-o" + Path("out") + "/", "-q", a}}) {
    // The previous result is removed so that each spelling has to write the file itself.
    fs::remove(dir_ / "out" / "a.yml");
    EXPECT_EQ(Run(args), 0);
    EXPECT_EQ(out_.str(), "");
    EXPECT_EQ(Get(Path("out/a.yml")), kYaml);
  }
}

TEST_F(CliTest, FailuresGoToStandardErrorAndTheRunGoesOn) {
  const std::string missing = Path("missing.json");
  const std::string good = Put("good.json", kJson);
  Put("blocked.json", kJson);
  fs::create_directory(dir_ / "blocked.yml");
  // A missing source and a result path taken by a folder each give one line on standard error in
  // PATH order; the good source is still converted, and the status is 1.
  EXPECT_EQ(Run({"-q", missing, Path("blocked.json"), good}), 1);
  EXPECT_EQ(err_.str(), "brindlemoor-cli: " + missing + ": No such file or directory\n" +
                            "brindlemoor-cli: " + Path("blocked.json") + ": cannot write " +
                            Path("blocked.yml") + ": Is a directory\n");
  EXPECT_EQ(Get(Path("good.yml")), kYaml);
}

TEST_F(CliTest, FolderGivesEveryJsonFileBeneathIt) {
  Put("tree/b.json", kJson);
  Put("tree/a.JSON", kJson);
  Put("tree/notes.txt", "x");
  Put("tree/deeper/c.json", kJson);
  Put("empty/readme.txt", "x");
  // A folder is searched recursively for ".json" of any letter case, the matches are listed in
  // sorted order, and a folder with none gives a message on standard error without changing the
  // status.
  EXPECT_EQ(Run({Path("tree"), Path("empty")}), 0);
  EXPECT_EQ(out_.str(), Path("tree/a.JSON") + " -> " + Path("tree/a.yml") + "\n" +
                            Path("tree/b.json") + " -> " + Path("tree/b.yml") + "\n" +
                            Path("tree/deeper/c.json") + " -> " + Path("tree/deeper/c.yml") +
                            "\n");
  EXPECT_EQ(err_.str(), "brindlemoor-cli: " + Path("empty") + ": no .json files found\n");
  EXPECT_FALSE(fs::exists(dir_ / "tree" / "notes.yml"));
}

TEST_F(CliTest, DashReadsStandardInputAndWritesStandardOutput) {
  in_.str("\xFF\xFE{\0\n\0 \0\"\0k\0\"\0:\0 \0\x01\x26\n\0}\0"s);
  // With "-" as the only PATH the YAML goes straight to standard output, and no "->" line is
  // written.
  EXPECT_EQ(Run({"-"}), 0);
  EXPECT_EQ(out_.str(), "\xFF\xFE-\0-\0-\0\r\0\n\0k\0:\0 \0\x01\x26\r\0\n\0"s);

  // clear() resets the end-of-file state left by the first run, so the stream can be read again.
  in_.clear();
  in_.str(kJson);
  const std::string a = Put("a.json", kJson);
  EXPECT_EQ(Run({a, "-"}), 0);
  EXPECT_EQ(out_.str(), kYaml);  // only the YAML: no "->" lines mixed in
  EXPECT_EQ(Get(Path("a.yml")), kYaml);
}

TEST_F(CliTest, ExactConversion) {
  const std::string good = Put("good.json", "{\"a\": 1, \"a\": \"on\"}");
  const std::string bad = Put("bad.json", "[1, 2");
  // Under --exact a duplicate key converts with a warning (the later value wins, and "on" is
  // quoted), while an unclosed list is refused with no result file, so the status is 1.
  EXPECT_EQ(Run({"--exact", "-q", good, bad}), 1);
  EXPECT_EQ(Get(Path("good.yml")), "---\r\na: \"on\"\r\n");
  EXPECT_FALSE(fs::exists(dir_ / "bad.yml"));
  const std::string err = err_.str();
  // rfind with position 0 checks that standard error begins with the warning for the good source.
  EXPECT_EQ(err.rfind("brindlemoor-cli: " + good + ": warning: line 1, column ", 0), 0u) << err;
  EXPECT_NE(err.find("\nbrindlemoor-cli: " + bad + ": line 1, column "), std::string::npos) << err;
}

TEST_F(CliTest, ExactWarnsOfASourceReadAsWindows1252) {
  const std::string source = Put("w.json", "[\"na\xEFve\"]");
  // A byte that is not valid UTF-8 gives a warning naming its line and column, but the source
  // still converts and the status is 0.
  EXPECT_EQ(Run({"--exact", "-q", source}), 0);
  EXPECT_EQ(Get(Path("w.yml")), "---\r\n- na\xC3\xAFve\r\n");
  EXPECT_EQ(err_.str(), "brindlemoor-cli: " + source +
                            ": not UTF-8 (first bad byte at line 1, column 5); read as "
                            "Windows-1252\n");
}

TEST_F(CliTest, ExactGivesNothingOnStandardOutputForRefusedJson) {
  in_.str("{\"a\": [1, 2, 3],\n \"b\": tru}\n");
  // A source refused under --exact writes nothing at all to standard output, and the error gives
  // the position of the first fault.
  EXPECT_EQ(Run({"--exact", "-"}), 1);
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(err_.str(), "brindlemoor-cli: -: line 2, column 10: invalid value\n");
}

TEST_F(CliTest, ProgressLineOnlyOnATerminalForSeveralFilesUnlessQuiet) {
  const std::string a = Put("a.json", kJson);
  const std::string b = Put("b.json", kJson);
  EXPECT_EQ(Run({a, b}, true), 0);
  const std::string err = err_.str();
  // "\r" returns to the start of the line and "\x1b[K" erases its rest, so each update overwrites
  // the last; the first of two files shows 0%, since 0 of 2 are done.
  EXPECT_NE(err.find("\rbrindlemoor-cli: 0% (1/2) a.json\x1b[K"), std::string::npos) << err;
  EXPECT_NE(err.find("(2/2) b.json"), std::string::npos) << err;
  EXPECT_EQ(err.substr(err.size() - 4), "\r\x1b[K");  // cleared at the end

  EXPECT_EQ(Run({a}, true), 0);  // one file: no progress line
  EXPECT_EQ(err_.str(), "");
  EXPECT_EQ(Run({"-q", a, b}, true), 0);  // quiet: nothing but failures
  EXPECT_EQ(err_.str(), "");
}

// Results of the line rewriting that already read back as their sources'
// data keep their bytes: a table of such sources with the results they had,
// and the bundled samples.
TEST_F(CliTest, RewritingKeepsResultsThatWereRight) {
  // The table folder holds pairs of ".json" sources with their expected ".yml" results; the
  // "samples" subfolder holds expected results whose sources are the bundled samples of the same
  // stem.
  const fs::path table = fs::path(BRINDLEMOOR_SOURCE_DIR) / "tests/data/rewriting";
  const fs::path samples = fs::path(BRINDLEMOOR_SOURCE_DIR) / "assets/Samples";
  std::vector<std::pair<fs::path, fs::path>> cases;  // source, expected result
  for (const auto& entry : fs::directory_iterator(table)) {
    if (entry.path().extension() == ".json") {
      cases.emplace_back(entry.path(), fs::path(entry.path()).replace_extension(".yml"));
    }
  }
  for (const auto& entry : fs::directory_iterator(table / "samples")) {
    cases.emplace_back(samples / fs::path(entry.path()).replace_extension(".json").filename(),
                       entry.path());
  }
  // Guards against an empty or misplaced data folder making the test pass vacuously.
  ASSERT_GT(cases.size(), 60u);
  // Every result goes into one output folder and is read back by stem, so stems must not repeat
  // across the table and the samples.
  std::vector<std::string> args = {"-q", "-o", dir_.string()};
  for (const auto& c : cases) args.push_back(c.first.string());
  ASSERT_EQ(Run(args), 0) << err_.str();
  EXPECT_EQ(err_.str(), "");
  for (const auto& c : cases) {
    const std::string result = Get(Path(c.first.stem().string() + ".yml"));
    EXPECT_TRUE(result == Get(c.second.string())) << c.first;
  }
}

// Malformed JSON is still rewritten as far as it goes, with one warning per
// source naming the first fault; the exit status stays as it was.
TEST_F(CliTest, MalformedJsonGivesAWarning) {
  const std::string bad = Put("bad.json", "{\n  \"a\": 1,\n  \"b\": [2,\n}\n");
  const std::string good = Put("good.json", kJson);
  // Malformed JSON still exits 0 with a single warning, and the result holds what was read before
  // the fault: key "a" and a list holding 2.
  EXPECT_EQ(Run({"-q", bad, good}), 0);
  EXPECT_EQ(err_.str(), "brindlemoor-cli: " + bad +
                            ": line 4: not well-formed JSON (a '}' closes a list); the result may "
                            "not hold its data\n");
  EXPECT_EQ(Get(Path("bad.yml")), "---\r\na: 1\r\nb: \r\n- 2\r\n");
  EXPECT_EQ(Get(Path("good.yml")), kYaml);
}

}  // namespace
}  // namespace brindlemoor
