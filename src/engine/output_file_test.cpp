/*
 * Exercises `OutputFile` and `WriteOutputText` against files in a temporary folder. The cases
 * cover replace and append modes, the mark, errors, UTF-8 to UTF-16LE conversion, a round trip
 * through `SourceReader`, write-through visibility and buffered blocks. They also cover a piece
 * larger than a block, a failing writer thread and stream output. Each test checks the exact bytes
 * that reach the file or stream.
 */
#include "engine/output_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/source_reader.h"
#include "platform/testing/temp_folder.h"

namespace brindlemoor {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

class OutputFileTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  static void Put(const std::string& path, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // code under test opens the file.
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string Get(const std::string& path) { return testing::ReadFileBytes(path); }

  testing::TempFolder temp_;
  fs::path dir_{temp_.path()};
};

const std::string kMark = "\xFF\xFE";

// Right only for ASCII input: each char becomes its byte followed by a zero high byte.
std::string U16(const std::string& ascii) {
  std::string out;
  for (char c : ascii) {
    out.push_back(c);
    out.push_back('\0');
  }
  return out;
}

TEST_F(OutputFileTest, ModesReplaceOrAppend) {
  struct Case {
    int mode;
    bool existing;
    bool unicode;
    std::string expected;
  };
  // Modes 1, 0 and -5 replace the old content, while 2 and 3 append. Appending to a missing file
  // creates it, and a Unicode append to a non-empty file adds no mark.
  const Case cases[] = {
      {1, true, false, "x\r\n"},
      {0, true, false, "x\r\n"},
      {-5, true, false, "x\r\n"},
      {2, true, false, "old\r\nx\r\n"},
      {3, true, false, "old\r\nx\r\n"},
      {2, false, false, "x\r\n"},
      {1, true, true, kMark + U16("x\r\n")},
      {2, false, true, kMark + U16("x\r\n")},
      {2, true, true, "old\r\n" + U16("x\r\n")},  // no mark inside a file
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // A fresh file per case keeps one case's content out of the next.
    const std::string path = Path("out" + std::to_string(n++) + ".yml");
    if (c.existing) Put(path, "old\r\n");
    std::string err;
    ASSERT_TRUE(WriteOutputText("x\r\n", path, c.mode, c.unicode, &err)) << err;
    EXPECT_EQ(Get(path), c.expected);
  }
}

TEST_F(OutputFileTest, PiecesMakeTheResult) {
  const std::string path = Path("r.yml");
  std::string err;
  for (bool unicode : {false, true}) {
    // Mode 1 replaces, so the Unicode pass overwrites the ANSI result of the first pass and gets
    // exactly one mark.
    ASSERT_TRUE(WriteOutputText("---\r\n", path, 1, unicode, &err));
    ASSERT_TRUE(WriteOutputText("a\r\n", path, 2, unicode, &err));
    ASSERT_TRUE(WriteOutputText("b\r\n", path, 2, unicode, &err));
    EXPECT_EQ(Get(path), unicode ? kMark + U16("---\r\na\r\nb\r\n") : "---\r\na\r\nb\r\n");
  }
  // Even empty text yields the mark alone in the Unicode format, while ANSI leaves an empty file.
  ASSERT_TRUE(WriteOutputText("", path, 1, true, &err));
  EXPECT_EQ(Get(path), kMark);
  ASSERT_TRUE(WriteOutputText("", path, 1, false, &err));
  EXPECT_EQ(Get(path), "");
}

TEST_F(OutputFileTest, FailuresNameTheFileAndReason) {
  // A regular file used as a folder makes `open` fail with "Not a directory".
  Put(Path("file.txt"), "x");
  const struct {
    std::string path;
    std::string reason;
  } cases[] = {
      {Path("no/such/r.yml"), "No such file or directory"},
      {Path("file.txt/r.yml"), "Not a directory"},
  };
  for (const auto& c : cases) {
    std::string err;
    EXPECT_FALSE(WriteOutputText("---\r\n", c.path, 1, false, &err));
    EXPECT_EQ(err, c.path + ": " + c.reason);
    OutputFile file;
    // Opening directly, Unicode and write-through, fails at `open` with the same message as the
    // one-shot call.
    EXPECT_FALSE(file.Open(c.path, OutputFile::Mode::kReplace, true, true, &err));
    EXPECT_EQ(err, c.path + ": " + c.reason);
  }
}

TEST_F(OutputFileTest, Utf16FromUtf8KeepsEveryUnit) {
  struct Case {
    std::string utf8;
    std::string utf16;
  };
  // Covers one-, two-, three- and four-byte forms: U+20AC becomes AC 20 and U+1F600 becomes a
  // surrogate pair.
  const Case cases[] = {
      {"a", "a\0"s},
      {"\u00E9", "\xE9\x00"s},
      {"\u20AC", "\xAC\x20"s},
      {"\U0001F600", "\x3D\xD8\x00\xDE"s},
      {"\xED\xA0\x80", "\x00\xD8"s},  // lone surrogate
      {"\xFF", "\xFF\xDC"},                          // not UTF-8: kept as U+DCFF
      {"\xC0\xAF", "\xC0\xDC\xAF\xDC"},              // overlong form: bytes kept
  };
  for (const Case& c : cases) {
    std::string out;
    AppendUtf16Le(c.utf8, &out);
    EXPECT_EQ(out, c.utf16);
  }
}

// UTF-16 text read and written again comes back unit for unit, lone
// surrogates included.
TEST_F(OutputFileTest, Utf16RoundTripIsExact) {
  // The explicit length of 12 keeps the embedded zero bytes that a plain literal would cut off.
  const std::string body("a\0\x00\xD8" "b\0\x3D\xD8\x00\xDE\x01\xDC", 12);
  const std::string source = Path("s.json");
  Put(source, kMark + body);
  SourceReader reader;
  std::vector<std::string> lines;
  std::string err;
  ASSERT_TRUE(reader.ReadSourceLines(source, &lines, &err));
  ASSERT_EQ(lines.size(), 1u);
  const std::string result = Path("s.yml");
  // The reader's view of the source picks the Unicode format, so the mark and every unit must come
  // back unchanged.
  ASSERT_TRUE(WriteOutputText(lines[0], result, 1, reader.SourceIsUnicode(), &err));
  EXPECT_EQ(Get(result), kMark + body);
}

TEST_F(OutputFileTest, WriteThroughShowsEachPieceAtOnce) {
  const std::string path = Path("w.yml");
  Put(path, "earlier result");
  OutputFile file;
  std::string err;
  ASSERT_TRUE(file.Open(path, OutputFile::Mode::kReplace, false, true, &err));
  // `kReplace` truncates at `open`, so the earlier result is gone before any write.
  EXPECT_EQ(Get(path), "");
  ASSERT_TRUE(file.WriteLine("---", &err));
  // With write-through each line is in the file as soon as `WriteLine` returns.
  EXPECT_EQ(Get(path), "---\r\n");
  ASSERT_TRUE(file.WriteLine("a: 1", &err));
  EXPECT_EQ(Get(path), "---\r\na: 1\r\n");
  EXPECT_TRUE(file.Close(&err));
}

// Buffered output of several blocks, written by the file's writer thread
// while later pieces are gathered, both through Write and through pieces
// built in place: the file holds every piece in order; a second file on the
// same object starts clean.
TEST_F(OutputFileTest, BufferedBlocksArriveInOrder) {
  for (const bool in_place : {false, true}) {
    const std::string path = Path(in_place ? "in_place.yml" : "written.yml");
    OutputFile file;
    std::string err;
    ASSERT_TRUE(file.Open(path, OutputFile::Mode::kReplace, false, false, &err));
    std::string expected;
    // About a megabyte in 13- to 17-byte pieces, several 256 KiB blocks, so the writer thread runs
    // while later pieces gather.
    for (int i = 0; i < 60000; ++i) {
      const std::string piece = "key" + std::to_string(i) + ": value\r\n";
      expected += piece;
      if (in_place) {
        // ANSI output, so the buffer is there to append to directly.
        TextBuffer* buffer = file.PlainBuffer();
        ASSERT_NE(buffer, nullptr);
        buffer->Append(piece);
        ASSERT_TRUE(file.Commit(&err)) << err;
      } else {
        ASSERT_TRUE(file.Write(piece, &err)) << err;
      }
    }
    ASSERT_TRUE(file.Close(&err)) << err;
    EXPECT_EQ(Get(path), expected);

    // After `Close` stopped the thread, the same object opens again and must write only the new
    // line.
    ASSERT_TRUE(file.Open(path, OutputFile::Mode::kReplace, false, false, &err));
    ASSERT_TRUE(file.WriteLine("---", &err));
    ASSERT_TRUE(file.Close(&err));
    EXPECT_EQ(Get(path), "---\r\n");
  }
}

// One piece far larger than a block (a long value on a single line) reaches
// the file whole, written through or buffered, given whole or built in place.
TEST_F(OutputFileTest, APieceLargerThanABlockArrivesWhole) {
  // Over 1 MiB in one piece, four times the block size, so no split into blocks may reorder or
  // drop bytes.
  const std::string piece = "k: " + std::string(1 << 20, 'v') + "\r\n";
  for (const bool write_through : {true, false}) {
    for (const bool in_place : {false, true}) {
      SCOPED_TRACE(std::to_string(write_through) + std::to_string(in_place));
      // The same path in every round; `kReplace` clears what the last round left.
      const std::string path = Path("big.yml");
      OutputFile file;
      std::string err;
      ASSERT_TRUE(file.Open(path, OutputFile::Mode::kReplace, false, write_through, &err));
      ASSERT_TRUE(file.WriteLine("---", &err));
      if (in_place) {
        file.PlainBuffer()->Append(piece);
        ASSERT_TRUE(file.Commit(&err)) << err;
      } else {
        ASSERT_TRUE(file.Write(piece, &err)) << err;
      }
      ASSERT_TRUE(file.Close(&err)) << err;
      EXPECT_EQ(Get(path), "---\r\n" + piece);
    }
  }
}

// A block that fails in the writer thread (a full disk) is reported once,
// naming the file and the reason, by the next write or by Close; Unicode
// output has no buffer to build in.
TEST_F(OutputFileTest, FailedBlockIsReported) {
  const std::string path = Path("full.yml");
  // Every write to the full device fails with "No space left on device", so a buffered block fails
  // in the writer thread.
  fs::create_symlink("/dev/full", path);
  OutputFile file;
  std::string err;
  ASSERT_TRUE(file.Open(path, OutputFile::Mode::kReplace, false, false, &err));
  const std::string piece(1000, 'x');
  bool failed = false;
  // The failure shows only when a later block is handed over and the thread's error is collected,
  // or else at `Close`; the loop stops at the first false.
  for (int i = 0; i < 2000 && !failed; ++i) failed = !file.Write(piece, &err);
  if (!failed) failed = !file.Close(&err);
  EXPECT_TRUE(failed);
  EXPECT_EQ(err, path + ": No space left on device");
  // Closing again does nothing once the file is closed.
  file.Close(nullptr);

  ASSERT_TRUE(file.Open(Path("u.yml"), OutputFile::Mode::kReplace, true, false, &err));
  // Unicode output converts each piece on the way, so it offers no buffer to build in.
  EXPECT_EQ(file.PlainBuffer(), nullptr);
  EXPECT_TRUE(file.Close(&err));
}

TEST_F(OutputFileTest, StreamGetsTheSameBytes) {
  std::ostringstream out;
  OutputFile file;
  std::string err;
  // A stream cannot be checked for emptiness, so Unicode output to it always starts with the mark.
  ASSERT_TRUE(file.OpenStream(out, "standard output", true, &err));
  ASSERT_TRUE(file.WriteLine("---", &err));
  ASSERT_TRUE(file.Close(&err));
  EXPECT_EQ(out.str(), kMark + U16("---\r\n"));
}

}  // namespace
}  // namespace brindlemoor
