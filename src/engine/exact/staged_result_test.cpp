// A result appears only complete: nothing half-written is ever seen, and a
// killed process leaves no temporary file behind.

#include "engine/exact/staged_result.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/testing/temp_folder.h"

namespace brindlemoor::exact {
namespace {

namespace fs = std::filesystem;


class StagedResultTest : public ::testing::Test {
 protected:
  testing::TempFolder temp_;
  // Declared after temp_, so the folder is built before its path is taken.
  std::string result_ = temp_ / "r.yml";
};

TEST_F(StagedResultTest, TheEarlierResultStaysUntilTheCommit) {
  temp_.MakeFile("r.yml", "earlier");
  StagedResult staged;
  std::string err;
  ASSERT_TRUE(staged.Open(result_, &err)) << err;
  ASSERT_TRUE(staged.Write("first try", &err)) << err;
  // Restart throws away "first try", so only "new" reaches the result.
  ASSERT_TRUE(staged.Restart(&err)) << err;
  ASSERT_TRUE(staged.Write("new", &err)) << err;
  EXPECT_EQ(testing::ReadFileBytes(result_), "earlier");
  ASSERT_TRUE(staged.Commit(&err)) << err;
  EXPECT_EQ(testing::ReadFileBytes(result_), "new");
  // No temporary name is left in the folder after the commit.
  EXPECT_EQ(testing::NamesIn(temp_.path()), std::vector<std::string>{"r.yml"});
}

TEST_F(StagedResultTest, AbandonedLeavesNothing) {
  {
    StagedResult staged;
    std::string err;
    ASSERT_TRUE(staged.Open(result_, &err)) << err;
    ASSERT_TRUE(staged.Write("half", &err)) << err;
  }
  // The destructor abandons the uncommitted result, and nothing is created, not even r.yml.
  EXPECT_TRUE(testing::NamesIn(temp_.path()).empty());
}

// The process is killed while its result is being written.
TEST_F(StagedResultTest, AKilledProcessLeavesNoTemporaryFile) {
  temp_.MakeFile("r.yml", "earlier");
  // A forked child can be ended with SIGKILL, which runs no destructor, so the test sees what the
  // file system alone leaves behind.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    StagedResult staged;
    std::string err;
    // If Open or Write fails, the child exits with 1, which the parent's SIGKILL check rejects.
    if (staged.Open(result_, &err) && staged.Write(std::string(1 << 20, 'x'), &err)) {
      ::raise(SIGKILL);
    }
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_EQ(testing::NamesIn(temp_.path()), std::vector<std::string>{"r.yml"});
  EXPECT_EQ(testing::ReadFileBytes(result_), "earlier");
}

TEST_F(StagedResultTest, ADeviceGetsTheWholeTextOnlyAtTheCommit) {
  // Following the link reaches a device, so the spool-and-copy target is used, and the link itself
  // must survive.
  ASSERT_EQ(::symlink("/dev/null", result_.c_str()), 0);
  StagedResult staged;
  std::string err;
  ASSERT_TRUE(staged.Open(result_, &err)) << err;
  ASSERT_TRUE(staged.Write("text", &err)) << err;
  ASSERT_TRUE(staged.Commit(&err)) << err;
  EXPECT_TRUE(fs::is_symlink(result_));
}

TEST_F(StagedResultTest, AStreamGetsTheTextOnlyAtTheCommit) {
  std::ostringstream out;
  StagedResult staged;
  std::string err;
  ASSERT_TRUE(staged.OpenForStream(out, &err)) << err;
  ASSERT_TRUE(staged.Write("a", &err)) << err;
  ASSERT_TRUE(staged.Restart(&err)) << err;
  ASSERT_TRUE(staged.Write("bc", &err)) << err;
  // Nothing reaches the stream before Commit, and the "a" written earlier was dropped by Restart.
  EXPECT_EQ(out.str(), "");
  ASSERT_TRUE(staged.Commit(&err)) << err;
  EXPECT_EQ(out.str(), "bc");
}

// A folder that takes no new file (permissions; root is not bound by them).
TEST_F(StagedResultTest, AWritableResultInAClosedFolderIsOverwrittenAtTheEnd) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write into any folder";
  temp_.MakeFile("r.yml", "earlier result");
  // Without write permission on the folder, no temporary file can be made there, so the existing
  // writable result is overwritten at Commit.
  ASSERT_EQ(::chmod(temp_.path().c_str(), 0500), 0);
  StagedResult staged;
  std::string err;
  // The outcomes are kept in booleans rather than asserted, so the folder's permissions are
  // restored before any check can end the test.
  const bool opened = staged.Open(result_, &err);
  const bool written = opened && staged.Write("new", &err);
  const std::string before_commit = testing::ReadFileBytes(result_);
  const bool committed = written && staged.Commit(&err);
  ::chmod(temp_.path().c_str(), 0700);
  EXPECT_TRUE(committed) << err;
  EXPECT_EQ(before_commit, "earlier result");
  EXPECT_EQ(testing::ReadFileBytes(result_), "new");
}

TEST_F(StagedResultTest, AFolderOrAMissingFolderIsRefused) {
  StagedResult staged;
  std::string err;
  EXPECT_FALSE(staged.Open(temp_.path(), &err));
  EXPECT_EQ(err, "Is a directory");
  // For a missing folder nothing exists, opening in that folder fails with ENOENT, and only an
  // existing result may fall back.
  EXPECT_FALSE(staged.Open(temp_ / "missing/r.yml", &err));
  EXPECT_EQ(err, "No such file or directory");
}

}  // namespace
}  // namespace brindlemoor::exact
