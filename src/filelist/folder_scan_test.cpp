/*
 * Builds a tree for each case and checks how GetSubDirectories2016 expands a folder list. The
 * cases cover order, recursion, refused names, links back up the chain, links to folders already
 * taken and duplicate given entries. Further tests remove a folder mid-scan, deny access as an
 * unprivileged user and exhaust file descriptors to reach the drop and report paths. WildcardMatch
 * is then checked pattern by pattern. Last comes the file listing, with its exclusions and
 * attribute values.
 */
#include "filelist/folder_scan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "filelist/test_tree.h"
#include "platform/error_report.h"
#include "platform/testing/no_free_file_descriptors.h"

namespace brindlemoor {
namespace {

using testing_support::TestTree;
using testing::NoFreeFileDescriptors;
using Strings = std::vector<std::string>;

// Keeps order and any trailing "/", so the results compare directly with the scan's entries.
Strings InTree(const TestTree& tree, const Strings& relative) {
  Strings paths;
  for (const std::string& r : relative) paths.push_back(tree.Path(r));
  return paths;
}

struct ScanCase {
  const char* name;
  Strings folders;                                 // made in the tree
  std::vector<std::pair<std::string, std::string>> links;  // link, target as written
  Strings given;                                   // the list handed to the scan
  bool recurse;
  Strings expected;
};

class GetSubDirectoriesTest : public ::testing::TestWithParam<ScanCase> {};

TEST_P(GetSubDirectoriesTest, ExpandsTheListBreadthFirst) {
  const ScanCase& c = GetParam();
  TestTree tree;
  for (const std::string& folder : c.folders) tree.Folder(folder);
  for (const auto& [link, target] : c.links) tree.Link(link, target);

  Strings folders = InTree(tree, c.given);
  GetSubDirectories2016(folders, c.recurse, ScanHooks{});
  EXPECT_EQ(folders, InTree(tree, c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Trees, GetSubDirectoriesTest,
    ::testing::Values(
        ScanCase{"BreadthFirst", {"A/B/D", "A/C"}, {}, {"A/"}, true,
                 {"A/", "A/B/", "A/C/", "A/B/D/"}},
        ScanCase{"OneLevelWithoutRecursion", {"A/B/D", "A/C"}, {}, {"A/"}, false,
                 {"A/", "A/B/", "A/C/"}},
        ScanCase{"NoSubfoldersUnchanged", {"A"}, {}, {"A/"}, true, {"A/"}},
        ScanCase{"LevelsFollowTheirParents",
                 {"A/B/D", "A/B/E/G", "A/C/F"}, {}, {"A/"}, true,
                 {"A/", "A/B/", "A/C/", "A/B/D/", "A/B/E/", "A/C/F/", "A/B/E/G/"}},
        ScanCase{"NamesInByteOrder", {"A/b", "A/B", "A/a", "A/Z"}, {}, {"A/"}, true,
                 {"A/", "A/B/", "A/Z/", "A/a/", "A/b/"}},
        ScanCase{"HiddenFoldersIncluded", {"A/.git/objects"}, {}, {"A/"}, true,
                 {"A/", "A/.git/", "A/.git/objects/"}},
        ScanCase{"BadNamesSkippedWithTheirSubtree",
                 {"A/ok", "A/tab\tname/deep", "A/what?/deep", "A/latin1 \xE9/deep",
                  "A/next\xC2\x85line/deep", "A/del\x7F/deep", "A/h\xC3\xA9" "ather/deep"},
                 {}, {"A/"}, true,
                 {"A/", "A/h\xC3\xA9" "ather/", "A/ok/", "A/h\xC3\xA9" "ather/deep/"}},
        ScanCase{"LinksBackUpTheChainAreNotFollowed",
                 {"A/B/D"}, {{"A/B/up", ".."}, {"A/self", "."}, {"A/B/D/top", "../.."}},
                 {"A/"}, true, {"A/", "A/B/", "A/B/D/"}},
        ScanCase{"OtherLinkedFoldersAreFollowed", {"A/B", "X/Y"}, {{"A/x", "../X"}}, {"A/"}, true,
                 {"A/", "A/B/", "A/x/", "A/x/Y/"}},
        ScanCase{"LinksToFoldersTakenAlreadyAreNotFollowed",
                 {"A/B/E", "X/Y"},
                 {{"A/C/to-b", "../B"}, {"A/C/to-e", "../B/E"}, {"A/x", "../X"}, {"A/z", "../X"}},
                 {"A/"}, true, {"A/", "A/B/", "A/C/", "A/x/", "A/B/E/", "A/x/Y/"}},
        ScanCase{"CrossingLinksEndQuickly",
                 {"A/P", "A/Q"},
                 {{"A/P/q1", "../Q"}, {"A/P/q2", "../Q"}, {"A/Q/p1", "../P"}, {"A/Q/p2", "../P"}},
                 {"A/"}, true, {"A/", "A/P/", "A/Q/"}},
        ScanCase{"GivenEntriesStayAsGiven", {"A/B"}, {}, {"missing/", "A/", "A/"}, true,
                 {"missing/", "A/", "A/", "A/B/", "A/B/"}}),
    [](const ::testing::TestParamInfo<ScanCase>& info) { return std::string(info.param.name); });

TEST(GetSubDirectories2016, FolderRemovedDuringTheScanIsDropped) {
  TestTree tree;
  tree.Folder("A/B");
  tree.Folder("A/C/E");
  int calls = 0;
  ScanHooks hooks;
  // The first call comes before "A" is listed, the second before its first
  // subfolder name is taken: "C" has been found by then.
  hooks.process_events = [&] {
    // By the second call both names B and C are read. C is still appended, but at level 1 stat
    // fails on it, so it is dropped as a non-folder.
    if (++calls == 2) std::filesystem::remove_all(tree.Path("A/C"));
  };
  Strings folders = {tree.Path("A/")};
  GetSubDirectories2016(folders, true, hooks);
  EXPECT_EQ(folders, InTree(tree, {"A/", "A/B/"}));
  // The call before A is listed and one per name, B and C, already make three.
  EXPECT_GE(calls, 3);
}

// Makes the checks of the file system apply to an unprivileged user while it
// lives, when the process runs as root (root reads any folder).
class UnprivilegedScope {
 public:
  UnprivilegedScope() {
    // Only the effective user changes; the real user stays root, which lets the destructor switch
    // back.
    if (::geteuid() == 0) switched_ = ::seteuid(65534) == 0;  // "nobody"
  }
  ~UnprivilegedScope() {
    if (switched_ && ::seteuid(0) != 0) ADD_FAILURE() << "cannot return to root";
  }

 private:
  bool switched_ = false;
};

TEST(GetSubDirectories2016, UnreadableFoldersAreDropped) {
  TestTree tree;
  tree.Folder("A/B/D");
  tree.Folder("A/C/E");
  tree.Folder("L/M");
  ::chmod(tree.root().c_str(), 0755);
  ::chmod(tree.Path("A/C").c_str(), 0000);
  ::chmod(tree.Path("L").c_str(), 0000);

  Strings folders = {tree.Path("A/"), tree.Path("L/")};
  {
    UnprivilegedScope unprivileged;
    if (::faccessat(AT_FDCWD, tree.root().c_str(), X_OK, AT_EACCESS) != 0) {
      GTEST_SKIP() << "the unprivileged user cannot reach the temporary folder";
    }
    if (::faccessat(AT_FDCWD, tree.Path("A/C").c_str(), R_OK, AT_EACCESS) == 0) {
      GTEST_SKIP() << "this process can read a folder with permissions 000";
    }
    GetSubDirectories2016(folders, true, ScanHooks{});
  }
  // A/C and L can be examined but not opened, so listing fails with EACCES. Both are dropped, and
  // E under A/C is never found.
  EXPECT_EQ(folders, InTree(tree, {"A/", "A/B/", "A/B/D/"}));
}

TEST(GetSubDirectories2016, OtherListingFailuresAreReportedAndTheFolderStays) {
  TestTree tree;
  tree.Folder("A/B");
  std::vector<std::pair<std::string, int>> reports;
  ScanHooks hooks;
  hooks.report_error = [&](const std::string& description, int statement) {
    reports.emplace_back(description, statement);
  };
  Strings folders = {tree.Path("A/")};
  {
    NoFreeFileDescriptors no_descriptors;
    // With no descriptor free, opening A fails with EMFILE. That is not an unlistable error, so it
    // is reported and A stays, but B is never found.
    GetSubDirectories2016(folders, true, hooks);
  }
  EXPECT_EQ(folders, InTree(tree, {"A/"}));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].first,
            "Cannot list the folder \"" + tree.Path("A/") + "\": Too many open files");
  EXPECT_EQ(reports[0].second, StatementNumber(ScanStatement::kListSubfolders));
  EXPECT_EQ(reports[0].second, 106);
}

TEST(GetSubDirectories2016, EmptyListStaysEmpty) {
  Strings folders;
  // With no entries the level loop never runs, and the list is cleared and refilled with nothing.
  GetSubDirectories2016(folders, true, ScanHooks{});
  EXPECT_TRUE(folders.empty());
}

struct WildcardCase {
  const char* pattern;
  const char* name;
  bool matches;
};

class WildcardMatchTest : public ::testing::TestWithParam<WildcardCase> {};

TEST_P(WildcardMatchTest, MatchesLikeTheWindowsListing) {
  const WildcardCase& c = GetParam();
  EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.matches) << c.pattern << " / " << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, WildcardMatchTest,
    ::testing::Values(WildcardCase{"*.json", "a.json", true},
                      WildcardCase{"*.json", "DATA.JSON", true},
                      WildcardCase{"*.JSON", "data.Json", true},
                      WildcardCase{"*.json", ".json", true},
                      WildcardCase{"*.json", "a.json.bak", false},
                      WildcardCase{"*.json", "json", false},
                      WildcardCase{"*.*", "README", true},
                      WildcardCase{"*.*", "a.b.c", true},
                      WildcardCase{"data.*", "data", true},
                      WildcardCase{"data.*", "database", false},
                      WildcardCase{"*", "", true},
                      WildcardCase{"?.json", "\xC3\xA9.json", true},  // one character
                      WildcardCase{"??.json", "\xC3\xA9.json", false},
                      WildcardCase{"a*b*c", "aXXbYc", true},
                      WildcardCase{"a*b*c", "aXXbY", false},
                      WildcardCase{"*\xC3\xA9*", "caf\xC3\xA9 1", true},
                      WildcardCase{"*.json", "x.jsonjson", false}));

// The listing keeps hidden, "~" and tab names, the link to a file included. It drops the folder,
// the dangling link, the pipe and the name that is not valid UTF-8.
TEST(GetFilesInFolder, ListsMatchingFilesSortedWithHiddenOnes) {
  TestTree tree;
  for (const char* name : {"b.json", "A.JSON", ".hidden.json", "~tmp.json", "readme",
                           "notes.txt", "tab\t.json", "bad\xFF.json"}) {
    tree.File(std::string("F/") + name);
  }
  tree.Folder("F/sub.json");
  tree.Link("F/link.json", "b.json");
  tree.Link("F/dangling.json", "missing.json");
  // The pipe is only examined with fstatat, never opened, and S_ISREG leaves it out.
  ASSERT_EQ(::mkfifo(tree.Path("F/pipe.json").c_str(), 0644), 0);

  const struct {
    const char* pattern;
    Strings names;
  } cases[] = {
      {"*.json", {".hidden.json", "A.JSON", "b.json", "link.json", "tab\t.json", "~tmp.json"}},
      {"*.*",
       {".hidden.json", "A.JSON", "b.json", "link.json", "notes.txt", "readme", "tab\t.json",
        "~tmp.json"}},
      {"*.TXT", {"notes.txt"}},
      {"?.json", {"A.JSON", "b.json"}},
      {"*.yml", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetFilesInFolder(tree.Path("F"), c.pattern), c.names) << c.pattern;
    EXPECT_EQ(GetFilesInFolder(tree.Path("F/"), c.pattern), c.names) << c.pattern;
  }
  // A folder that cannot be opened gives an empty list, as does an empty folder text.
  EXPECT_EQ(GetFilesInFolder(tree.Path("missing"), "*.*"), Strings{});
  EXPECT_EQ(GetFilesInFolder("", "*.*"), Strings{});
}

TEST(ListFilesInFolder, GivesEachFileItsAttributeValue) {
  TestTree tree;
  tree.File("F/plain.json", 0644);
  tree.File("F/.hidden.json", 0644);
  tree.File("F/.kept.json", 0444);
  tree.Link("F/link.json", "plain.json");
  const std::vector<FolderFile> files = ListFilesInFolder(tree.Path("F"), "*.json");
  ASSERT_EQ(files.size(), 4u);
  const std::pair<std::string, int> expected[] = {
      {".hidden.json", 34}, {".kept.json", 35}, {"link.json", 1056}, {"plain.json", 32}};
  for (std::size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(files[i].name, expected[i].first);
    EXPECT_EQ(files[i].attributes, expected[i].second) << files[i].name;
  }
}

}  // namespace
}  // namespace brindlemoor
