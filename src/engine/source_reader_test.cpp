#include "engine/source_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/recognised_lines.h"
#include "platform/testing/temp_folder.h"

namespace brindlemoor {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using namespace std::string_literals;

class SourceReaderTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::string& bytes) {
    return temp_.MakeFile(name, bytes);
  }

  testing::TempFolder temp_;
  fs::path dir_{temp_.path()};
  SourceReader reader_;
};

std::string Utf16Le(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  return out;
}

std::string Utf16Be(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) {
    out.push_back(static_cast<char>(c >> 8));
    out.push_back(static_cast<char>(c & 0xFF));
  }
  return out;
}

std::string Utf32(std::u32string_view text, bool little) {
  std::string out;
  for (char32_t c : text) {
    for (int i = 0; i < 4; ++i) {
      const int shift = little ? 8 * i : 8 * (3 - i);
      out.push_back(static_cast<char>((c >> shift) & 0xFF));
    }
  }
  return out;
}

const std::string kUtf8Mark = "\xEF\xBB\xBF";
const std::string kUtf16LeMark = "\xFF\xFE";
const std::string kUtf16BeMark = "\xFE\xFF";
const std::string kUtf32LeMark = std::string("\xFF\xFE\0\0", 4);
const std::string kUtf32BeMark = std::string("\0\0\xFE\xFF", 4);

struct LinesCase {
  const char* name;
  std::string bytes;
  Lines lines;
  bool unicode;
  bool utf8;
};

TEST_F(SourceReaderTest, ReadsLinesInEveryEncoding) {
  const LinesCase cases[] = {
      {"empty", "", {""}, false, false},
      {"ansi_crlf", "a\r\nb\r\n", {"a", "b"}, false, false},
      {"ansi_lf_no_final", "a\nb", {"a", "b"}, false, false},
      {"ansi_lone_cr", "a\rb\r", {"a", "b"}, false, false},
      {"ansi_blank_lines", "a\r\n\r\n\nb", {"a", "", "", "b"}, false, false},
      {"ansi_bytes_pass",
       std::string("\xE9t\xE9\0\xFF\r\nc", 8),
       {std::string("\xE9t\xE9\0\xFF", 5), "c"},
       false,
       false},
      {"two_bytes_ef_bb_are_ansi", "\xEF\xBB", {"\xEF\xBB"}, false, false},
      {"utf8_crlf", kUtf8Mark + "a\r\nb", {"a", "b"}, false, true},
      {"utf8_final_crlf", kUtf8Mark + "a\r\nb\r\n", {"a", "b", ""}, false, true},
      {"utf8_lf", kUtf8Mark + "a\nb", {"a", "b"}, false, true},
      {"utf8_mark_only", kUtf8Mark, {""}, false, true},
      {"utf8_invalid_kept", kUtf8Mark + "\xC3\x28\xFF\r\nx", {"\xC3\x28\xFF", "x"}, false, true},
      {"utf16le_mark_only", kUtf16LeMark, {""}, true, false},
      {"utf16le",
       kUtf16LeMark + Utf16Le(u"a\r\n\u00E9\u20AC\nz"),
       {"a", "\u00E9\u20AC", "z"},
       true,
       false},
      {"utf16be", kUtf16BeMark + Utf16Be(u"k: \u00E9\rz\r\n"), {"k: \u00E9", "z"}, true, false},
      {"utf16le_pair", kUtf16LeMark + Utf16Le(u"\U0001F600"), {"\U0001F600"}, true, false},
      {"utf16le_lone_high_kept",
       kUtf16LeMark + Utf16Le(u"\xD800"
                              u"a"),
       {"\xED\xA0\x80"
        "a"},
       true,
       false},
      {"utf16le_lone_low_at_end",
       kUtf16LeMark + Utf16Le(u"a\xDC01"),
       {"a\xED\xB0\x81"},
       true,
       false},
      {"utf32le_mark_only", kUtf32LeMark, {""}, true, false},
      {"utf32le", kUtf32LeMark + Utf32(U"a\r\n\U0001F600", true), {"a", "\U0001F600"}, true, false},
      {"utf32be", kUtf32BeMark + Utf32(U"\u00E9\nb", false), {"\u00E9", "b"}, true, false},
  };
  for (const LinesCase& c : cases) {
    SCOPED_TRACE(c.name);
    Lines lines;
    std::string err;
    ASSERT_TRUE(reader_.ReadSourceLines(Write(c.name, c.bytes), &lines, &err)) << err;
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(reader_.SourceIsUnicode(), c.unicode);
    EXPECT_EQ(reader_.SourceIsUtf8(), c.utf8);
  }
}

