// The sample record kept in a real settings file by the program's own store
// (QSettings, INI format): every scrambled code survives the file.

#include <gtest/gtest.h>

#include <QString>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/qt/qt_settings_store.h"
#include "platform/testing/fakes.h"
#include "samples/sample_files.h"

namespace brindlemoor {
namespace {

using testing::FakeFolderOpener;
using testing::FakeMessageBoxes;
using testing::TempFolder;
using testing::VectorFileList;

QString IniFile(const TempFolder& temp) {
  return QString::fromStdString(temp / "Tarvelle/Brindlemoor.ini");
}

TEST(SampleRecordInSettingsFile, EveryScrambledCodeSurvivesTheFile) {
  TempFolder temp;
  std::string text;
  for (int round = 0; round < 3; ++round) {
    for (int code = 1; code <= 255; ++code) text.push_back(static_cast<char>(code));
  }
  const std::string scrambled = ScrambleText(text, kDefaultScrambleKey);
  QtSettingsStore(IniFile(temp)).SaveSetting("Snapshot", EncodeStoredText(scrambled));

  // A second store on the same file reads what the first one wrote there.
  QtSettingsStore reader(IniFile(temp));
  std::string read_back;
  ASSERT_TRUE(DecodeStoredText(reader.GetSetting("Snapshot", "False"), &read_back));
  EXPECT_EQ(read_back, scrambled);
  EXPECT_EQ(UnscrambleText(read_back, kDefaultScrambleKey), text);

  // Kept as text, not as the store's fallback for bytes that are not UTF-8.
  std::ifstream file(temp / "Tarvelle/Brindlemoor.ini", std::ios::binary);
  const std::string content{std::istreambuf_iterator<char>(file), {}};
  EXPECT_NE(content.find("Snapshot="), std::string::npos);
  EXPECT_EQ(content.find("@ByteArray"), std::string::npos);
}

// A program folder and sample names outside ASCII: recorded at one start
// through the real settings file, read back and added at a later one.
TEST(SampleRecordInSettingsFile, NonAsciiSamplesAreAddedAfterARestart) {
  TempFolder temp;
  const std::string program = temp.MakeFolder("Prögrâm 文件");
  // Listed by name in byte order: "plain" before "ëxämple".
  const std::string second = temp.MakeFile("Prögrâm 文件/Samples/ëxämple €.json");
  const std::string first = temp.MakeFile("Prögrâm 文件/Samples/plain.json");
  {
    QtSettingsStore settings(IniFile(temp));
    BuildSampleList(program, settings, {});
  }
  QtSettingsStore settings(IniFile(temp));
  VectorFileList list;
  FakeMessageBoxes boxes;
  FakeFolderOpener folders;
  SampleFilesHost host{list, settings, boxes, folders, program};
  AddSampleFiles(host);
  EXPECT_EQ(list.items, (std::vector<std::string>{first, second}));
}

}  // namespace
}  // namespace brindlemoor
