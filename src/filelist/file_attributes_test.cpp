/*
 * Checks the attribute value for files, folders and links of each kind, the error sentence and
 * error number for paths that cannot be examined, and which names count as hidden.
 */
#include "filelist/file_attributes.h"

#include <sys/stat.h>

#include <string>

#include <gtest/gtest.h>

#include "filelist/test_tree.h"

namespace brindlemoor {
namespace {

using testing_support::TestTree;

TEST(FileAttributes, MapsWhatLinuxKnowsToAttributeValues) {
  TestTree tree;
  tree.File("plain.json", 0644);
  tree.File("locked.json", 0444);
  tree.File(".hidden.json", 0644);
  tree.File(".hidden-locked.json", 0444);
  tree.Folder("dir");
  tree.Folder(".config");
  tree.Folder("kept");
  ::chmod(tree.Path("kept").c_str(), 0555);
  tree.Link("to-file", tree.Path("plain.json"));
  tree.Link("to-dir", tree.Path("dir"));
  tree.Link(".to-dir", tree.Path("dir"));
  tree.Link("dangling", tree.Path("missing"));

  // Each value is a sum of bits: ".to-dir" is link 1024 + directory 16 + hidden 2 = 1042, and
  // "to-file" is 1024 + archive 32 = 1056.
  const struct {
    const char* relative;
    int expected;
  } cases[] = {
      {"plain.json", 32},           {"locked.json", 33},  {".hidden.json", 34},
      {".hidden-locked.json", 35},  {"dir", 16},          {"dir/", 16},
      {".config", 18},              {"kept", 17},         {"to-file", 1056},
      {"to-dir", 1040},             {"to-dir/", 1040},    {".to-dir", 1042},
      {"dangling", 1024},
  };
  for (const auto& c : cases) {
    std::string err;
    EXPECT_EQ(FileAttributes(tree.Path(c.relative), &err), c.expected) << c.relative;
    EXPECT_EQ(err, "") << c.relative;
  }
  // A null `err` is allowed. The expected 16 assumes the root folder has its owner write bit set;
  // "/" keeps its slash, and its empty name is not hidden.
  EXPECT_EQ(FileAttributes("/", nullptr), 16);
}

TEST(FileAttributes, FailureNamesThePathAndTheReason) {
  TestTree tree;
  tree.File("file.json");
  const struct {
    std::string path;
    std::string message;
  } cases[] = {
      {tree.Path("missing.json"),
       "Cannot read the attributes of \"" + tree.Path("missing.json") +
           "\": No such file or directory"},
      {tree.Path("file.json/x"),
       "Cannot read the attributes of \"" + tree.Path("file.json/x") + "\": Not a directory"},
      {"", "Cannot read the attributes of \"\": No such file or directory"},
  };
  for (const auto& c : cases) {
    std::string err;
    EXPECT_EQ(FileAttributes(c.path, &err), -1);
    EXPECT_EQ(err, c.message);
    int error_number = 0;
    EXPECT_EQ(FileAttributeValue(c.path, &error_number), -1);
    EXPECT_NE(error_number, 0);
  }
  // With a null `err` only the -1 comes back.
  EXPECT_EQ(FileAttributes(tree.Path("missing.json"), nullptr), -1);
}

TEST(FileAttributes, HiddenNamesStartWithADotButAreNotDotOrDotDot) {
  EXPECT_TRUE(IsHiddenName(".bashrc"));
  // "..." is hidden because only exactly "." and ".." are excluded.
  EXPECT_TRUE(IsHiddenName("..."));
  EXPECT_FALSE(IsHiddenName("."));
  EXPECT_FALSE(IsHiddenName(".."));
  EXPECT_FALSE(IsHiddenName(""));
  EXPECT_FALSE(IsHiddenName("a.json"));
}

}  // namespace
}  // namespace brindlemoor
