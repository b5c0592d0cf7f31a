#pragma once
// Finds the objects that repeat a key, from the events of a document in
// text order. It keeps the member names of the objects that are open: small
// objects compare each new name with the earlier ones, larger ones keep a
// hash table. Of the objects that closed it keeps only the numbers of those
// that repeat a key.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace brindlemoor::exact {

// Numbers of objects among all objects in text order. A deque, as millions
// may be kept: it grows without copying what it holds.
using ObjectNumbers = std::deque<std::uint64_t>;

class RepeatFinder {
 public:
  void StartObject();
  void EndObject();
  // Returns true when the key repeats one of its object.
  bool Key(std::string_view key);

  bool found_repeats() const { return !repeating_.empty(); }
  // The objects that repeat a key, by their number among all objects in
  // text order, ascending.
  ObjectNumbers TakeRepeatingObjects();

 private:
  struct KeyRef {
    std::size_t offset;  // in key_text_
    std::size_t length;
  };
  struct OpenObject {
    std::size_t first_key;  // its first entry in keys_
    std::uint64_t number;
    bool repeats;  // already counted in repeating_
    std::shared_ptr<std::unordered_multimap<std::size_t, std::size_t>> index;  // hash -> keys_
  };

  std::string_view KeyText(const KeyRef& k) const {
    return std::string_view(key_text_).substr(k.offset, k.length);
  }

  std::uint64_t object_count_ = 0;
  std::vector<OpenObject> open_;
  std::vector<KeyRef> keys_;
  std::string key_text_;
  ObjectNumbers repeating_;  // in the order found
};

}  // namespace brindlemoor::exact
