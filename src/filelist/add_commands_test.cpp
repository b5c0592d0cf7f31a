/*
 * Tests the three file-list commands against fakes: a list that can refuse one path, dialogs and
 * message boxes that answer from queues and record their calls, in-memory settings, and host
 * callbacks that record pointer changes, repaint requests and error reports. Each test queues the
 * dialog answers it needs, runs one command, then compares the list items, shown boxes, stored
 * settings and reports with what it expects. Files and folders live in a TempFolder, so paths that
 * were never made stand for paths that cannot be read.
 */
#include "filelist/add_commands.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/testing/fakes.h"

namespace brindlemoor {
namespace {

using testing::FakeFileDialogs;
using testing::FakeMessageBoxes;
using testing::InMemorySettings;
using testing::TempFolder;
using testing::VectorFileList;
using Paths = std::vector<std::string>;

constexpr const char* kEmail = "help@example.org";

// Builds the exact text a command hands to show_error_report: the description, the Form1
// procedure, the number given, and a request to mail kEmail, the same address the host carries.
std::string Report(const std::string& description, const std::string& procedure, int line) {
  return description + "\r\nin Brindlemoor2021/08/31.Form1." + procedure + " at line " +
         std::to_string(line) + "\r\rPlease email screenshot of this message to " + kEmail;
}

// A list that refuses one path, as a list that ran out of room would.
class RefusingList : public VectorFileList {
 public:
  // Throws only for the path in `refused`. The trap around the add is expected to turn the
  // exception's message into a report. While `refused` stays empty, no created path matches and
  // the list behaves like a plain VectorFileList.
  void AddItem(const std::string& path) override {
    if (path == refused) throw std::runtime_error("Out of memory");
    VectorFileList::AddItem(path);
  }
  std::string refused;
};

// Shared by every test. Each test changes only the fields it needs, such as `refused`, queued
// answers or `fail_writes`.
class AddCommandsTest : public ::testing::Test {
 protected:
  RefusingList list;
  FakeMessageBoxes boxes;
  FakeFileDialogs dialogs;
  InMemorySettings settings;
  std::vector<Pointer> pointers;
  std::vector<std::string> reports;
  int events = 0;
  // Wires the host to the fakes. The three callbacks append to `pointers` and `reports` or bump
  // `events`, so the tests can check exactly what a command asked the window to do.
  AddCommandHost host{list,
                      boxes,
                      dialogs,
                      settings,
                      [this](Pointer pointer) { pointers.push_back(pointer); },
                      [this] { ++events; },
                      [this](const std::string& text) { reports.push_back(text); },
                      kEmail};
  TempFolder temp;

