/*
 * Shows the program's messages in a modal QMessageBox, mapping the program's buttons, icon and
 * caption onto Qt's, and its line breaks onto line feeds.
 */
#include "platform/qt/qt_message_boxes.h"

#include <QMessageBox>

#include "platform/qt/qt_text.h"

namespace brindlemoor {

QString BoxDisplayText(const std::string& text) {
  QString shown = ToQString(text);
  // CR LF is replaced first, so "a\r\nb" becomes "a\nb" and not two line breaks.
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return shown;
}

BoxAnswer QtMessageBoxes::Show(const std::string& text, BoxButtons buttons, BoxIcon icon,
                               const std::string& caption) {
  const QMessageBox::Icon box_icon =
      icon == BoxIcon::Exclamation ? QMessageBox::Warning : QMessageBox::NoIcon;
  const QMessageBox::StandardButtons box_buttons =
      buttons == BoxButtons::YesNo ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok;
  QMessageBox box(box_icon, ToQString(caption.empty() ? application_title_ : caption),
                  BoxDisplayText(text), box_buttons, parent_);
  // Plain text keeps markup-like characters in a message from being rendered.
  box.setTextFormat(Qt::PlainText);
  const int answer = box.exec();
  // An OK box answers Ok however it was closed; in a Yes/No box anything but Yes reads as No.
  if (buttons == BoxButtons::Ok) return BoxAnswer::Ok;
  return answer == QMessageBox::Yes ? BoxAnswer::Yes : BoxAnswer::No;
}

}  // namespace brindlemoor
