#pragma once
// Finds the objects that repeat a key, from the events of a document in
// text order. It keeps the member names of the objects that are open: small
// objects compare each new name with the earlier ones, larger ones keep a
// hash table.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace brindlemoor::exact {

// A key that repeats an earlier key of the same object.
struct Repeat {
  std::size_t key_number;  // among all keys, in text order
  std::string key;
};

class RepeatFinder {
 public:
  void StartObject();
  void EndObject();
  // Returns true when the key repeats one of its object.
  bool Key(std::string_view key);

  const std::vector<Repeat>& repeats() const { return repeats_; }
  // The objects that repeat a key, by their number among all objects in
  // text order.
  const std::unordered_set<std::uint64_t>& repeating_objects() const { return repeating_; }

 private:
  struct KeyRef {
    std::size_t offset;  // in key_text_
    std::size_t length;
  };
  struct OpenObject {
    std::size_t first_key;  // its first entry in keys_
    std::uint64_t number;
    std::shared_ptr<std::unordered_multimap<std::size_t, std::size_t>> index;  // hash -> keys_
  };

  std::string_view KeyText(const KeyRef& k) const {
    return std::string_view(key_text_).substr(k.offset, k.length);
  }

  std::uint64_t object_count_ = 0;
  std::size_t key_count_ = 0;
  std::vector<OpenObject> open_;
  std::vector<KeyRef> keys_;
  std::string key_text_;
  std::vector<Repeat> repeats_;
  std::unordered_set<std::uint64_t> repeating_;
};

}  // namespace brindlemoor::exact