TEST_F(SourceReaderTest, MarkTableOrder) {
  struct Case {
    std::string first;
    SourceEncoding encoding;
    bool unicode;
    bool utf8;
  };
  const Case cases[] = {
      {kUtf32LeMark, SourceEncoding::kUtf32Le, true, false},
      {kUtf32BeMark, SourceEncoding::kUtf32Be, true, false},
      {kUtf8Mark + "x", SourceEncoding::kUtf8, false, true},
      {"\xFF\xFE\x00x"s, SourceEncoding::kUtf16Le, true, false},
      {"\xFE\xFF", SourceEncoding::kUtf16Be, true, false},
      {"\xFF", SourceEncoding::kAnsi, false, false},
      {std::string("\0\0\xFE", 3), SourceEncoding::kAnsi, false, false},
      {"{\r\n", SourceEncoding::kAnsi, false, false},
  };
  for (const Case& c : cases) {
    const UnicodeMark mark = ClassifyUnicodeMark(c.first);
    EXPECT_EQ(mark.encoding, c.encoding);
    EXPECT_EQ(mark.source_is_unicode, c.unicode);
    EXPECT_EQ(mark.source_is_utf8, c.utf8);
  }
}

TEST_F(SourceReaderTest, FlagsDescribeTheSourceReadLast) {
  std::string err;
  ASSERT_TRUE(reader_.DetectUnicodeMark(Write("u16", kUtf16LeMark + Utf16Le(u"a")), &err));
  EXPECT_TRUE(reader_.SourceIsUnicode());
  ASSERT_FALSE(reader_.DetectUnicodeMark((dir_ / "missing").string(), &err));
  EXPECT_TRUE(reader_.SourceIsUnicode());  // a failed test leaves the last result
  ASSERT_TRUE(reader_.DetectUnicodeMark(Write("u8", kUtf8Mark), &err));
  EXPECT_FALSE(reader_.SourceIsUnicode());
  EXPECT_TRUE(reader_.SourceIsUtf8());
}

