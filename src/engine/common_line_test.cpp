#include "engine/common_line.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/plain_scalar.h"

namespace brindlemoor {

namespace {

// The remembered verdicts are those of CanWritePlain, for keys that differ
// in one byte anywhere, in their length only, or not at all, asked in an
// order that both finds them remembered and makes them take each other's
// place.
TEST(PlainKeys, RememberExactlyWhatCanWritePlainSays) {
  static const char kBytes[] = {'a', 'b', ' ', ':', '#', '-', '1', '\x01', '\xC2', '\x85', 'y'};
  std::mt19937 random(9);
  std::vector<std::string> keys;
  for (int i = 0; i < 400; ++i) {
    std::string key(random() % 24, 'a');
    for (char& c : key) {
      if (random() % 3 == 0) c = kBytes[random() % sizeof kBytes];
    }
    keys.push_back(key);
    // A look-alike: one byte changed, or one more byte.
    std::string other = key;
    if (!other.empty() && random() % 2 == 0) {
      other[random() % other.size()] = kBytes[random() % sizeof kBytes];
    } else {
      other += kBytes[random() % sizeof kBytes];
    }
    keys.push_back(other);
  }
  for (const char* word : {"yes", "no", "on", "Off", "null", "---", "a:", "a: b", "- x", "id"}) {
    keys.emplace_back(word);
  }
  // Every byte of a key counts: a control character anywhere turns a bare
  // key into a quoted one, asked right after the bare key it differs from.
  for (std::size_t size = 1; size <= 20; ++size) {
    for (std::size_t at = 0; at < size; ++at) {
      keys.emplace_back(size, 'k');
      keys.push_back(std::string(size, 'k'));
      keys.back()[at] = '\x01';
    }
  }
  PlainKeys cache;
  for (int round = 0; round < 3; ++round) {
    for (const std::string& key : keys) {
      EXPECT_EQ(cache.CanWritePlain(key), CanWritePlain(key, ScalarPlace::kBlockKey, false))
          << "\"" << key << "\"";
    }
  }
}

}  // namespace
}  // namespace brindlemoor
