#pragma once
// File attribute values as the scan and the add commands test them, computed
// from what Linux knows about a path.

#include <string>
#include <string_view>

namespace brindlemoor {

inline constexpr int kAttributeReadOnly = 1;       // the owner cannot write it
inline constexpr int kAttributeHidden = 2;         // the name starts with "."
inline constexpr int kAttributeSystem = 4;         // never set on Linux
inline constexpr int kAttributeDirectory = 16;     // a folder
inline constexpr int kAttributeArchive = 32;       // a regular file
inline constexpr int kAttributeReparsePoint = 1024;  // a symbolic link

// What the attribute value is built from.
struct AttributeFacts {
  bool hidden = false;
  bool read_only = false;
  bool directory = false;
  bool regular_file = false;
  bool symbolic_link = false;
};

// The sum of the values above that `facts` calls for.
int ComposeAttributes(const AttributeFacts& facts);

// True for a name that counts as hidden: it starts with "." and is neither
// "." nor "..".
bool IsHiddenName(std::string_view name);

// The attribute value of `path`. A symbolic link carries the reparse-point
// value plus what its target is (nothing more when the target is missing);
// trailing separators are ignored, so "dir/" describes "dir" itself even when
// it is a link. Returns -1 and fills `err` (when given) with a sentence naming
// the path and the system's reason when the path cannot be examined.
int FileAttributes(const std::string& path, std::string* err);

// As FileAttributes, with the system's error number (errno) in
// `error_number` instead of a sentence on failure.
int FileAttributeValue(const std::string& path, int* error_number);

}  // namespace brindlemoor
