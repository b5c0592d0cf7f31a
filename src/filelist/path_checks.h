#pragma once
// Yes/no questions about paths and names. None of them throws or reports:
// every failure is the answer false (true for FileNameIsBad).

#include <string>
#include <string_view>

namespace brindlemoor {

// True exactly when `path` names an existing folder (a link to one counts).
bool IsFolder(const std::string& path);

// True when `path` names an existing entry that is not a folder and can be
// opened for querying: the path resolves (links followed) with the search
// permissions it needs. No read permission on the file itself is needed.
bool IsExistingFile(const std::string& path);

// True when the modification time of `path` can be read (files and folders).
bool FileExists(const std::string& path);

// True when `name` holds a character the folder scan refuses: a control
// character (below 32, 127, or U+0080 to U+009F as a character of the UTF-8
// name), "?", or bytes that are not valid UTF-8 (such a name cannot be shown).
// False for "".
bool HasBadCharacters(std::string_view name);

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view text);

// True when the attributes of `path` cannot be read (missing path, no access).
bool FileNameIsBad(const std::string& path);

}  // namespace brindlemoor
