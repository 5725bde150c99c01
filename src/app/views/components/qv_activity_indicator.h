// A turning activity arc on its own, for pages that wait (the session check, the workspace's
// first mode): it turns on the motion clock while shown.
#pragma once

#include <QWidget>

namespace qv {

class QvFrameTicker;

class QvActivityIndicator final : public QWidget {
  Q_OBJECT

 public:
  // The arc fills `diameter`; `margin` is kept free around it.
  explicit QvActivityIndicator(int diameter, int margin = 0, QWidget* parent = nullptr);

  bool isAnimating() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int m_diameter;
  int m_margin;
  QvFrameTicker* m_frames;
};

}  // namespace qv
