/*
 * Table-driven checks of path splitting, extension stripping and result placement, plus a timing
 * check that WaitSeconds lasts its full span and calls its event callback along the way.
 */
#include "batch/output_path.h"

#include <gtest/gtest.h>

#include <chrono>

#include "batch/wait_seconds.h"

namespace brindlemoor {
namespace {

TEST(OutputPathTest, NamePartsOfAPath) {
  struct Case {
    const char* path;
    const char* file_name;
    const char* folder;
  };
  const Case cases[] = {
      {"/data/config.json", "config.json", "/data/"},
      {"config.json", "config.json", ""},
      {"/data/", "", "/data/"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileNameOf(c.path), c.file_name) << c.path;
    EXPECT_EQ(FolderOf(c.path), c.folder) << c.path;
  }
  // "a." has its dot at index 1, so it is stripped to "a"; only a dot at index 0 keeps the name
  // whole.
  const std::pair<const char*, const char*> names[] = {
      {"", ""},         {"a.json", "a"},      {"archive.old.json", "archive.old"},
      {".json", ".json"}, {"README", "README"}, {"a.", "a"},
  };
  for (const auto& [name, stripped] : names) EXPECT_EQ(StripExtension(name), stripped) << name;
}

TEST(OutputPathTest, ResultPlacement) {
  struct Case {
    const char* source;
    bool option1;
    bool option2;
    const char* text1;
    const char* result;
  };
  // FolderOf keeps the trailing "/", as does a text1 like "/out/", so the join yields a doubled
  // slash such as "/out//config.yml"; the expected results show it merged. With neither option
  // set, text1 is ignored and the bare name comes back.
  const Case cases[] = {
      {"/data/config.json", false, true, "", "/data/config.yml"},
      {"/data/config.json", true, false, "/out", "/out/config.yml"},
      {"/data/config.json", true, false, "/out/", "/out/config.yml"},
      {"/data/archive.old.json", false, true, "", "/data/archive.old.yml"},
      {"/data/.json", false, true, "", "/data/.json.yml"},
      {"/data/README", false, true, "", "/data/README.yml"},
      {"/config.json", false, true, "", "/config.yml"},
      {"config.json", false, true, "", "config.yml"},
      {"sub/config.json", false, true, "", "sub/config.yml"},
      {"/data/config.json", false, false, "/out", "config.yml"},
  };
  for (const Case& c : cases) {
    OutputOptions options;
    options.option1 = c.option1;
    options.option2 = c.option2;
    options.text1 = c.text1;
    EXPECT_EQ(OutputPathFor(c.source, options), c.result) << c.source;
  }
}

TEST(WaitSecondsTest, WaitsWithEventsFlowing) {
  int passes = 0;
  const auto start = std::chrono::steady_clock::now();
  WaitSeconds(0.03, [&] { ++passes; });
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
  // The end lies 30 ms ahead when the loop starts, so its condition holds at least once and the
  // callback runs.
  EXPECT_GT(passes, 0);
  WaitSeconds(0, {});  // no events to process: just returns
}

}  // namespace
}  // namespace brindlemoor
