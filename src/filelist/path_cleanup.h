#pragma once
// Clean-up of composed paths: a folder that already ends in a separator,
// joined to a name with another one, gives a doubled separator.

#include <string>
#include <string_view>

namespace brindlemoor {

// Collapses doubled separators, scanning left to right without overlap (a run
// of three becomes two, a run of four becomes two).
//
// With '\\' as separator the Windows rule applies: a path that starts with a
// separator gets exactly two in front (a network prefix), whatever the length
// of its leading run. With '/' (the Linux form, the default) there is no
// network prefix: a leading run of "/" becomes one "/".
std::string CollapseBackslashes(std::string_view path, char separator = '/');

}  // namespace brindlemoor
