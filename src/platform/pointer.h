#pragma once

namespace brindlemoor {

// The main window's pointer setting: normal, the hourglass of a running
// conversion, or the hand shown over push buttons.
enum class Pointer { Normal = 0, Hourglass = 11, Hand = 99 };

}  // namespace brindlemoor
