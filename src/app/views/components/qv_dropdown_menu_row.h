// One value in a dropdown menu: its leading visual, its label, and a check on the current value.
#pragma once

#include "views/components/qv_dropdown_placement.h"
#include "views/components/qv_pressable_widget.h"

#include <QPixmap>
#include <QString>

#include <functional>
#include <optional>

namespace qv {

class QvDropdownMenuRow final : public QvPressableWidget {
  Q_OBJECT

 public:
  struct Params {
    QString label;
    std::optional<QPixmap> leading = {};
    bool enabled = true;  // a row that may not be chosen is drawn faint and ignores input
    bool current = false;
    std::function<void()> onPressed = {};
  };

  static constexpr int kHeight = kMenuRowHeight;

  explicit QvDropdownMenuRow(Params params, QWidget* parent = nullptr);

  const Params& params() const { return m_params; }
  // The width that shows the whole label.
  static int naturalWidth(const QString& label, const std::optional<QPixmap>& leading, bool current);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  bool canPress() const override { return m_params.enabled; }
  void press() override;
  void describeState(QAccessible::State& state) const override;
  void paintEvent(QPaintEvent* event) override;

 private:
  Params m_params;
};

}  // namespace qv
