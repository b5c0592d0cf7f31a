#pragma once
// Message boxes behind an interface: the window shows them with Qt, tests
// answer and record them.

#include <string>

namespace brindlemoor {

enum class BoxButtons { Ok, YesNo };
enum class BoxIcon { None, Exclamation };
enum class BoxAnswer { Ok, Yes, No };

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  // Shows a modal box and returns the button pressed. An empty caption means
  // the application title.
  virtual BoxAnswer Show(const std::string& text, BoxButtons buttons, BoxIcon icon,
                         const std::string& caption = {}) = 0;
};

}  // namespace brindlemoor
