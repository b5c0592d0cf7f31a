#pragma once
// Reading a whole file at once, for the places that need a file's bytes as
// one piece (exact conversion, the style sheet).

#include <istream>
#include <string>

namespace brindlemoor {

// Replaces `bytes` with the content of the file at `path`. On failure `err`
// reads "<path>: <the system's reason>".
bool ReadWholeFile(const std::string& path, std::string* bytes, std::string* err);

// The same for an open stream; `name` stands for it in the message.
bool ReadWholeStream(std::istream& in, const std::string& name, std::string* bytes,
                     std::string* err);

}  // namespace brindlemoor
