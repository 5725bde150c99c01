// What the workspace shows until the experience mode is known: an activity indicator centred on
// the page background.
#pragma once

#include <QWidget>

namespace qv {

class ExperienceLoading final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kIndicatorSize = 36;

  explicit ExperienceLoading(QWidget* parent = nullptr);
};

}  // namespace qv
