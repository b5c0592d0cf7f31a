#pragma once
// Message boxes shown with QMessageBox.

#include <QPointer>
#include <QWidget>
#include <string>

#include "platform/message_boxes.h"

namespace brindlemoor {

class QtMessageBoxes : public MessageBoxes {
 public:
  explicit QtMessageBoxes(QWidget* parent = nullptr) : parent_(parent) {}

  // The window the boxes are modal to.
  void SetParent(QWidget* parent) { parent_ = parent; }
  // The caption of boxes that give none of their own.
  void SetApplicationTitle(std::string title) { application_title_ = std::move(title); }

  BoxAnswer Show(const std::string& text, BoxButtons buttons, BoxIcon icon,
                 const std::string& caption = {}) override;

 private:
  QPointer<QWidget> parent_;
  std::string application_title_;
};

// The text as a box shows it: the CR LF and lone CR line breaks of the
// program's messages become line feeds.
QString BoxDisplayText(const std::string& text);

}  // namespace brindlemoor
