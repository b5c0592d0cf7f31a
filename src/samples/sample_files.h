#pragma once
// The example files shipped in the "Samples" folder beside the program: their
// paths are recorded once, scrambled, in the setting "Snapshot", and
// "Load Sample/Example Files" puts them into the file list.

#include <functional>
#include <string>
#include <string_view>

#include "filelist/file_list_items.h"
#include "platform/folder_opener.h"
#include "platform/message_boxes.h"
#include "platform/settings_store.h"

namespace brindlemoor {

inline constexpr const char* kDefaultScrambleKey = "marigold";
inline constexpr const char* kOpenSamplesQuestion =
    "Would you like this software to open the folder where these sample files are stored "
    "(so that you can view them before working with them)?";

// The box shown when the sample folder could not be opened: names the
// folder, so the user can open it by hand.
std::string OpenSamplesFailedText(const std::string& folder);

// Each byte a of `text` (codes 1-255) is combined with the byte k of the key
// at the current key position, which wraps after the key's last byte:
// Scramble gives a + k (less 255 when above 255), Unscramble a - k (plus 255
// when below 1), so Unscramble undoes Scramble for every code 1-255. A zero
// byte is passed through, and an empty key changes nothing.
// `process_events` is called once per byte so a window stays live.
std::string ScrambleText(std::string_view text, std::string_view key,
                         const std::function<void()>& process_events = {});
std::string UnscrambleText(std::string_view text, std::string_view key,
                           const std::function<void()>& process_events = {});

// How scrambled bytes are kept in the settings store, which holds text: each
// byte becomes the character of the same code, written as UTF-8, so every
// code 1-255 survives a text settings file. Decoding fails (false) on text
// that holds anything else.
std::string EncodeStoredText(std::string_view bytes);
bool DecodeStoredText(std::string_view stored, std::string* bytes);

// The scramble key: the setting "ScrambleKey", "marigold" when missing.
std::string ScrambleKey(SettingsStore& settings);

// The sample folder of a program folder: program_folder + "/Samples".
std::string SampleFolder(const std::string& program_folder);

// Records the files now in the sample folder (every name, hidden ones too)
// as the setting "Snapshot": their full paths joined by "|", scrambled.
// A missing or empty folder records "". Throws SettingsWriteError when the
// store cannot be written.
void BuildSampleList(const std::string& program_folder, SettingsStore& settings,
                     const std::function<void()>& process_events);

struct SampleFilesHost {
  FileListItems& list;
  SettingsStore& settings;
  MessageBoxes& boxes;
  FolderOpener& folders;  // shows a folder in the file manager
  std::string program_folder;
};

// "Load Sample/Example Files": appends every recorded sample that still
// exists and is not listed yet, then offers to open the sample folder and
// says so when it cannot be opened.
void AddSampleFiles(SampleFilesHost& host);

// True when some item's text equals `path` exactly (case included).
bool IsInList(const FileListItems& list, const std::string& path);

}  // namespace brindlemoor
