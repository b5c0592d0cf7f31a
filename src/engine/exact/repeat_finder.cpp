#include "engine/exact/repeat_finder.h"

#include <algorithm>
#include <functional>

namespace brindlemoor::exact {
namespace {

// Objects with more members than this find repeated keys through a hash
// table instead of comparing with every earlier key.
constexpr std::size_t kPairwiseKeyLimit = 16;

}  // namespace

void RepeatFinder::StartObject() { open_.push_back(OpenObject{keys_.size(), object_count_++, false, nullptr}); }

void RepeatFinder::EndObject() {
  const OpenObject& o = open_.back();
  if (o.first_key < keys_.size()) key_text_.resize(keys_[o.first_key].offset);
  keys_.resize(o.first_key);
  open_.pop_back();
}

bool RepeatFinder::Key(std::string_view key) {
  OpenObject& o = open_.back();
  const std::size_t count = keys_.size() - o.first_key;
  bool repeat = false;
  std::size_t hash = 0;
  if (o.index == nullptr && count <= kPairwiseKeyLimit) {
    for (std::size_t i = o.first_key; i < keys_.size() && !repeat; ++i) {
      repeat = keys_[i].length == key.size() && KeyText(keys_[i]) == key;
    }
  } else {
    const std::hash<std::string_view> hasher;
    if (o.index == nullptr) {
      o.index = std::make_shared<std::unordered_multimap<std::size_t, std::size_t>>();
      for (std::size_t i = o.first_key; i < keys_.size(); ++i) {
        o.index->emplace(hasher(KeyText(keys_[i])), i);
      }
    }
    hash = hasher(key);
    const auto range = o.index->equal_range(hash);
    for (auto it = range.first; it != range.second && !repeat; ++it) {
      repeat = KeyText(keys_[it->second]) == key;
    }
  }
  if (repeat) {
    if (!o.repeats) repeating_.push_back(o.number);
    o.repeats = true;
    return true;
  }
  keys_.push_back(KeyRef{key_text_.size(), key.size()});
  key_text_.append(key);
  if (o.index != nullptr) o.index->emplace(hash, keys_.size() - 1);
  return false;
}

ObjectNumbers RepeatFinder::TakeRepeatingObjects() {
  // An object is found when its first repeated key is: an enclosing object
  // can come after objects within it.
  std::sort(repeating_.begin(), repeating_.end());
  return std::move(repeating_);
}

}  // namespace brindlemoor::exact
