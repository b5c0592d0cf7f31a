#pragma once
// The bytes of a source for the exact conversion, readable again from the
// start: the conversion starts over when a source turns out not to be UTF-8,
// holds an object with a repeated key, or needs the position of a fault.
//
// A regular file is simply read again. Anything that cannot seek (standard
// input, a pipe) is copied into an unnamed temporary file while it is read
// the first time, and read again from there.

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

namespace brindlemoor::exact {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to `size` bytes into `data`; `*got` is 0 at the end. False with
  // `err` (the reason alone, e.g. "Input/output error") on failure.
  virtual bool Read(char* data, std::size_t size, std::size_t* got, std::string* err) = 0;
  // Goes back to the first byte.
  virtual bool Rewind(std::string* err) = 0;
};

// A source held in memory (tests, tools).
class StringByteSource : public ByteSource {
 public:
  explicit StringByteSource(std::string_view bytes) : bytes_(bytes) {}
  bool Read(char* data, std::size_t size, std::size_t* got, std::string* err) override;
  bool Rewind(std::string*) override {
    at_ = 0;
    return true;
  }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

// Copies what a one-way source gives into an unnamed temporary file, so that
// a rewound reader gets the same bytes again.
class Spool {
 public:
  Spool() = default;
  ~Spool();
  Spool(const Spool&) = delete;
  Spool& operator=(const Spool&) = delete;

  // Keeps `data` for a later replay (creating the file on first use).
  bool Keep(const char* data, std::size_t size, std::string* err);
  // Replays the kept bytes from `*at`; `*got` is 0 once they are used up.
  bool Replay(std::size_t* at, char* data, std::size_t size, std::size_t* got, std::string* err);
  // Reads `size` kept bytes from `at`. Another thread may read what was
  // kept before, while this one keeps more.
  bool ReadAt(std::size_t at, char* data, std::size_t size, std::string* err) const;
  std::size_t size() const { return size_; }

 private:
  int fd_ = -1;
  std::size_t size_ = 0;
};

// A file given by its path. Opening is separate so that a missing or
// unreadable source is known before anything is written.
class FileByteSource : public ByteSource {
 public:
  FileByteSource() = default;
  ~FileByteSource() override;
  FileByteSource(const FileByteSource&) = delete;
  FileByteSource& operator=(const FileByteSource&) = delete;

  // False with `err` ("<reason>") when the path cannot be opened for reading
  // or names a folder.
  bool Open(const std::string& path, std::string* err);
  bool Read(char* data, std::size_t size, std::size_t* got, std::string* err) override;
  bool Rewind(std::string* err) override;

 private:
  int fd_ = -1;
  bool seekable_ = false;
  Spool spool_;
  std::size_t replay_at_ = 0;  // while replaying the spool
  bool replaying_ = false;
};

// An input stream such as standard input, copied into a spool as it is read.
class StreamByteSource : public ByteSource {
 public:
  explicit StreamByteSource(std::istream& in) : in_(in) {}
  bool Read(char* data, std::size_t size, std::size_t* got, std::string* err) override;
  bool Rewind(std::string* err) override;

 private:
  std::istream& in_;
  Spool spool_;
  std::size_t replay_at_ = 0;
  bool replaying_ = false;
};

}  // namespace brindlemoor::exact
