#pragma once
// A result file that appears only complete. The text goes to a temporary file
// in the result's own folder, which is renamed over the result when the
// conversion succeeded; an earlier result stays untouched until then, and a
// refused source, a failed write or a killed process leaves no half result.
//
// - The temporary file has no name while it is written (O_TMPFILE); it gets
//   one (".NAME.brindlemoor-XXXXXX", hidden, beside the result) only for the
//   moment between linking and renaming. File systems without O_TMPFILE get
//   that named file from the start, removed again on any failure.
// - A result path that is a symbolic link is followed: the file the link
//   leads to is replaced and the link stays, as writing through the link did.
// - A result that exists and is not a regular file (a device such as
//   /dev/null, a pipe), and standard output, get the whole text only once it
//   is complete: it is gathered in an unnamed temporary file first. So does
//   an existing result in a folder that takes no new file (the result
//   itself being writable): it is overwritten in place at the end.
// - A result that exists keeps its permission bits; one the user may not
//   write is refused ("Permission denied"), as opening it would have been.
// - No fsync: a result can always be made again from its source, and a batch
//   of many files would wait for the disk at every one of them. The rename
//   keeps other programs from ever seeing a half result.

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

namespace brindlemoor::exact {

class StagedResult {
 public:
  StagedResult() = default;
  ~StagedResult();  // abandons an uncommitted result
  StagedResult(const StagedResult&) = delete;
  StagedResult& operator=(const StagedResult&) = delete;

  // Prepares the result at `path`. False with `err` (the reason alone).
  bool Open(const std::string& path, std::string* err);
  // Prepares a result for an output stream (standard output).
  bool OpenForStream(std::ostream& out, std::string* err);

  bool Write(std::string_view bytes, std::string* err);
  // Forgets everything written so far.
  bool Restart(std::string* err);
  // Puts the complete result in place.
  bool Commit(std::string* err);
  // Drops the result; an earlier result stays as it was.
  void Abandon();

 private:
  enum class Target { kNone, kReplaceFile, kCopyToPath, kCopyToStream };

  bool CopyTo(int out_fd, std::string* err);
  bool LinkAndRename(std::string* err);

  Target target_ = Target::kNone;
  int fd_ = -1;
  std::string final_path_;   // the file that is replaced or written
  std::string named_temp_;   // the temporary file's name while it has one
  bool keep_mode_ = false;   // copy the earlier result's permission bits
  unsigned mode_ = 0;
  std::ostream* stream_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace brindlemoor::exact
