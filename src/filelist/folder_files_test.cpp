/*
 * Checks CollectFilesUnder on a tree that holds every case its rules decide. The cases cover
 * breadth-first order, the "~" and value-34 skips, the pattern choice, trailing slashes, a missing
 * or empty folder, linked folders and the hooks it passes on.
 */
#include "filelist/folder_files.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "filelist/test_tree.h"

namespace brindlemoor {
namespace {

using testing_support::TestTree;
using Strings = std::vector<std::string>;

// A tree holding every case the collection rules decide on.
void MakeMixedTree(const TestTree& tree) {
  tree.File("A/a.json");
  tree.File("A/z.json");
  tree.File("A/~a.json");              // editor temporary: never taken
  // A leading dot with mode 0644 gives hidden 2 + archive 32 = 34, the exact value
  // CollectFilesUnder skips.
  tree.File("A/.hidden.json", 0644);   // attribute value 34: skipped
  // Mode 0444 adds read-only 1 for 35, and the exact comparison with 34 lets it through.
  tree.File("A/.locked.json", 0444);   // attribute value 35: taken
  tree.File("A/notes.txt");
  tree.File("A/README");
  tree.File("A/B/b.json");
  tree.File("A/B/D/d.json");
  // It matches "*.json" because the wildcard ignores ASCII case.
  tree.File("A/C/c.JSON");
  tree.File("A/bad\x01name/hidden-away.json");  // folder refused with its subtree
  // ".." from A/C leads to A, which is on the link's own chain of parents, so the scan neither
  // lists nor adds it.
  tree.Link("A/C/loop", "..");                  // would never end if followed
  tree.Folder("A/empty");
}

struct CollectCase {
  const char* folder;  // inside the tree
  const char* pattern;
  Strings expected;    // inside the tree
};

TEST(CollectFilesUnder, TakesFilesFolderByFolderBreadthFirst) {
  TestTree tree;
  MakeMixedTree(tree);
  // The files of A come first, in byte order where "." sorts before letters, then those of B and
  // C, then D one level deeper.
  const Strings json = {"A/.locked.json", "A/a.json",   "A/z.json",
                        "A/B/b.json",     "A/C/c.JSON", "A/B/D/d.json"};
  const CollectCase cases[] = {
      {"A", "*.json", json},
      {"A/", "*.json", json},
      {"A//", "*.json", json},
      {"A", "*.*",
       {"A/.locked.json", "A/README", "A/a.json", "A/notes.txt", "A/z.json", "A/B/b.json",
        "A/C/c.JSON", "A/B/D/d.json"}},
      {"A/B", "*.json", {"A/B/b.json", "A/B/D/d.json"}},
      {"A/empty", "*.json", {}},
      {"missing", "*.json", {}},
  };
  for (const CollectCase& c : cases) {
    Strings expected;
    for (const std::string& relative : c.expected) expected.push_back(tree.Path(relative));
    EXPECT_EQ(CollectFilesUnder(tree.Path(c.folder), c.pattern, ScanHooks{}), expected)
        << c.folder << " " << c.pattern;
  }
}

TEST(CollectFilesUnder, FollowsLinkedFoldersThatAreNotCycles) {
  TestTree tree;
  tree.File("A/a.json");
  tree.File("Elsewhere/e.json");
  // Elsewhere is neither on A's chain nor taken before, so it is followed; the file keeps the
  // link's path, not its target's.
  tree.Link("A/shared", "../Elsewhere");
  EXPECT_EQ(CollectFilesUnder(tree.Path("A"), "*.json", ScanHooks{}),
            (Strings{tree.Path("A/a.json"), tree.Path("A/shared/e.json")}));
}

TEST(CollectFilesUnder, KeepsTheWindowLiveAndReportsNothingOnAPlainTree) {
  TestTree tree;
  MakeMixedTree(tree);
  int events = 0;
  int reports = 0;
  ScanHooks hooks;
  hooks.process_events = [&] { ++events; };
  hooks.report_error = [&](const std::string&, int) { ++reports; };
  EXPECT_EQ(CollectFilesUnder(tree.Path("A"), "*.json", hooks).size(), 6u);
  // The scan keeps A, B, C, D and empty, and CollectFilesUnder alone calls the hook once for each
  // of these five folders.
  EXPECT_GE(events, 5);  // at least once per folder
  // The refused bad-name folder and the looping link are skipped quietly, not reported.
  EXPECT_EQ(reports, 0);
}

TEST(CollectFilesUnder, EmptyFolderTextGivesNothing) {
  // An empty folder text returns before any scan.
  EXPECT_TRUE(CollectFilesUnder("", "*.*", ScanHooks{}).empty());
}

}  // namespace
}  // namespace brindlemoor
