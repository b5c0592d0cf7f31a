#pragma once
// Writes YAML text to a result file in the format of its source.
//
// ANSI format: the bytes as given (UTF-8 or whatever 8-bit text the source
// held), no mark. Unicode format (for UTF-16 and UTF-32 sources): UTF-16
// little-endian with the mark FF FE once at the start of the file; the text
// given is UTF-8 as the reader decoded it, lone surrogates included. Bytes that
// are not UTF-8 become the lone surrogates U+DC80 to U+DCFF, so nothing is
// dropped.

#include <iosfwd>
#include <string>
#include <string_view>

namespace brindlemoor {

// Writes `text` unchanged to the file at `path` and closes it again. A mode
// of 1 or less creates or replaces the file, a greater mode appends to it
// (creating it when missing). In the Unicode format an empty or new file gets
// the mark first. False with `err` ("<path>: <reason>") on failure.
bool WriteOutputText(std::string_view text, const std::string& path, int mode,
                     bool source_is_unicode, std::string* err);

// Appends the UTF-16LE form of UTF-8 `text` to `out`.
void AppendUtf16Le(std::string_view text, std::string* out);

// A result file held open while one source is converted.
class OutputFile {
 public:
  enum class Mode { kReplace, kAppend };

  OutputFile() = default;
  ~OutputFile();  // closes without reporting; call Close() to learn of errors
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // With `write_through` every Write reaches the file before it returns, so a
  // reader of the file sees each piece at once; otherwise writes are
  // gathered into large blocks.
  bool Open(const std::string& path, Mode mode, bool unicode, bool write_through,
            std::string* err);
  // Writes to a stream instead (standard output), buffered; `name` names it
  // in errors. A Unicode result starts with the mark.
  bool OpenStream(std::ostream& out, const std::string& name, bool unicode, std::string* err);

  bool Write(std::string_view text, std::string* err);
  // `text` followed by CR LF, as one piece.
  bool WriteLine(std::string_view text, std::string* err);
  // Writes what is buffered and closes; `err` may be null when the caller
  // abandons the file anyway.
  bool Close(std::string* err);

  bool IsOpen() const { return fd_ >= 0 || stream_ != nullptr; }

 private:
  void Append(std::string_view text);
  bool Flush(std::string* err);

  std::string name_;
  int fd_ = -1;
  std::ostream* stream_ = nullptr;
  bool unicode_ = false;
  bool write_through_ = false;
  std::string buffer_;
};

}  // namespace brindlemoor
