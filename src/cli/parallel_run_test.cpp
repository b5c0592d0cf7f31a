// brindlemoor-cli -j N: several sources at once, everything reported in PATH
// order, and the same results as one at a time.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "platform/testing/temp_folder.h"

namespace brindlemoor {
namespace {

namespace fs = std::filesystem;

// A pretty-printed object of `records` keyed records with nested objects.
std::string Records(int records, const std::string& name) {
  std::string json = "{\n  \"name\": \"" + name + "\"";
  for (int i = 0; i < records; ++i) {
    const std::string id = std::to_string(i);
    json += ",\n  \"r" + id + "\": {\n    \"id\": " + id +
            ",\n    \"address\": {\n      \"city\": \"" + name +
            "\",\n      \"zip\": \"0" + id + "\"\n    }\n  }";
  }
  return json + "\n}\n";
}

struct Outcome {
  int status;
  std::string out;
  std::string err;
  std::map<std::string, std::string> results;  // file name -> bytes, of the output folder
};

class ParallelCliTest : public ::testing::Test {
 protected:
  std::string Put(const std::string& name, const std::string& bytes) {
    return temp_.MakeFile(name, bytes);
  }

  // Runs the tool with `args`, `-o` an empty folder of its own, and the
  // given number of jobs; gathers what it printed and wrote.
  Outcome Run(std::vector<std::string> args, const std::string& jobs, const std::string& in = "",
              bool terminal = false) {
    const std::string out_dir = temp_.MakeFolder("out-" + std::to_string(++runs_));
    args.insert(args.begin(), {"-j", jobs, "-o", out_dir});
    std::istringstream in_stream(in);
    std::ostringstream out;
    std::ostringstream err;
    CliStreams streams{in_stream, out, err, terminal};
    Outcome outcome{RunCli(args, streams), out.str(), err.str(), {}};
    for (const auto& entry : fs::directory_iterator(out_dir)) {
      outcome.results[entry.path().filename().string()] =
          testing::ReadFileBytes(entry.path().string());
    }
    // The lines name the run's own folder; make them comparable across runs.
    for (std::string* text : {&outcome.out, &outcome.err}) {
      for (std::size_t at; (at = text->find(out_dir)) != std::string::npos;) {
        text->replace(at, out_dir.size(), "OUT");
      }
    }
    return outcome;
  }

