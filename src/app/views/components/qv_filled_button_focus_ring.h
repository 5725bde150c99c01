// The keyboard focus ring of a filled button (primary or danger tone). Such a button marks its
// focus with an accent-coloured border, which cannot be told from its accent or red fill; this
// draws a white ring just inside the face while the button shows its focus, on top of it. Buttons
// of the other tones show their own border and get nothing drawn over them.
#pragma once

#include <QWidget>

namespace qv {

class QvButton;

class QvFilledButtonFocusRing final : public QWidget {
  Q_OBJECT

 public:
  static constexpr qreal kInset = 3;
  static constexpr qreal kWidth = 2;

  // Owned by `button`; follows its size and repaints with it.
  static QvFilledButtonFocusRing* attach(QvButton* button);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  explicit QvFilledButtonFocusRing(QvButton* button);

  QvButton* m_button;
};

}  // namespace qv
