#include "engine/read_ahead.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/testing/temp_folder.h"

namespace brindlemoor {
namespace {

// The bytes come out as the file holds them, whatever the sizes asked for,
// then the end, and the end again.
TEST(ReadAhead, GivesTheFileInOrderThenTheEnd) {
  testing::TempFolder temp;
  std::string bytes;
  for (int i = 0; bytes.size() < 3 * 256 * 1024 + 12345; ++i) bytes += std::to_string(i) + ",";
  const std::string path = temp.MakeFile("data", bytes);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  {
    ReadAhead reader(fd);
    std::string got;
    char buffer[100000];
    int error = 0;
    for (std::size_t size = 1;; size = size * 7 % 99991 + 1) {
      const long n = reader.Read(buffer, size, &error);
      ASSERT_GE(n, 0);
      if (n == 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    EXPECT_TRUE(got == bytes) << got.size() << " of " << bytes.size();
    EXPECT_EQ(reader.Read(buffer, 10, &error), 0);
  }
  ::close(fd);
}

TEST(ReadAhead, ReportsTheSystemsError) {
  testing::TempFolder temp;
  const int fd = ::open(temp.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  {
    ReadAhead reader(fd);
    char buffer[16];
    int error = 0;
    EXPECT_EQ(reader.Read(buffer, sizeof buffer, &error), -1);
    EXPECT_EQ(error, EISDIR);
  }
  ::close(fd);
}

// Stopping before the end leaves no thread behind and reads no further.
TEST(ReadAhead, StopsEarly) {
  testing::TempFolder temp;
  const std::string path = temp.MakeFile("data", std::string(4u << 20, 'x'));
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  {
    ReadAhead reader(fd);
    char buffer[10];
    int error = 0;
    EXPECT_EQ(reader.Read(buffer, sizeof buffer, &error), 10);
  }
  ::close(fd);
}

}  // namespace
}  // namespace brindlemoor
