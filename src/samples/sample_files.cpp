/*
 * Turns the sample folder's file list into a scrambled record in the settings, and later reads it
 * back to add the listed files that still exist to the file list. BuildSampleList writes the
 * "Snapshot" key, and AddSampleFiles reads it, asks whether to open the folder and reports a
 * failure to open it. Both unscramble with the same "ScrambleKey" setting. Scrambling keeps zero
 * bytes and maps every other byte within 1..255, and the stored form spells each high byte as two
 * UTF-8 bytes, so every byte survives the store.
 */
#include "samples/sample_files.h"

#include <string>
#include <unordered_set>
#include <vector>

#include "filelist/folder_scan.h"
#include "filelist/path_checks.h"

namespace brindlemoor {
namespace {

enum class Direction { Scramble, Unscramble };

// Each byte takes the next key byte in turn, cycling through the key, and the position advances
// even for zero bytes, so both directions stay aligned; process_events, when set, runs once per
// byte.
std::string Transform(std::string_view text, std::string_view key, Direction direction,
                      const std::function<void()>& process_events) {
  const bool yield = static_cast<bool>(process_events);
  std::string result;
  result.reserve(text.size());
  std::size_t key_position = 0;
  for (char ch : text) {
    if (yield) process_events();
    int a = static_cast<unsigned char>(ch);
    int k = 0;
    if (!key.empty()) {
      k = static_cast<unsigned char>(key[key_position]);
      if (++key_position == key.size()) key_position = 0;
    }
    int c = a;
    // Zero stays zero and other codes wrap modulo 255 within 1..255: scrambling 200 with key byte
    // 100 gives 300-255=45, and unscrambling 45 gives -55+255=200. An empty key leaves the text
    // unchanged.
    if (a != 0) {
      if (direction == Direction::Scramble) {
        c = a + k;
        if (c > 255) c -= 255;
      } else {
        c = a - k;
        if (c < 1) c += 255;
      }
    }
    result.push_back(static_cast<char>(static_cast<unsigned char>(c)));
  }
  return result;
}

// Empty text gives one empty piece, and "a||b" gives "a", "", "b"; the caller skips empty pieces.
std::vector<std::string> SplitAtBars(const std::string& text) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (;;) {
    std::size_t bar = text.find('|', start);
    if (bar == std::string::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, bar - start));
    start = bar + 1;
  }
}

}  // namespace

std::string ScrambleText(std::string_view text, std::string_view key,
                         const std::function<void()>& process_events) {
  return Transform(text, key, Direction::Scramble, process_events);
}

std::string UnscrambleText(std::string_view text, std::string_view key,
                           const std::function<void()>& process_events) {
  return Transform(text, key, Direction::Unscramble, process_events);
}

// Bytes below 0x80 stay as they are; others become the two-byte UTF-8 form of the same code, so
// 0xE9 becomes C3 A9 and the settings store keeps the record as text.
std::string EncodeStoredText(std::string_view bytes) {
  std::string stored;
  stored.reserve(bytes.size() * 2);
  for (char ch : bytes) {
    auto code = static_cast<unsigned char>(ch);
    if (code < 0x80) {
      stored.push_back(ch);
    } else {
      stored.push_back(static_cast<char>(0xC0 | (code >> 6)));
      stored.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }
  return stored;
}

// Decoding undoes EncodeStoredText exactly; on false, `bytes` may hold a partial result.
bool DecodeStoredText(std::string_view stored, std::string* bytes) {
  bytes->clear();
  bytes->reserve(stored.size());
  for (std::size_t i = 0; i < stored.size(); ++i) {
    auto lead = static_cast<unsigned char>(stored[i]);
    if (lead < 0x80) {
      bytes->push_back(static_cast<char>(lead));
      continue;
    }
    // Only the two-byte forms of U+0080..U+00FF can occur.
    if ((lead != 0xC2 && lead != 0xC3) || i + 1 == stored.size()) return false;
    auto next = static_cast<unsigned char>(stored[++i]);
    if ((next & 0xC0) != 0x80) return false;
    bytes->push_back(static_cast<char>(((lead & 0x1F) << 6) | (next & 0x3F)));
  }
  return true;
}

std::string OpenSamplesFailedText(const std::string& folder) {
  // The bare CRs become line feeds when the Qt message box shows the text.
  return "The sample folder could not be opened:\r\r" + folder +
         "\r\rOpen it in a file manager to view the sample files.";
}

std::string ScrambleKey(SettingsStore& settings) {
  // BuildSampleList and AddSampleFiles both read this key, so changing the setting between the two
  // garbles the recorded paths.
  return settings.GetSetting("ScrambleKey", kDefaultScrambleKey);
}

std::string SampleFolder(const std::string& program_folder) {
  // "/opt/p/" and "/opt/p" both give "/opt/p/Samples"; an empty folder gives "/Samples".
  if (!program_folder.empty() && program_folder.back() == '/') return program_folder + "Samples";
  return program_folder + "/Samples";
}

void BuildSampleList(const std::string& program_folder, SettingsStore& settings,
                     const std::function<void()>& process_events) {
  const std::string folder = SampleFolder(program_folder);
  std::string list;
  for (const std::string& name : GetFilesInFolder(folder, "*.*")) {
    if (!list.empty()) list += '|';
    list += folder;
    list += '/';
    list += name;
  }
  const std::string scrambled = ScrambleText(list, ScrambleKey(settings), process_events);
  // SaveSetting may throw SettingsWriteError, which is not caught here.
  settings.SaveSetting("Snapshot", EncodeStoredText(scrambled));
}

bool IsInList(const FileListItems& list, const std::string& path) {
  const int count = list.ItemCount();
  bool found = false;
  // List item indices run from 1 to ItemCount.
  for (int i = 1; i <= count; ++i) {
    if (list.ItemText(i) == path) found = true;
  }
  return found;
}

void AddSampleFiles(SampleFilesHost& host) {
  // A missing record reads as "False", which unscrambles to no usable path.
  const std::string stored = host.settings.GetSetting("Snapshot", "False");
  std::string scrambled;
  std::string list;
  if (DecodeStoredText(stored, &scrambled)) {
    list = UnscrambleText(scrambled, ScrambleKey(host.settings));
  }

  // The texts already listed, read once: with thousands of samples a fresh
  // walk over the list for every path would be quadratic. Paths added here
  // join the set, so a path recorded twice is added once, as a walk would.
  std::unordered_set<std::string> listed;
  const int count = host.list.ItemCount();
  for (int i = 1; i <= count; ++i) listed.insert(host.list.ItemText(i));

  for (const std::string& path : SplitAtBars(list)) {
    // Skipped here: empty pieces, paths already listed, and paths that FileExists rejects.
    if (path.empty() || listed.count(path) != 0 || !FileExists(path)) continue;
    host.list.AddItem(path);
    listed.insert(path);
  }

  // The question is asked even when no file was added; any answer but Yes ends here.
  const BoxAnswer answer =
      host.boxes.Show(kOpenSamplesQuestion, BoxButtons::YesNo, BoxIcon::None);
  if (answer != BoxAnswer::Yes) return;
  const std::string folder = SampleFolder(host.program_folder);
  if (!host.folders.OpenFolder(folder)) {
    host.boxes.Show(OpenSamplesFailedText(folder), BoxButtons::Ok, BoxIcon::Exclamation);
  }
}

}  // namespace brindlemoor
