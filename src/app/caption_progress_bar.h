#pragma once
// ProgressBar1: a bar from 0 to 100 that shows a caption ("Progress Bar",
// "Processing: name") instead of a percentage.

#include <QProgressBar>
#include <QString>

namespace brindlemoor {

class CaptionProgressBar : public QProgressBar {
  Q_OBJECT

 public:
  explicit CaptionProgressBar(QWidget* parent = nullptr);

  void SetCaption(const QString& caption);
  QString Caption() const { return caption_; }
  // Any value is accepted; the bar shows it held to 0..100.
  void SetProgress(double value);

  QString text() const override { return caption_; }

 private:
  QString caption_;
};

}  // namespace brindlemoor
