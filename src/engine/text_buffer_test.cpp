#include "engine/text_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace brindlemoor {
namespace {

TEST(TextBuffer, GrowsAndKeepsWhatItHolds) {
  TextBuffer buffer;
  EXPECT_TRUE(buffer.empty());
  std::string expected;
  // Pieces of every size up to well past a few doublings of the capacity.
  for (std::size_t size = 0; size < 3000; size += 7) {
    const std::string piece(size, static_cast<char>('a' + size % 26));
    if (size % 2 == 0) {
      buffer.Append(piece);
    } else if (size > 0) {
      std::memcpy(buffer.Grow(size), piece.data(), size);
    }
    expected += piece;
  }
  EXPECT_EQ(buffer.view(), expected);
  EXPECT_EQ(buffer.size(), expected.size());

  buffer.Clear();
  EXPECT_TRUE(buffer.empty());
  buffer.Append("again");
  EXPECT_EQ(buffer.view(), "again");

  buffer.Release();
  EXPECT_TRUE(buffer.empty());
  buffer.Append(std::string(100000, 'z'));  // a single piece larger than any step
  EXPECT_EQ(buffer.view(), std::string(100000, 'z'));
}

}  // namespace
}  // namespace brindlemoor