  // A small tree: root/{a.json, notes.txt, ~lock.json, B/{b.json, D/d.json}, C/c.json}.
  std::string MakeTree(const std::string& name) {
    temp.MakeFile(name + "/a.json");
    temp.MakeFile(name + "/notes.txt");
    // Neither "~lock.json" nor "notes.txt" appears in the folder test's expected items, and the
    // drop test expects "notes.txt" but not "~lock.json". The scan therefore drops the "~" name
    // under both patterns, while "*.json" also drops the text file.
    temp.MakeFile(name + "/~lock.json");
    temp.MakeFile(name + "/B/b.json");
    temp.MakeFile(name + "/B/D/d.json");
    temp.MakeFile(name + "/C/c.json");
    return temp / name;
  }
};

// --- "Add JSON File(s)" ---------------------------------------------------

TEST_F(AddCommandsTest, DialogCancelAddsAndShowsNothing) {
  // No answer is queued, so the command gets an empty pick with no overflow and must add nothing
  // and show no box.
  AddFilesByDialog(host);
  ASSERT_EQ(dialogs.open_calls.size(), 1u);
  EXPECT_EQ(dialogs.open_calls[0].title, "Add File(s) - Hold Ctrl to select multiple files");
  EXPECT_EQ(dialogs.open_calls[0].filter, "JSON Files (*.json)");
  EXPECT_TRUE(list.items.empty());
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_TRUE(reports.empty());
}

TEST_F(AddCommandsTest, DialogAddsPickedFilesInOrderAndRefusesUnreadableOnes) {
  const std::string a = temp.MakeFile("a.json");
  const std::string b = temp.MakeFile("dir/b.json");
  const std::string c = temp.MakeFile("c d.json");
  // Never created. Its check flags it as bad, so the expected outcome is the bad-characters
  // message rather than a report.
  const std::string gone = temp / "gone.json";
  struct Case {
    const char* name;
    Paths picked;
    Paths items;
    Paths messages;
  };
  // The path, two carriage returns, then kBadCharactersMessage.
  const std::string refusal =
      gone + "\r\rwas not added because it has bad characters in the filename.";
  const Case cases[] = {
      {"one file", {a}, {a}, {}},
      {"three files in the dialog's order", {c, a, b}, {c, a, b}, {}},
      {"a file picked twice is listed twice", {a, a}, {a, a}, {}},
      {"a refused file is named and the rest are added", {a, gone, b}, {a, b}, {refusal}},
  };
  // Each case clears the list and the boxes but not `reports`. That lets the single check after
  // the loop prove that no case produced any report.
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    list.items.clear();
    boxes.shown.clear();
    dialogs.open_answers.push_back({test.picked, false});
    AddFilesByDialog(host);
    EXPECT_EQ(list.items, test.items);
    EXPECT_EQ(boxes.Texts(), test.messages);
    for (const auto& box : boxes.shown) {
      EXPECT_EQ(box.buttons, BoxButtons::Ok);
      EXPECT_EQ(box.icon, BoxIcon::None);
      EXPECT_EQ(box.caption, "");  // the application title
    }
  }
  EXPECT_TRUE(reports.empty());
}

TEST_F(AddCommandsTest, DialogOverflowAddsNoneOfTheSelection) {
  // A real, readable file is picked, but with the overflow flag set the whole selection is dropped
  // and only the too-many-files box is shown.
  dialogs.open_answers.push_back({{temp.MakeFile("a.json")}, true});
  AddFilesByDialog(host);
  EXPECT_TRUE(list.items.empty());
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text,
            "You've selected too many files to add.\r\r"
            "Please try adding via the \"Add All\" button.");
  EXPECT_EQ(boxes.shown[0].buttons, BoxButtons::Ok);
  EXPECT_EQ(boxes.shown[0].icon, BoxIcon::None);
}

TEST_F(AddCommandsTest, DialogReportsAFailedAddAndGoesOn) {
  const std::string a = temp.MakeFile("a.json");
  const std::string b = temp.MakeFile("b.json");
  // Adding `a` throws inside the trap. The report must carry the exception text, and the loop must
  // still go on to add `b`.
  list.refused = a;
  dialogs.open_answers.push_back({{a, b}, false});
  AddFilesByDialog(host);
  EXPECT_EQ(list.items, Paths{b});
  EXPECT_EQ(reports, Paths{Report("Out of memory", "PushButton8_Click", 104)});
}

// --- "Add All JSON File(s) In Folder" -------------------------------------

TEST_F(AddCommandsTest, FolderCancelLeavesListAndSettingAlone) {
  // This stored value must become the browse dialog's starting folder. With no folder answer
  // queued, the command returns before saving anything or touching the pointer.
  settings.values["LastFolder"] = "/earlier/choice";
  AddAllFilesInFolder(host);
  ASSERT_EQ(dialogs.browse_calls.size(), 1u);
  EXPECT_EQ(dialogs.browse_calls[0].prompt, "Please select folder:");
  EXPECT_EQ(dialogs.browse_calls[0].start_folder, "/earlier/choice");
  EXPECT_EQ(settings.values["LastFolder"], "/earlier/choice");
  EXPECT_EQ(settings.write_count, 0);
  EXPECT_TRUE(list.items.empty());
  EXPECT_TRUE(pointers.empty());
}

TEST_F(AddCommandsTest, FolderChoiceIsStoredEvenWhenNothingIsAdded) {
  const std::string empty = temp.MakeFolder("empty");
  dialogs.folder_answers.push_back(empty);
  AddAllFilesInFolder(host);
  // Nothing is stored yet, so GetSetting's default of "" becomes the dialog's starting folder.
  EXPECT_EQ(dialogs.browse_calls.at(0).start_folder, "");  // nothing remembered yet
  EXPECT_EQ(settings.values["LastFolder"], empty);
  EXPECT_TRUE(list.items.empty());
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_EQ(pointers, (std::vector<Pointer>{Pointer::Hourglass, Pointer::Normal}));
}

