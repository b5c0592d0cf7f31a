#pragma once
// Temporary files that leave nothing behind: unnamed where the file system
// allows (O_TMPFILE), so that not even a killed process leaves one.

#include <cstddef>
#include <string>

namespace brindlemoor::exact {

// $TMPDIR when set, else /tmp.
std::string TemporaryFolder();

// Opens a new empty file in `folder` for reading and writing that has no
// name: O_TMPFILE, or where the file system lacks it a named file that is
// removed at once. False with `err` (the reason) on failure.
bool OpenAnonymousFile(const std::string& folder, int* fd, std::string* err);

// Writes all of `data` at `offset` (pwrite), or at the file position when
// `offset` is npos.
bool WriteAllAt(int fd, const char* data, std::size_t size, std::size_t offset, std::string* err);
inline constexpr std::size_t kAtFilePosition = static_cast<std::size_t>(-1);

}  // namespace brindlemoor::exact
