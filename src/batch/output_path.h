#pragma once
// Where a source's result goes: its base name plus ".yml", in the chosen
// folder or beside the source.

#include <string>
#include <string_view>

#include "batch/conversion_host.h"

namespace brindlemoor {

// The part after the last "/"; the whole path when it holds none.
std::string FileNameOf(std::string_view path);

// The part up to and including the last "/"; "" when it holds none.
std::string FolderOf(std::string_view path);

// "" for ""; the characters before the last "." when that dot is not the
// first character; otherwise the name unchanged (".json" stays ".json").
std::string StripExtension(std::string_view name);

// StripExtension(FileNameOf(source)) + ".yml": with option1 in the folder of
// text1, else with option2 beside the source, else the bare name (resolved
// against the current folder). A source without a folder part has its result
// beside it in the current folder. Doubled separators are collapsed.
std::string OutputPathFor(const std::string& source, const OutputOptions& options);

}  // namespace brindlemoor