TEST_F(AddCommandsTest, FolderAddsJsonFilesBreadthFirst) {
  const std::string root = MakeTree("root");
  // With or without a trailing slash, the items are built from `root` without one, while the
  // setting keeps the folder exactly as chosen.
  for (const std::string& chosen : {root, root + "/"}) {
    SCOPED_TRACE(chosen);
    list.items.clear();
    pointers.clear();
    dialogs.folder_answers.push_back(chosen);
    AddAllFilesInFolder(host);
    // Breadth-first order: root's own file, then B's and C's files, then D's, which is one level
    // deeper.
    EXPECT_EQ(list.items, (Paths{root + "/a.json", root + "/B/b.json", root + "/C/c.json",
                                 root + "/B/D/d.json"}));
    EXPECT_EQ(pointers, (std::vector<Pointer>{Pointer::Hourglass, Pointer::Normal}));
    EXPECT_EQ(settings.values["LastFolder"], chosen);
  }
  // Four files never reach AddAll's every-thousand repaint, so these events can only come from the
  // scan's process_events hook.
  EXPECT_GT(events, 0);  // the window was let repaint during the scan
  EXPECT_TRUE(reports.empty());
}

TEST_F(AddCommandsTest, FolderReportsAnUnwritableSettingAndStillAdds) {
  const std::string root = MakeTree("root");
  // The failed save is reported, but the trap lets the rest of the handler run, so the hourglass,
  // the scan and all four adds still happen.
  settings.fail_writes = true;
  dialogs.folder_answers.push_back(root);
  AddAllFilesInFolder(host);
  EXPECT_EQ(reports, Paths{Report("Cannot write the setting \"LastFolder\"", "PushButton9_Click",
                                  104)});
  EXPECT_EQ(list.items.size(), 4u);
  EXPECT_EQ(pointers, (std::vector<Pointer>{Pointer::Hourglass, Pointer::Normal}));
}

// --- drag and drop ----------------------------------------------------------

TEST_F(AddCommandsTest, DropAddsFilesAsDroppedAndExpandsFolders) {
  const std::string root = MakeTree("root");
  const std::string other = temp.MakeFolder("other");
  temp.MakeFile("other/z.yml");
  temp.MakeFile("other/.hidden");
  const std::string readme = temp.MakeFile("readme.txt");
  // The doubled slash must survive unchanged, because a dropped file is added exactly as given.
  const std::string doubled = temp.path() + "//readme.txt";
  const Paths root_files = {root + "/a.json", root + "/notes.txt", root + "/B/b.json",
                            root + "/C/c.json", root + "/B/D/d.json"};
  const Paths other_files = {other + "/z.yml"};  // a hidden writable file (34) is left out
  struct Case {
    const char* name;
    Paths dropped;
    Paths items;
  };
  auto join = [](std::vector<Paths> parts) {
    Paths all;
    for (const Paths& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  // Unlike the folder command, a drop scans with "*.*", so notes.txt and z.yml are included, and a
  // file dropped twice is listed twice.
  const Case cases[] = {
      {"a file of any kind, exactly as dropped", {readme, doubled}, {readme, doubled}},
      {"a folder gives every file beneath it", {root}, root_files},
      {"two folders, each once, in dropped order", {other, root}, join({other_files, root_files})},
      {"a mix keeps the dropped order", {readme, root, readme},
       join({{readme}, root_files, {readme}})},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    list.items.clear();
    AddDroppedPaths(host, test.dropped);
    EXPECT_EQ(list.items, test.items);
  }
  // AddDroppedPaths never calls SetPointer.
  EXPECT_TRUE(pointers.empty());  // a drop leaves the pointer alone
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_TRUE(reports.empty());
}

TEST_F(AddCommandsTest, DropReportsAVanishedPathAndGoesOn) {
  const std::string gone = temp / "gone.json";
  const std::string kept = temp.MakeFile("kept.json");
  const std::string folder = temp.MakeFolder("folder");
  temp.MakeFile("folder/x.json");
  // The vanished path is reported with the error text from reading its attributes, under the
  // ReadAttributes statement. The file and the folder after it are still added, in dropped order.
  AddDroppedPaths(host, {gone, kept, folder});
  EXPECT_EQ(list.items, (Paths{kept, folder + "/x.json"}));
  EXPECT_EQ(reports, Paths{Report("Cannot read the attributes of \"" + gone +
                                      "\": No such file or directory",
                                  "ListView1_OLEDragDrop", 100)});
}

}  // namespace
}  // namespace brindlemoor
