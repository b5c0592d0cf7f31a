#include "engine/byte_search.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace brindlemoor {
namespace {

// Texts of every length up to 100 with the sought bytes at every place and
// in every mix: each search is compared with the plain byte-by-byte answer,
// for every start and end, so block and word steps and their tails are all
// crossed. Each text is a heap block of its exact size, so that a read past
// its end shows under the address sanitizer.
std::string MakeText(std::size_t size, std::mt19937& random) {
  static constexpr char kBytes[] = {'a', ' ', '\t', '\n', '\r', '"', '\\', '\x80', '\0', 'z'};
  std::string text(size, 'x');
  for (char& c : text) c = kBytes[random() % sizeof kBytes];
  return text;
}

TEST(ByteSearch, AgreesWithAPlainScan) {
  std::mt19937 random(11);
  for (std::size_t size = 0; size <= 100; ++size) {
    for (int round = 0; round < 4; ++round) {
      // Mostly plain bytes, so long stretches without a match occur too.
      std::string text = MakeText(size, random);
      if (round % 2 == 0) {
        for (char& c : text) {
          if (random() % 4 != 0) c = 'a';
        }
      }
      const std::vector<char> exact(text.begin(), text.end());
      const char* data = exact.data();
      for (std::size_t from = 0; from <= size; ++from) {
        std::size_t terminator = from;
        while (terminator < size && data[terminator] != '\n' && data[terminator] != '\r') ++terminator;
        ASSERT_EQ((FindEitherByte<'\n', '\r'>(data, from, size)), terminator) << size << " " << from;

        std::size_t blank_end = from;
        while (blank_end < size && (data[blank_end] == ' ' || data[blank_end] == '\t')) ++blank_end;
        ASSERT_EQ(SkipBlanks(data, from, size), blank_end) << size << " " << from;

        bool holds = false;  // whether data[from, to) holds one
        bool control = false;  // whether it holds a byte below 0x20
        for (std::size_t to = from; to <= size; ++to) {
          if (to > from) holds |= data[to - 1] == '"' || data[to - 1] == '\\';
          if (to > from) control |= static_cast<unsigned char>(data[to - 1]) < 0x20;
          ASSERT_EQ((HasEitherByte<'"', '\\'>(data, from, to)), holds) << size << " " << from << " " << to;
          ASSERT_EQ(HasControlByte(data, from, to), control) << size << " " << from << " " << to;
        }
      }
      // A scan that stepped past the end (over an escaped last byte) reads
      // nothing and gets its position back.
      ASSERT_EQ((FindEitherByte<'"', '\\'>(data, size + 1, size)), size + 1);
      ASSERT_EQ(SkipBlanks(data, size + 1, size), size + 1);
    }
  }
}

TEST(ByteSearch, MatchBitsMarkEveryByteOfAWindow) {
  std::mt19937 random(5);
  for (int round = 0; round < 200; ++round) {
    const std::string text = MakeText(64, random);
    std::uint64_t expected = 0;
    for (int i = 0; i < 64; ++i) {
      if (text[i] == '\n' || text[i] == '\r') expected |= std::uint64_t{1} << i;
    }
    ASSERT_EQ((MatchBits64<'\n', '\r'>(text.data())), expected);
  }
}

TEST(ByteSearch, CopyBytesCopiesExactlyTheRange) {
  std::mt19937 random(3);
  for (std::size_t size = 0; size <= 70; ++size) {
    const std::string from = MakeText(size, random);
    std::string to(size + 4, '#');
    CopyBytes(to.data() + 2, from.data(), size);
    EXPECT_EQ(to, "##" + from + "##") << size;
  }
}

}  // namespace
}  // namespace brindlemoor
