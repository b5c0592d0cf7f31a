#include "app/caption_progress_bar.h"

#include <cmath>

namespace brindlemoor {

CaptionProgressBar::CaptionProgressBar(QWidget* parent) : QProgressBar(parent) {
  setRange(0, 100);
  setValue(0);
  setTextVisible(true);
  setAlignment(Qt::AlignCenter);
}

void CaptionProgressBar::SetCaption(const QString& caption) {
  caption_ = caption;
  update();
}

void CaptionProgressBar::SetProgress(double value) {
  // The run goes up to 200 on its last source; NaN counts as 0.
  const double held = std::isnan(value) ? 0.0 : std::fmin(std::fmax(value, 0.0), 100.0);
  setValue(static_cast<int>(std::lround(held)));
}

}  // namespace brindlemoor
