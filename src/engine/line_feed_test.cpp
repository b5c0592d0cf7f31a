#include "engine/line_feed.h"

#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "engine/line_transformer.h"
#include "platform/testing/temp_folder.h"

namespace brindlemoor {
namespace {

// What a feed hands out, converted the way the batch run converts it.
struct Fed {
  std::string yaml;
  std::string problem;
  std::vector<double> fractions;
  SourceReader::ReadResult end = SourceReader::ReadResult::kLine;
  std::string err;
  int recognised_runs = 0;
};

Fed ConvertFed(SourceReader& reader, bool read_ahead) {
  LineTransformer transformer;
  TextBuffer out;
  Fed fed;
  {
    LineFeed feed(reader, read_ahead);
    for (;;) {
      const LineFeed::Run& run = feed.Next();
      if (run.kind == LineFeed::Run::Kind::kEnd) {
        fed.end = run.read;
        fed.err = run.err;
        break;
      }
      fed.fractions.push_back(run.fraction);
      if (run.kind == LineFeed::Run::Kind::kPiece) {
        transformer.ConvertPiece(run.text, run.ends_line, out);
      } else if (run.recognised != nullptr) {
        ++fed.recognised_runs;
        transformer.ConvertRecognisedLines(run.text, *run.recognised, out);
      } else {
        transformer.ConvertLines(run.text, out);
      }
    }
    // Asked again after the end, the feed stays at its end.
    EXPECT_EQ(feed.Next().kind, LineFeed::Run::Kind::kEnd);
  }
  transformer.Finish(out);
  fed.yaml = std::string(out.view());
  if (const auto& problem = transformer.problem()) {
    fed.problem = std::to_string(problem->line) + ": " + problem->reason;
  }
  return fed;
}

// Records of the common shape, pretty-printed: `count` of them.
std::string Records(int count, const std::string& eol) {
  std::string text = "{" + eol + "  \"records\": [" + eol;
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    text += "    {" + eol + "      \"id\": " + n + "," + eol + "      \"name\": \"on " + n +
            "\"," + eol + "      \"tags\": [" + eol + "        \"yes\"," + eol +
            "        \"12:30\"" + eol + "      ]," + eol + "      \"geo\": {" + eol +
            "        \"lat\": -4.5e3" + eol + "      }," + eol + "      \"notes\": null" + eol +
            "    }" + (i + 1 < count ? "," : "") + eol;
  }
  return text + "  ]" + eol + "}" + eol;
}

std::string Utf16Le(const std::string& ascii) {
  std::string out = "\xFF\xFE";
  for (const char c : ascii) {
    out.push_back(c);
    out.push_back('\0');
  }
  return out;
}

// Read ahead on a second thread or in place, a source converts to the same
// bytes, finds the same fault and reaches its end the same way: lines
// longer than a piece, CR LF, a last line without a terminator, Unicode
// sources and malformed JSON included.
TEST(LineFeed, ReadAheadConvertsAsReadingInPlace) {
  const std::string records = Records(9000, "\n");
  const std::string long_string(SourceReader::kMaxPiece + 300, 'x');
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"records, LF", records},
      {"records, CR LF", Records(9000, "\r\n")},
      {"a line longer than a piece, no last terminator",
       records.substr(0, records.size() / 2) + "\"long\": \"" + long_string + "\",\r\n" +
           records.substr(records.size() / 2, records.size() / 2 - 1)},
      {"UTF-16", Utf16Le(Records(2000, "\r\n"))},
      {"malformed", records.substr(0, 700000) + "]]\n" + records.substr(700000)},
      {"empty", ""},
  };
  testing::TempFolder temp;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = temp.MakeFile("source.json", c.bytes);
    Fed fed[2];
    for (const bool read_ahead : {false, true}) {
      SourceReader reader;
      std::string err;
      ASSERT_TRUE(reader.Open(path, &err)) << err;
      fed[read_ahead] = ConvertFed(reader, read_ahead);
    }
    EXPECT_TRUE(fed[1].yaml == fed[0].yaml) << fed[1].yaml.size() << " bytes against "
                                            << fed[0].yaml.size();
    EXPECT_EQ(fed[1].problem, fed[0].problem);
    EXPECT_EQ(fed[1].end, SourceReader::ReadResult::kEnd);
    EXPECT_EQ(fed[0].end, SourceReader::ReadResult::kEnd);
    EXPECT_EQ(fed[1].err, "");
    EXPECT_EQ(fed[0].recognised_runs, 0);
    if (c.bytes.size() > 100000) {
      EXPECT_GT(fed[1].recognised_runs, 0);
    }
    double last = 0;
    for (const double fraction : fed[1].fractions) {
      EXPECT_GE(fraction, last);
      EXPECT_LE(fraction, 1.0);
      last = fraction;
    }
  }
}

// A stream that gives `good` bytes of records and then fails.
class FailingBuffer : public std::streambuf {
 public:
  explicit FailingBuffer(std::size_t good) : text_(Records(20000, "\n").substr(0, good)) {
    setg(text_.data(), text_.data(), text_.data() + text_.size());
  }

 protected:
  int_type underflow() override { throw std::ios_base::failure("the disk went away"); }

 private:
  std::string text_;
};

TEST(LineFeed, AReadThatFailsEndsTheFeedWithTheReadersError) {
  Fed fed[2];
  for (const bool read_ahead : {false, true}) {
    FailingBuffer buffer(600000);
    std::istream in(&buffer);
    SourceReader reader;
    std::string err;
    ASSERT_TRUE(reader.OpenStream(in, "standard input", &err)) << err;
    fed[read_ahead] = ConvertFed(reader, read_ahead);
  }
  EXPECT_EQ(fed[1].end, SourceReader::ReadResult::kError);
  EXPECT_EQ(fed[1].err, fed[0].err);
  EXPECT_NE(fed[1].err, "");
  EXPECT_TRUE(fed[1].yaml == fed[0].yaml);
}

// A caller that stops early (a failed write) ends the thread: the feed is
// destroyed at once, whatever it had read ahead.
TEST(LineFeed, StopsWhenTheCallerStops) {
  testing::TempFolder temp;
  const std::string path = temp.MakeFile("source.json", Records(20000, "\n"));
  SourceReader reader;
  std::string err;
  ASSERT_TRUE(reader.Open(path, &err)) << err;
  {
    LineFeed feed(reader, true);
    EXPECT_EQ(feed.Next().kind, LineFeed::Run::Kind::kLines);
  }
  reader.Close();
}

}  // namespace
}  // namespace brindlemoor
