/*
 * Runs CollapseBackslashes over one table per separator: each case gives the input, the separator
 * and the expected text. A last test shows that '/' is used when no separator is passed.
 */
#include "filelist/path_cleanup.h"

#include <gtest/gtest.h>

#include <ostream>

namespace brindlemoor {
namespace {

struct CleanupCase {
  const char* path;
  char separator;
  const char* expected;
};

// Lets test listings show the path rather than the bytes of the struct.
void PrintTo(const CleanupCase& c, std::ostream* out) { *out << '"' << c.path << '"'; }

class CollapseBackslashesTest : public ::testing::TestWithParam<CleanupCase> {};

TEST_P(CollapseBackslashesTest, CollapsesDoubledSeparators) {
  const CleanupCase& c = GetParam();
  EXPECT_EQ(CollapseBackslashes(c.path, c.separator), c.expected) << "path: " << c.path;
}

// Traces: in "C:\a\\\b" the first two backslashes pair up and the third is kept, giving two. With
// four, pairs 1-2 and 3-4 each leave one, which also gives two. "\dir\\x" has a leading run of
// one, which is raised to the two-separator prefix. "a/b//c" is left alone because '/' is not the
// separator here.
INSTANTIATE_TEST_SUITE_P(
    WindowsForm, CollapseBackslashesTest,
    ::testing::Values(CleanupCase{R"(C:\dir\\x.json)", '\\', R"(C:\dir\x.json)"},
                      CleanupCase{R"(C:\a\\\b)", '\\', R"(C:\a\\b)"},
                      CleanupCase{R"(C:\a\\\\b)", '\\', R"(C:\a\\b)"},
                      CleanupCase{R"(\\server\share\\x.json)", '\\', R"(\\server\share\x.json)"},
                      CleanupCase{R"(\\\\server\x)", '\\', R"(\\server\x)"},
                      CleanupCase{R"(\dir\\x)", '\\', R"(\\dir\x)"},
                      CleanupCase{R"(\)", '\\', R"(\\)"},
                      CleanupCase{R"(\\\)", '\\', R"(\\)"},
                      CleanupCase{"", '\\', ""},
                      CleanupCase{"a/b//c", '\\', "a/b//c"}));

// "////srv/x": find_first_not_of returns 4, the tail is "srv/x" and one "/" goes in front. For
// "///" there is no tail, so only "/" is left. The last row's backslashes are untouched under '/'.
INSTANTIATE_TEST_SUITE_P(
    LinuxForm, CollapseBackslashesTest,
    ::testing::Values(CleanupCase{"/home/u/dir//x.json", '/', "/home/u/dir/x.json"},
                      CleanupCase{"/a///b", '/', "/a//b"},
                      CleanupCase{"/a////b", '/', "/a//b"},
                      CleanupCase{"//x.json", '/', "/x.json"},
                      CleanupCase{"////srv/x", '/', "/srv/x"},
                      CleanupCase{"/", '/', "/"},
                      CleanupCase{"///", '/', "/"},
                      CleanupCase{"rel//x.json", '/', "rel/x.json"},
                      CleanupCase{"", '/', ""},
                      CleanupCase{R"(C:\\x)", '/', R"(C:\\x)"}));

TEST(CollapseBackslashes, SlashIsTheDefaultSeparator) {
  EXPECT_EQ(CollapseBackslashes("//tmp//a.json"), "/tmp/a.json");
}

}  // namespace
}  // namespace brindlemoor