TEST_F(SourceReaderTest, ErrorsNameTheFileAndTheReason) {
  struct Case {
    const char* name;
    std::string bytes;  // empty: not created
    std::string reason;
  };
  fs::create_directory(dir_ / "folder.json");
  const Case cases[] = {
      {"missing.json", "", "No such file or directory"},
      {"folder.json", "", "Is a directory"},
      {"odd16", kUtf16LeMark + "a\0b"s, "incomplete UTF-16 character at byte offset 4"},
      {"short16", "\xFE\xFF\x00"s, "incomplete UTF-16 character at byte offset 2"},
      {"odd32", kUtf32BeMark + Utf32(U"a", false) + "\0\0"s,
       "incomplete UTF-32 character at byte offset 8"},
      {"big32", kUtf32LeMark + Utf32(U"a", true) + std::string("\0\0\x11\0", 4),
       "invalid UTF-32 value 0x00110000 at byte offset 8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = c.bytes.empty() ? (dir_ / c.name).string() : Write(c.name, c.bytes);
    Lines lines;
    std::string err;
    EXPECT_FALSE(reader_.ReadSourceLines(path, &lines, &err));
    EXPECT_EQ(err, path + ": " + c.reason);
  }
}

// Terminators and characters split across the reader's buffer refills.
TEST_F(SourceReaderTest, BufferBoundariesSplitNothing) {
  const std::string long_part(65539, 'x');  // CR lands on the last buffered byte
  Lines lines;
  std::string err;
  ASSERT_TRUE(reader_.ReadSourceLines(Write("crlf", long_part + "\r\ny"), &lines, &err));
  EXPECT_EQ(lines, (Lines{long_part, "y"}));

  std::u16string wide(32768, u'a');
  wide += u"\U0001F600\r\nb";
  ASSERT_TRUE(reader_.ReadSourceLines(Write("pair", kUtf16LeMark + Utf16Le(wide)), &lines, &err));
  EXPECT_EQ(lines, (Lines{std::string(32768, 'a') + "\U0001F600", "b"}));
}

// Random lines of JSON's bytes, ended by LF, CR LF or a lone CR, up to
// about `size` bytes, then a last line without a terminator: the text and
// its lines. With `long_lines`, one line in fifty is 70000 bytes long.
// Lines are never empty: an empty line after a CR would make its LF part
// of the CR's terminator.
std::pair<std::string, Lines> MixedLines(unsigned seed, std::size_t size, bool long_lines) {
  std::mt19937 random(seed);
  std::string text;
  Lines lines;
  while (text.size() < size) {
    std::string line(long_lines && random() % 50 == 0 ? 70000 : 1 + random() % 200, 'x');
    for (char& c : line) c = "ab \t\"{:,\x80"[random() % 9];
    lines.push_back(line);
    text += line;
    text += random() % 3 == 0 ? "\r\n" : random() % 2 == 0 ? "\n" : "\r";
  }
  text += "last";
  lines.push_back("last");
  return {text, lines};
}

// Lines of every length up to a few windows of the terminator search, with
// LF, CR LF and lone CR mixed, over several buffer refills: the reader gives
// what a plain split at the terminators gives, from a file and a stream.
TEST_F(SourceReaderTest, MixedTerminatorsOverManyRefills) {
  const auto [text, expected] = MixedLines(17, 300000, false);

  Lines lines;
  std::string err;
  ASSERT_TRUE(reader_.ReadSourceLines(Write("mixed", text), &lines, &err)) << err;
  EXPECT_EQ(lines, expected);

  std::istringstream in(text);
  ASSERT_TRUE(reader_.OpenStream(in, "standard input", &err));
  lines.clear();
  std::string_view line;
  while (reader_.ReadLine(&line, &err) == SourceReader::ReadResult::kLine) lines.emplace_back(line);
  EXPECT_EQ(lines, expected);

  // Runs of whole lines, taken apart at their terminators, and pieces where
  // a run holds none: the same lines again.
  ASSERT_TRUE(reader_.Open(Write("mixed", text), &err)) << err;
  lines.clear();
  for (;;) {
    std::string_view run;
    ASSERT_NE(reader_.ReadLines(&run, &err), SourceReader::ReadResult::kError) << err;
    if (run.empty()) {
      bool ends_line = false;
      if (reader_.ReadPiece(&line, &ends_line, &err) != SourceReader::ReadResult::kLine) break;
      lines.emplace_back(line);
      continue;
    }
    ASSERT_TRUE(run.back() == '\n' || run.back() == '\r');
    for (std::size_t start = 0; start < run.size();) {
      const std::size_t end = run.find_first_of("\r\n", start);
      lines.emplace_back(run.substr(start, end - start));
      start = end + 1 + (run[end] == '\r' && end + 1 < run.size() && run[end + 1] == '\n');
    }
  }
  EXPECT_EQ(lines, expected);
}

// Runs and pieces whose text is handed over with the reader's buffer stay
// valid while the reader reads on, and join to the source's lines, whatever
// the read size: every terminator may fall at a read's edge.
TEST_F(SourceReaderTest, HandedOverTextStaysAndJoinsToTheLines) {
  const auto [text, expected] = MixedLines(23, 400000, true);
  const std::string path = Write("handed", text);
  for (const std::size_t read_size : {std::size_t{5}, std::size_t{4096}, std::size_t{256 * 1024}}) {
    SCOPED_TRACE("reads of " + std::to_string(read_size));
    std::string err;
    ASSERT_TRUE(reader_.Open(path, &err)) << err;
    reader_.SetReadSize(read_size);
    // Each text with the buffer that holds it; no buffer is used twice.
    std::vector<std::pair<std::string_view, bool>> texts;  // bool: a piece that ends no line
    std::vector<std::unique_ptr<char[]>> buffers;
    for (;;) {
      std::string_view got;
      bool ends_line = true;
      SourceReader::ReadResult read = reader_.ReadLines(&got, &err);
      const bool piece = read == SourceReader::ReadResult::kLine && got.empty();
      if (piece) read = reader_.ReadPiece(&got, &ends_line, &err);
      ASSERT_NE(read, SourceReader::ReadResult::kError) << err;
      if (read != SourceReader::ReadResult::kLine) break;
      std::unique_ptr<char[]> buffer;
      std::size_t capacity = 0;
      reader_.HandOverText(&buffer, &capacity);
      buffers.push_back(std::move(buffer));
      texts.emplace_back(got, piece);
      if (piece && ends_line) texts.emplace_back("\n", false);
    }
    std::string joined;
    for (const auto& [got, piece] : texts) joined += got;
    Lines lines;
    ForEachLine(joined, [&](std::string_view line, std::size_t) { lines.emplace_back(line); });
    EXPECT_TRUE(lines == expected) << lines.size() << " lines";
  }
}

TEST_F(SourceReaderTest, TenMegabyteSingleLine) {
  const std::string line(10 * 1024 * 1024, 'q');
  Lines lines;
  std::string err;
  ASSERT_TRUE(reader_.ReadSourceLines(Write("big", line + "\n"), &lines, &err));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], line);
}

