/*
 * Checks the path and name questions against fixed inputs. Names run as a parameterised suite:
 * each NameCase pairs a byte string with the answer HasBadCharacters should give. UTF-8 validity
 * has its own test. For paths, a TestTree is filled with files, a folder, links and a named pipe,
 * and all four path questions are asked of each table row in one loop, with SCOPED_TRACE naming
 * the path when a check fails.
 */
#include "filelist/path_checks.h"

#include <sys/stat.h>

#include <string>

#include <gtest/gtest.h>

#include "filelist/test_tree.h"

namespace brindlemoor {
namespace {

using testing_support::TestTree;

struct NameCase {
  std::string name;
  bool bad;
};

class HasBadCharactersTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(HasBadCharactersTest, RefusesControlCharactersQuestionMarkAndBrokenUtf8) {
  EXPECT_EQ(HasBadCharacters(GetParam().name), GetParam().bad);
}

// The "h\xC3\xA9" "ather" literal is split because 'a' is a hex digit, so a hex escape would
// swallow it. std::string("nul\0x", 5) keeps the NUL that a plain literal would end at. "\xC2\x85"
// decodes to U+0085, inside the refused 128..159 range, while "\xC2\xA0" is U+00A0 = 160, just
// past it. "\xC0\xAF" decodes to 0x2F, below the two-byte minimum 0x80, so it is overlong.
// "\xED\xA0\x80" is 0xD800, a surrogate.
INSTANTIATE_TEST_SUITE_P(
    Names, HasBadCharactersTest,
    ::testing::Values(NameCase{"", false}, NameCase{"plain name.json", false},
                      NameCase{"h\xC3\xA9" "ather \xE2\x80\x94 moor", false},  // é, em dash
                      NameCase{"\xF0\x9F\x8C\xBF", false},                  // U+1F33F
                      NameCase{"\xC2\xA0nbsp", false},                      // U+00A0
                      NameCase{"tab\there", true}, NameCase{std::string("nul\0x", 5), true},
                      NameCase{"line\x1f", true}, NameCase{"del\x7f", true},
                      NameCase{"next\xC2\x85line", true},                   // U+0085
                      NameCase{"c1 \xC2\x9F", true},                        // U+009F
                      NameCase{"what?", true}, NameCase{"latin1 \xE9", true},
                      NameCase{"cut \xE2\x80", true}, NameCase{"overlong \xC0\xAF", true},
                      NameCase{"surrogate \xED\xA0\x80", true},
                      NameCase{"stray \x80", true}));

TEST(IsValidUtf8, AcceptsWellFormedTextOnly) {
  EXPECT_TRUE(IsValidUtf8("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8C\xBF"));
  // F4 gives 4 << 18 and 90 adds 0x10 << 12, so the code is 0x110000 and is refused. The lead byte
  // 0xFF matches no length pattern.
  EXPECT_FALSE(IsValidUtf8("\xF4\x90\x80\x80"));  // past U+10FFFF
  EXPECT_FALSE(IsValidUtf8("\xFF"));
}

struct PathCase {
  const char* relative;  // inside the tree; "" stands for the empty path
  bool folder;
  bool existing_file;
  bool exists;
  bool name_is_bad;
};

TEST(PathChecks, AnswerForEveryKindOfPath) {
  TestTree tree;
  tree.File("file.json");
  tree.File("locked.json", 0000);
  tree.Folder("dir");
  tree.Link("to-file", tree.Path("file.json"));
  tree.Link("to-dir", tree.Path("dir"));
  tree.Link("dangling", tree.Path("missing"));
  // The named pipe is neither a regular file nor a folder, and its row shows that IsExistingFile
  // only asks for "not a folder".
  ASSERT_EQ(::mkfifo(tree.Path("pipe").c_str(), 0644), 0);

  // locked.json has mode 0000 but still passes, because stat needs search permission on the
  // folders only. "file.json/x" fails because a file cannot be searched as a folder.
  const PathCase cases[] = {
      // path          folder  file   exists bad-name
      {"file.json", false, true, true, false},
      {"locked.json", false, true, true, false},  // no read permission needed
      {"dir", true, false, true, false},
      {"dir/", true, false, true, false},
      {"to-file", false, true, true, false},
      {"to-dir", true, false, true, false},
      {"dangling", false, false, false, false},  // the link itself has attributes
      {"pipe", false, true, true, false},
      {"missing", false, false, false, true},
      {"file.json/x", false, false, false, true},
      {"", false, false, false, true},
  };
  for (const PathCase& c : cases) {
    // The empty row must reach the checks as "" itself: Path("") would give the tree's folder plus
    // "/", which is a real folder.
    const std::string path = *c.relative ? tree.Path(c.relative) : std::string();
    SCOPED_TRACE(path);
    EXPECT_EQ(IsFolder(path), c.folder);
    EXPECT_EQ(IsExistingFile(path), c.existing_file);
    EXPECT_EQ(FileExists(path), c.exists);
    EXPECT_EQ(FileNameIsBad(path), c.name_is_bad);
  }
}

}  // namespace
}  // namespace brindlemoor
