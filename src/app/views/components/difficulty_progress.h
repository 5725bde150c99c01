// A keyword difficulty from 0 to 100 as a bar and its value with one decimal. The filled part
// shows the left share of one green-amber-red gradient spanning the whole bar, so a low value ends
// in green and a high one in red; there are no bands. Announced as one element.
#pragma once

#include <QWidget>

namespace qv {

class DifficultyProgress final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kBarHeight = 8;
  static constexpr int kValueWidth = 34;
  static constexpr int kGap = 8;

  explicit DifficultyProgress(double difficulty, QWidget* parent = nullptr);

  // The difficulty held to 0..100.
  double value() const { return m_value; }
  // The value as written: one decimal.
  QString valueText() const;

  QSize sizeHint() const override { return {125, 20}; }
  QSize minimumSizeHint() const override { return {kValueWidth + kGap + 16, 20}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double m_value;
};

}  // namespace qv