  testing::TempFolder temp_;
  int runs_ = 0;
};

TEST_F(ParallelCliTest, SameLinesInPathOrderAndSameBytesAsOneAtATime) {
  // A large source first and small ones after it, so the later ones finish
  // first; failures and warnings in between.
  std::vector<std::string> paths;
  paths.push_back(Put("big.json", Records(20000, "big")));
  for (int i = 0; i < 40; ++i) {
    const std::string name = "s" + std::to_string(i);
    if (i % 10 == 3) {
      paths.push_back((fs::path(temp_.path()) / (name + "-missing.json")).string());
    } else if (i % 10 == 6) {
      paths.push_back(Put(name + ".json", "{\"k\": 1, \"k\": 2,\n \"n\": [1, {\"k\": 3, \"k\": 4}]}\n"));
    } else if (i % 10 == 8) {
      paths.push_back(Put(name + ".json", "{\"broken\": [1, 2\n"));
    } else {
      paths.push_back(Put(name + ".json", Records(i * 7, name)));
    }
  }
  paths.push_back(Put("mid.json", Records(3000, "mid")));

  for (const bool exact : {false, true}) {
    SCOPED_TRACE(exact ? "exact" : "line rewriting");
    std::vector<std::string> args = paths;
    if (exact) args.insert(args.begin(), "--exact");
    const Outcome one = Run(args, "1");
    ASSERT_EQ(one.status, 1);  // the missing sources (and, exact, the broken ones)
    // Missing sources fail; exact conversion refuses the broken ones too and
    // warns of the repeated keys.
    ASSERT_EQ(one.results.size(), exact ? 34u : 38u);
    if (exact) {
      ASSERT_NE(one.err.find(": warning: "), std::string::npos) << one.err;
    }
    for (const char* jobs : {"2", "4", "0", "64"}) {
      SCOPED_TRACE(std::string("-j ") + jobs);
      const Outcome many = Run(args, jobs);
      EXPECT_EQ(many.status, one.status);
      EXPECT_EQ(many.out, one.out);
      EXPECT_EQ(many.err, one.err);
      EXPECT_TRUE(many.results == one.results);
    }
  }
}

TEST_F(ParallelCliTest, SourcesWithOneResultAreWrittenInPathOrderTheLaterWins) {
  std::vector<std::string> paths;
  for (int i = 0; i < 12; ++i) {
    // Large and small in turn, so a later one would often finish first.
    paths.push_back(Put("d" + std::to_string(i) + "/same.json",
                        Records(i % 2 == 0 ? 4000 : 1, "v" + std::to_string(i))));
  }
  const Outcome one = Run(paths, "1");
  ASSERT_EQ(one.results.size(), 1u);
  ASSERT_NE(one.results.at("same.yml").find("v11"), std::string::npos);
  for (int repeat = 0; repeat < 3; ++repeat) {
    const Outcome many = Run(paths, "4");
    EXPECT_EQ(many.out, one.out);
    EXPECT_TRUE(many.results == one.results);
  }
}

TEST_F(ParallelCliTest, ASourceNamedLikeAnEarlierResultIsReadAfterItIsWritten) {
  // Beside their sources: a.yml does not exist when the run starts; a.json
  // writes it, and the source a.yml then finds that its result would replace
  // itself, as in a run of one at a time.
  const std::string a = Put("pair/a.json", Records(20000, "a"));
  const std::string a_yml = (fs::path(temp_.path()) / "pair/a.yml").string();
  const std::vector<std::string> paths = {a, a_yml};
  std::ostringstream out;
  std::ostringstream err;
  std::istringstream in;
  CliStreams streams{in, out, err, false};
  ASSERT_EQ(RunCli({"-j", "2", a, a_yml}, streams), 1);
  EXPECT_EQ(out.str(), a + " -> " + a_yml + "\n");
  EXPECT_EQ(err.str(), "brindlemoor-cli: " + a_yml +
                           ": not converted: its result would replace the source itself\n");
}

TEST_F(ParallelCliTest, StandardInputKeepsItsPlaceAndOnlyTheYamlGoesToStandardOutput) {
  const std::string json = "{\n  \"k\": \"v\"\n}\n";
  const std::vector<std::string> args = {Put("a.json", Records(3000, "a")), "-",
                                         Put("b.json", json)};
  const Outcome one = Run(args, "1", json);
  const Outcome many = Run(args, "3", json);
  EXPECT_EQ(one.out, "---\r\nk: v\r\n");
  EXPECT_EQ(many.out, one.out);
  EXPECT_EQ(many.err, "");
  EXPECT_TRUE(many.results == one.results);
  EXPECT_EQ(many.results.size(), 2u);
}

TEST_F(ParallelCliTest, StandardInputFromALaterSourcesResultIsReadBeforeItIsReplaced) {
  // Standard input is the file that the later source's result replaces.
  const std::string a = Put("s/a.json", Records(1, "new"));
  const std::string a_yml = (fs::path(temp_.path()) / "s/a.yml").string();
  const std::string old_text = Records(20000, "old");
  std::string first_out;
  for (const char* jobs : {"1", "4"}) {
    SCOPED_TRACE(std::string("-j ") + jobs);
    Put("s/a.yml", old_text);
    std::ifstream in(a_yml, std::ios::binary);
    std::ostringstream out;
    std::ostringstream err;
    CliStreams streams{in, out, err, false, /*streams_are_files=*/true};
    EXPECT_EQ(RunCli({"-j", jobs, "-", a}, streams), 0);
    EXPECT_EQ(err.str(), "");
    if (first_out.empty()) first_out = out.str();
    EXPECT_EQ(out.str(), first_out);
  }
  EXPECT_GT(first_out.size(), old_text.size() / 2);
}

TEST_F(ParallelCliTest, ProgressLineOnATerminalCountsTheSourcesInOrder) {
  const std::vector<std::string> args = {Put("a.json", Records(2000, "a")),
                                         Put("b.json", Records(1, "b"))};
  const Outcome outcome = Run(args, "2", "", true);
  EXPECT_EQ(outcome.status, 0);
  const std::string& err = outcome.err;
  const std::size_t first = err.find("(1/2) a.json");
  const std::size_t second = err.find("(2/2) b.json");
  ASSERT_NE(first, std::string::npos) << err;
  ASSERT_NE(second, std::string::npos) << err;
  EXPECT_LT(first, second);
  EXPECT_EQ(err.substr(err.size() - 4), "\r\x1b[K");  // cleared at the end
}

}  // namespace
}  // namespace brindlemoor
