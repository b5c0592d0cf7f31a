/*
 * Tests JobOrder on keys written by hand and FileKeys on real files. The JobOrder tests call Next
 * and Finish in a fixed order, as one worker would, and check which job each call returns. The
 * FileKeys test builds files, a folder link and a hard link in a temporary folder, then checks
 * that the different spellings of one file, existing or missing, give equal keys, and that other
 * files do not.
 */
#include "cli/job_order.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/testing/temp_folder.h"

namespace brindlemoor {
namespace {

using Files = std::vector<std::vector<std::string>>;
// The empty result of Next, when no job is free.
constexpr std::optional<std::size_t> kNone = std::nullopt;

TEST(JobOrderTest, JobsWithoutSharedFilesStartInOrderAtOnce) {
  // A job with no keys, like job 2, waits for nothing and is handed out in its turn.
  JobOrder order(Files{{"s0", "r0"}, {"s1", "r1"}, {}, {"s3", "r3"}});
  for (std::size_t job = 0; job < 4; ++job) EXPECT_EQ(order.Next(), job);
  EXPECT_EQ(order.Next(), kNone);
  EXPECT_TRUE(order.AllTaken());
}

TEST(JobOrderTest, AJobWaitsForEveryEarlierJobThatSharesAFile) {
  // Jobs 0 and 2 write one result; job 3 reads what job 1 writes and
  // writes what job 2 reads.
  JobOrder order(Files{{"a", "r"}, {"b", "x"}, {"c", "r"}, {"x", "c"}, {"d", "e"}});
  EXPECT_EQ(order.Next(), 0u);
  EXPECT_EQ(order.Next(), 1u);
  EXPECT_EQ(order.Next(), 4u);  // 2 waits for 0, 3 for 1 and 2
  EXPECT_EQ(order.Next(), kNone);
  EXPECT_FALSE(order.AllTaken());

  order.Finish(1);
  EXPECT_EQ(order.Next(), kNone);  // 3 still waits for 2, which waits for 0
  order.Finish(0);
  EXPECT_EQ(order.Next(), 2u);
  EXPECT_EQ(order.Next(), kNone);
  order.Finish(2);
  EXPECT_EQ(order.Next(), 3u);
  EXPECT_TRUE(order.AllTaken());
}

TEST(JobOrderTest, ManySourcesWithOneResultAreWrittenOneAfterTheOtherInOrder) {
  JobOrder order(Files{{"s0", "r"}, {"s1", "r"}, {"t", "u"}, {"s3", "r"}});
  EXPECT_EQ(order.Next(), 0u);
  // Job 2 shares no file with any other job, so it starts while jobs 1 and 3 wait behind job 0 on
  // "r".
  EXPECT_EQ(order.Next(), 2u);
  EXPECT_EQ(order.Next(), kNone);
  order.Finish(2);
  // Finishing job 2 frees nothing, because job 1 still waits for job 0.
  EXPECT_EQ(order.Next(), kNone);
  order.Finish(0);
  EXPECT_EQ(order.Next(), 1u);
  order.Finish(1);
  EXPECT_EQ(order.Next(), 3u);
}

TEST(JobOrderTest, TheLowestFreedJobComesFirst) {
  JobOrder order(Files{{"a"}, {"a"}, {"b"}, {"b"}});
  EXPECT_EQ(order.Next(), 0u);
  EXPECT_EQ(order.Next(), 2u);
  order.Finish(2);  // frees 3
  order.Finish(0);  // frees 1
  // Job 1 comes before job 3 even though job 3 was freed first, since Next takes the lowest
  // number.
  EXPECT_EQ(order.Next(), 1u);
  EXPECT_EQ(order.Next(), 3u);
}

TEST(JobOrderTest, AJobWhoseSourceIsItsResultDoesNotWaitForItself) {
  // Job 0 names "same" twice yet starts at once, while job 1 waits for job 0 on "same".
  JobOrder order(Files{{"same", "same"}, {"same", "other"}});
  EXPECT_EQ(order.Next(), 0u);
  EXPECT_EQ(order.Next(), kNone);
  order.Finish(0);
  EXPECT_EQ(order.Next(), 1u);
}

TEST(FileKeysTest, EqualExactlyForTheSameFile) {
  namespace fs = std::filesystem;
  testing::TempFolder temp;
  FileKeys keys;
  const auto FileKey = [&keys](const std::string& path) { return keys.Of(path); };
  const std::string file = temp.MakeFile("d/x.yml", "x");
  temp.MakeFile("d/y.yml", "y");
  temp.MakeFolder("e");
  fs::create_directory_symlink(temp / "d", temp / "link");
  fs::create_hard_link(file, temp / "e/hard.yml");

  const std::string existing = FileKey(file);
  // The spellings use ".", "..", a linked folder, a hard link and a doubled slash; each must give
  // the key of the existing file.
  for (const std::string& spelling :
       {temp / "d/./x.yml", temp / "e/../d/x.yml", temp / "link/x.yml", temp / "e/hard.yml",
        temp / "d//x.yml"}) {
    EXPECT_EQ(FileKey(spelling), existing) << spelling;
  }
  EXPECT_NE(FileKey(temp / "d/y.yml"), existing);

  // For a file that does not exist the key comes from the resolved path, so the same spellings
  // must agree here too.
  const std::string missing = FileKey(temp / "d/new.yml");
  for (const std::string& spelling :
       {temp / "e/../d/new.yml", temp / "link/new.yml", temp / "d/./new.yml"}) {
    EXPECT_EQ(FileKey(spelling), missing) << spelling;
  }
  EXPECT_NE(FileKey(temp / "d/new2.yml"), missing);
  EXPECT_NE(FileKey(temp / "missing-folder/new.yml"), missing);
  // The ".." after a folder that does not exist is removed lexically, giving the same key as the
  // plain path.
  EXPECT_EQ(FileKey(temp / "missing-folder/../d/new.yml"), missing);

  // A relative path names the file in the current folder.
  const fs::path before = fs::current_path();
  // A relative path is resolved against the current folder, which is restored afterwards for the
  // tests that follow.
  fs::current_path(temp / "d");
  EXPECT_EQ(FileKey("x.yml"), existing);
  EXPECT_EQ(FileKey("new.yml"), missing);
  fs::current_path(before);
}

}  // namespace
}  // namespace brindlemoor
