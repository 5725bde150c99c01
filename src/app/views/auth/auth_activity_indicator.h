// The turning arc the sign-in page shows while a session is restored or Twitch is awaited.
#pragma once

#include <QWidget>

namespace qv {

class QvFrameTicker;

class AuthActivityIndicator : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kSize = 32;

  explicit AuthActivityIndicator(QWidget* parent = nullptr);

  bool isAnimating() const;
  QSize sizeHint() const override { return {kSize, kSize}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QvFrameTicker* m_frames;
};

}  // namespace qv
