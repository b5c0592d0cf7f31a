#pragma once
// Reading a whole file at once, for the places that need a file's bytes as
// one piece (the style sheet).

#include <string>

namespace brindlemoor {

// Replaces `bytes` with the content of the file at `path`. On failure `err`
// reads "<path>: <the system's reason>".
bool ReadWholeFile(const std::string& path, std::string* bytes, std::string* err);

}  // namespace brindlemoor
