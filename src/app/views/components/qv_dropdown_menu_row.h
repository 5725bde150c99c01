// One value in a dropdown menu: its leading visual, its label, and a check on the current value.
#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace qv {

class QvDropdownMenuRow final : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    QString label;
    std::optional<QPixmap> leading = {};
    bool enabled = true;  // a row that may not be chosen is drawn faint and ignores input
    bool current = false;
    std::function<void()> onPressed = {};
  };

  static constexpr int kHeight = 44;

  explicit QvDropdownMenuRow(Params params, QWidget* parent = nullptr);

  const Params& params() const { return m_params; }
  // The width that shows the whole label.
  static int naturalWidth(const QString& label, const std::optional<QPixmap>& leading, bool current);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  friend class QvDropdownMenuRowAccessible;

  void press();

  Params m_params;
  bool m_hovered = false;
  bool m_pressed = false;
};

}  // namespace qv