// Lines longer than a piece come in pieces that only the last of which ends
// the line; the pieces join to the line, terminators included at the edges.
TEST_F(SourceReaderTest, LongLinesComeInPieces) {
  const std::size_t piece = SourceReader::kMaxPiece;
  const std::string longest(2 * piece + 5, 'p');
  const std::string exact(piece, 'e');
  const std::string text = longest + "\r\n" + exact + "\nshort\r" + std::string(piece + 1, 'z');
  const std::vector<std::pair<std::string, bool>> expected = {
      {std::string(piece, 'p'), false}, {std::string(piece, 'p'), false}, {"ppppp", true},
      {exact, true}, {"short", true}, {std::string(piece, 'z'), false}, {"z", true}};
  for (const bool from_file : {true, false}) {
    std::istringstream in(text);
    std::string err;
    ASSERT_TRUE(from_file ? reader_.Open(Write("long", text), &err)
                          : reader_.OpenStream(in, "standard input", &err));
    std::vector<std::pair<std::string, bool>> pieces;
    std::string_view got;
    bool ends_line = false;
    while (reader_.ReadPiece(&got, &ends_line, &err) == SourceReader::ReadResult::kLine) {
      pieces.emplace_back(got, ends_line);
    }
    EXPECT_EQ(err, "");
    EXPECT_TRUE(pieces == expected) << pieces.size() << " pieces";
  }
}

// Read as a batch run reads: after every piece, runs of whole lines while
// the reader holds some. The pieces of a long line must not hide a CR LF
// that the end of what was read cuts in two.
TEST_F(SourceReaderTest, RunsAfterPiecesKeepEveryLineEnd) {
  const std::string long_line = "\"" + std::string(1114110, 'x') + "\",";
  const std::string text = "[\n" + long_line + "\r\n1\r\n]\r\n";
  std::string err;
  ASSERT_TRUE(reader_.Open(Write("cut", text), &err)) << err;
  std::string got;  // the text again, every line ending in LF
  std::string_view piece;
  bool ends_line = false;
  while (reader_.ReadPiece(&piece, &ends_line, &err) == SourceReader::ReadResult::kLine) {
    got += piece;
    if (ends_line) got += '\n';
    std::string_view run;
    while (reader_.ReadLines(&run, &err) == SourceReader::ReadResult::kLine && !run.empty()) {
      for (const char c : run) {
        if (c != '\r') got += c;
      }
    }
  }
  EXPECT_EQ(err, "");
  EXPECT_TRUE(got == "[\n" + long_line + "\n1\n]\n") << got.size() << " bytes";
}

TEST_F(SourceReaderTest, FractionClimbsToOne) {
  std::string text;
  for (int i = 0; i < 1000; ++i) text += "  \"k\": 1,\r\n";
  for (const std::string& bytes :
       {text, kUtf16LeMark + Utf16Le(std::u16string(text.begin(), text.end()))}) {
    std::string err;
    ASSERT_TRUE(reader_.Open(Write("f", bytes), &err)) << err;
    std::string_view line;
    double last = 0;
    int count = 0;
    while (reader_.ReadLine(&line, &err) == SourceReader::ReadResult::kLine) {
      const double f = reader_.FractionConsumed();
      EXPECT_GE(f, last);
      EXPECT_LE(f, 1.0);
      last = f;
      ++count;
    }
    EXPECT_EQ(count, 1000);
    EXPECT_DOUBLE_EQ(last, 1.0);
    EXPECT_GT(last, 0.0);
  }
}

TEST_F(SourceReaderTest, ReadsAStream) {
  std::istringstream in(kUtf16BeMark + Utf16Be(u"a\nb\n"));
  std::string err;
  ASSERT_TRUE(reader_.OpenStream(in, "standard input", &err));
  EXPECT_TRUE(reader_.SourceIsUnicode());
  std::string_view line;
  Lines lines;
  while (reader_.ReadLine(&line, &err) == SourceReader::ReadResult::kLine) {
    EXPECT_DOUBLE_EQ(reader_.FractionConsumed(), 0.0);  // length unknown
    lines.emplace_back(line);
  }
  EXPECT_EQ(lines, (Lines{"a", "b"}));
  EXPECT_DOUBLE_EQ(reader_.FractionConsumed(), 1.0);

  std::istringstream odd(kUtf16LeMark + "a\0b"s);
  ASSERT_TRUE(reader_.OpenStream(odd, "standard input", &err));
  EXPECT_EQ(reader_.ReadLine(&line, &err), SourceReader::ReadResult::kError);
  EXPECT_EQ(err, "standard input: incomplete UTF-16 character at byte offset 4");
}

}  // namespace
}  // namespace brindlemoor
