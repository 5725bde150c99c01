// The sheet the app search stands on: an entry of the window's overlay layer that dims the whole
// window and holds a white card with rounded top corners on its bottom edge, centred, 1000 wide
// (less in a narrower window) and 80 % of the window's height. The content is given at least
// 480 of height and scrolls when the card is lower. A press outside the card or Escape closes
// it; the focus goes back to where it was.
#pragma once

#include <QMargins>
#include <QPointer>
#include <QWidget>

#include <functional>

class QScrollArea;

namespace qv {

class AppSearchSheet final : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    QWidget* content;               // taken over
    std::function<void()> onClosed;  // once, however the sheet closes, after the focus went back
  };

  static constexpr int kWidth = 1000;
  static constexpr qreal kHeightFraction = 0.8;
  static constexpr int kMinContentHeight = 480;
  static constexpr QMargins kInsets{24, 20, 24, 16};  // between the card's edge and the content

  // Shows the sheet over `anchor`'s window at once.
  static AppSearchSheet* show(QWidget* anchor, Params params);

  QWidget* card() const;
  QScrollArea* scrollArea() const { return m_scroll; }
  bool isClosed() const { return m_closed; }
  // Takes the sheet away (deleted once control returns to the event loop). Only the first call
  // does anything.
  void closeSheet();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  class Card;

  AppSearchSheet(Params params, QWidget* layer);
  void place();

  Params m_params;
  Card* m_card = nullptr;
  QScrollArea* m_scroll = nullptr;
  QPointer<QWidget> m_previousFocus;
  bool m_closed = false;
};

}  // namespace qv
