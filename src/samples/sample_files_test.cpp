/*
 * Tests the sample-file code from two sides: the byte-level helpers (scrambling, stored-text
 * encoding and list lookup), and the record that BuildSampleList writes plus the command
 * AddSampleFiles that reads it back. The fixture wires a real temporary program folder to
 * in-memory fakes for the list, settings, message boxes and folder opener. Each command test first
 * builds the record from files on disk and then runs the command. It then checks the list, the
 * boxes shown and the folders opened.
 */
#include "samples/sample_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/testing/fakes.h"

namespace brindlemoor {
namespace {

using testing::FakeFolderOpener;
using testing::FakeMessageBoxes;
using testing::InMemorySettings;
using testing::TempFolder;
using testing::VectorFileList;
using Paths = std::vector<std::string>;

// Every nonzero byte code from 1 to 255, once each and in order, so the result is 255 bytes long.
std::string AllCodes() {
  std::string text;
  for (int code = 1; code <= 255; ++code) text.push_back(static_cast<char>(code));
  return text;
}

// --- scrambling -------------------------------------------------------------

TEST(ScrambleText, RoundTripsEveryCodeWithAnyKey) {
  // Two copies make 510 bytes, so every key here wraps around many times.
  const std::string text = AllCodes() + AllCodes();
  // The keys cover both extreme byte values, a multi-byte UTF-8 character, and the empty key,
  // which changes nothing.
  for (std::string key : {std::string("marigold"), std::string("\xff\x01\x80"),
                          std::string("K\xc3\xa9y"), std::string()}) {
    SCOPED_TRACE(key);
    const std::string scrambled = ScrambleText(text, key);
    ASSERT_EQ(scrambled.size(), text.size());
    // Results stay within codes 1-255, so a zero byte can never appear.
    EXPECT_EQ(scrambled.find('\0'), std::string::npos);
    EXPECT_EQ(UnscrambleText(scrambled, key), text);
  }
}

TEST(ScrambleText, CombinesEachByteWithTheKeyAndWraps) {
  struct Case {
    std::string text, key, scrambled;
  };
  // In the last row, the ninth and tenth letters meet 'm' and 'a' again: 97+109=206 and 97+97=194,
  // the same as the first two.
  const Case cases[] = {
      {"a", "m", "\xce"},            // 97 + 109 = 206
      {"\xff", "\x01", "\x01"},      // 256 wraps to 1
      {"\xff", "\xff", "\xff"},      // 510 wraps to 255
      {"\x01", "\xff", "\x01"},      // 256 wraps to 1
      {"\x9a", "\x65", "\xff"},      // exactly 255 stays
      // the 9th character meets the key's 1st again: m a r i g o l d | m a
      {"aaaaaaaaaa", "marigold",
       "\xce\xc2\xd3\xca\xc8\xd0\xcd\xc5\xce\xc2"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.text);
    EXPECT_EQ(ScrambleText(test.text, test.key), test.scrambled);
    EXPECT_EQ(UnscrambleText(test.scrambled, test.key), test.text);
  }
}

// Eleven characters against an eight-byte key show that the callback count follows the text, not
// the key: eleven calls each way.
TEST(ScrambleText, LetsTheWindowRepaintOncePerCharacter) {
  int events = 0;
  auto count = [&events] { ++events; };
  const std::string scrambled = ScrambleText("abcdefghijk", "marigold", count);
  EXPECT_EQ(events, 11);
  UnscrambleText(scrambled, "marigold", count);
  EXPECT_EQ(events, 22);
}

TEST(StoredText, KeepsEveryCodeAsValidText) {
  const std::string bytes = AllCodes();
  // Bytes 128-255 become two-byte UTF-8 sequences, so the stored text is longer than the 255 input
  // bytes.
  const std::string stored = EncodeStoredText(bytes);
  // Code 233 is the character U+00E9, written as UTF-8.
  EXPECT_NE(stored.find("\xc3\xa9"), std::string::npos);
  std::string decoded;
  ASSERT_TRUE(DecodeStoredText(stored, &decoded));
  EXPECT_EQ(decoded, bytes);
  // None of these is the UTF-8 of codes 1-255: one character lies above 255, and the others are
  // cut off or malformed.
  for (std::string bad : {"\xe2\x82\xac", "ab\xc3", "\xc3(", "\xc1\x81", "\xff"}) {
    EXPECT_FALSE(DecodeStoredText(bad, &decoded)) << bad;
  }
}

TEST(IsInList, ComparesWholeTextsWithCase) {
  VectorFileList list;
  EXPECT_FALSE(IsInList(list, "/a.json"));
  list.items = {"/x/a.json", "/b.json"};
  EXPECT_TRUE(IsInList(list, "/b.json"));
  EXPECT_TRUE(IsInList(list, "/x/a.json"));
  // A different case, a suffix of a listed path, a trailing space and empty text all fail, because
  // only whole, exact matches count.
  for (const char* other : {"/B.json", "/a.json", "/x/a.json ", ""}) {
    EXPECT_FALSE(IsInList(list, other)) << other;
  }
}

// --- the sample record and the command --------------------------------------

class SampleFilesTest : public ::testing::Test {
 protected:
  VectorFileList list;
  InMemorySettings settings;
  FakeMessageBoxes boxes;
  FakeFolderOpener folders;
  TempFolder temp;
  // Members are initialised in declaration order, so `program` exists before `host` copies it.
  std::string program = temp.MakeFolder("program");
  // The host holds references to the fixture's fakes, so tests can set answers and settings
  // directly on them.
  SampleFilesHost host{list, settings, boxes, folders, program};

