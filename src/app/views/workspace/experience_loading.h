// What the workspace shows until the experience mode is known: a spinner centred on the page
// background.
#pragma once

#include <QWidget>

namespace qv {

class QvFrameTicker;

class ExperienceLoading final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kIndicatorSize = 36;

  explicit ExperienceLoading(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QvFrameTicker* m_frames;
};

}  // namespace qv
