#pragma once
// A folder turned into every file beneath it: what "Add All JSON File(s) In
// Folder" adds (pattern "*.json"), what a dropped folder adds ("*.*"), and
// what the command-line tool takes for a folder argument.

#include <string>
#include <vector>

#include "filelist/folder_scan.h"

namespace brindlemoor {

// The paths of the files matching `pattern` in `folder` and every folder the
// scan finds beneath it: folder by folder in breadth-first order, by name
// within a folder. Names starting with "~" (editor temporaries) and files
// whose attribute value is exactly 34 (hidden, writable regular files) are
// left out; a hidden read-only file (35) is taken. Paths are cleaned with
// CollapseBackslashes; "dir", "dir/" and "dir//" give the same list, and "/"
// works.
// An empty `folder` gives an empty list. `hooks` go to the scan; their
// process_events is also called once per folder whose files are listed.
std::vector<std::string> CollectFilesUnder(const std::string& folder, const std::string& pattern,
                                           const ScanHooks& hooks);

}  // namespace brindlemoor