  // Returns the full path of the new file, the same form the record stores.
  std::string MakeSample(const std::string& name) {
    return temp.MakeFile("program/Samples/" + name);
  }
  void Build() { BuildSampleList(host.program_folder, settings, {}); }
  // The record as it is before scrambling.
  std::string RecordedList() {
    std::string scrambled;
    // at() throws when "Snapshot" was never written. The default key is used because these tests
    // leave "ScrambleKey" unset.
    EXPECT_TRUE(DecodeStoredText(settings.values.at("Snapshot"), &scrambled));
    return UnscrambleText(scrambled, "marigold");
  }
  void ExpectOneQuestion() {
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text,
              "Would you like this software to open the folder where these sample files are "
              "stored (so that you can view them before working with them)?");
    EXPECT_EQ(boxes.shown[0].buttons, BoxButtons::YesNo);
    EXPECT_EQ(boxes.shown[0].icon, BoxIcon::None);
    EXPECT_EQ(boxes.shown[0].caption, "");
  }
};

TEST_F(SampleFilesTest, MissingOrEmptyFolderRecordsEmptyText) {
  // Even without a folder, the setting is written as empty text rather than left absent.
  Build();  // no Samples folder at all
  EXPECT_EQ(settings.values.at("Snapshot"), "");
  temp.MakeFolder("program/Samples");
  // Clearing first proves that the second build writes the setting again.
  settings.values.clear();
  Build();
  EXPECT_EQ(settings.values.at("Snapshot"), "");
  EXPECT_FALSE(settings.Has("ScrambleKey"));  // the key is only ever read

  AddSampleFiles(host);
  EXPECT_TRUE(list.items.empty());
  // An empty record adds nothing, but the question is still asked.
  ExpectOneQuestion();
}

TEST_F(SampleFilesTest, RecordsEveryFileJoinedByBars) {
  const std::string a = MakeSample("a.json");
  const std::string hidden = MakeSample(".hidden.json");
  const std::string text = MakeSample("notes.txt");
  temp.MakeFolder("program/Samples/sub");
  Build();
  // The subfolder is left out. The expected order follows the byte order of the names, since '.'
  // sorts before letters.
  EXPECT_EQ(RecordedList(), hidden + "|" + a + "|" + text);
}

// Press after press: only samples not listed yet are added, the question
// comes every time, and only "Yes" opens the folder; when it cannot be
// opened a box names it.
TEST_F(SampleFilesTest, EachPressAddsWhatIsMissingAndOffersTheFolder) {
  const std::string a = MakeSample("a.json");
  const std::string b = MakeSample("b.json");
  Build();
  const std::string folder = program + "/Samples";
  const std::string cannot_open = "The sample folder could not be opened:\r\r" + folder +
                                  "\r\rOpen it in a file manager to view the sample files.";
  // `opens` decides whether the fake opener succeeds. The third press answers Yes while opening
  // fails, which brings the second box.
  struct Press {
    const char* name;
    BoxAnswer answer;
    bool opens;
    Paths opened;  // the folders opened by this press
    bool told_cannot_open;
  };
  const Press presses[] = {
      {"first, No", BoxAnswer::No, true, {}, false},
      {"second, Yes", BoxAnswer::Yes, true, {folder}, false},
      {"third, Yes, no file manager", BoxAnswer::Yes, false, {folder}, true},
  };
  for (const Press& press : presses) {
    SCOPED_TRACE(press.name);
    boxes.shown.clear();
    // Each press gets exactly one scripted answer, for the question.
    boxes.answers = {press.answer};
    folders.opened.clear();
    folders.opens = press.opens;
    AddSampleFiles(host);
    // Repeated presses never duplicate entries: after the first press the list stays {a, b}.
    EXPECT_EQ(list.items, (Paths{a, b}));
    EXPECT_EQ(folders.opened, press.opened);
    ASSERT_EQ(boxes.shown.size(), press.told_cannot_open ? 2u : 1u);
    EXPECT_EQ(boxes.shown[0].text, std::string(kOpenSamplesQuestion));
    EXPECT_EQ(boxes.shown[0].buttons, BoxButtons::YesNo);
    if (press.told_cannot_open) {
      EXPECT_EQ(boxes.shown[1].text, cannot_open);
      EXPECT_EQ(boxes.shown[1].buttons, BoxButtons::Ok);
      EXPECT_EQ(boxes.shown[1].icon, BoxIcon::Exclamation);
      EXPECT_EQ(boxes.shown[1].caption, "");  // the application title
    }
  }
}

TEST_F(SampleFilesTest, SkipsDeletedSamplesAndComparesPathsExactly) {
  const std::string a = MakeSample("a.json");
  const std::string b = MakeSample("b.json");
  const std::string c = MakeSample("c.json");
  Build();
  // Removed after building, so the record still names b, and the command has to check that it
  // exists.
  std::filesystem::remove(b);
  // "a.json" is listed in another case only, "c.json" exactly.
  list.items = {program + "/Samples/A.JSON", c};
  AddSampleFiles(host);
  // "A.JSON" does not count as a, so a is appended at the end. c is not added twice, and b is
  // skipped.
  EXPECT_EQ(list.items, (Paths{program + "/Samples/A.JSON", c, a}));
  ExpectOneQuestion();  // no word about the deleted samples
}

TEST_F(SampleFilesTest, MissingOrForeignRecordAddsNothing) {
  MakeSample("a.json");
  // The three records are: a null pointer for no setting, an empty record, and text that fails
  // decoding. Each one adds nothing but still asks.
  for (const char* stored : {static_cast<const char*>(nullptr), "", "\xe2\x82\xac"}) {
    settings.values.clear();
    if (stored) settings.values["Snapshot"] = stored;
    boxes.shown.clear();
    AddSampleFiles(host);
    EXPECT_TRUE(list.items.empty());
    ExpectOneQuestion();
  }
}

TEST_F(SampleFilesTest, ScrambleKeySettingIsHonoured) {
  const std::string a = MakeSample("a.json");
  // A key longer than eight bytes shows that the key length is not fixed.
  settings.values["ScrambleKey"] = "another key, longer than eight";
  Build();
  std::string scrambled;
  ASSERT_TRUE(DecodeStoredText(settings.values.at("Snapshot"), &scrambled));
  EXPECT_EQ(UnscrambleText(scrambled, "another key, longer than eight"), a);

  // Read back with the default key, the record names no file.
  settings.values.erase("ScrambleKey");
  // With the default key, the unscrambled text matches no existing path, so nothing is added.
  AddSampleFiles(host);
  EXPECT_TRUE(list.items.empty());
  settings.values["ScrambleKey"] = "another key, longer than eight";
  AddSampleFiles(host);
  EXPECT_EQ(list.items, Paths{a});
}

TEST_F(SampleFilesTest, HugeSampleListWorks) {
  // 5,000 files with 200-byte names: a record of over a million characters.
  Paths expected;
  std::filesystem::create_directories(program + "/Samples");
  for (int i = 0; i < 5000; ++i) {
    // Eight bytes hold the five padded digits plus the terminating zero.
    char number[8];
    std::snprintf(number, sizeof number, "%05d", i);
    // Each name is 5+190+5 = 200 bytes, so each path is longer than that.
    expected.push_back(MakeSample(number + std::string(190, 'x') + ".json"));
  }
  int events = 0;
  BuildSampleList(program, settings, [&events] { ++events; });
  // The callback runs once per byte scrambled, and 5,000 paths of over 200 bytes plus the bars
  // exceed a million.
  EXPECT_GT(events, 1'000'000);
  AddSampleFiles(host);
  // Zero-padded numbers make creation order equal to name order.
  EXPECT_EQ(list.items, expected);
}

}  // namespace
}  // namespace brindlemoor
