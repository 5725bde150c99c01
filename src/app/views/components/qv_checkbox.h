// A three-state checkbox: ticked, unticked, or indeterminate when the value is none. A press
// reports the next state; the caller passes the new value back in.
#pragma once

#include "views/components/qv_pressable_widget.h"

#include <functional>
#include <optional>

class QBoxLayout;

namespace qv {

class QvCheckbox : public QvPressableWidget {
  Q_OBJECT

 public:
  struct Params {
    std::optional<bool> value;  // none: indeterminate
    bool enabled = true;
    std::function<void(std::optional<bool>)> onChanged = {};
  };

  static constexpr int kSize = 32;  // compact density

  explicit QvCheckbox(Params params, QWidget* parent = nullptr);

  const Params& params() const { return m_params; }
  void setParams(Params params);

  // Unticked → ticked → indeterminate → unticked.
  static std::optional<bool> nextValue(std::optional<bool> value);

  QSize sizeHint() const override;

 protected:
  bool canPress() const override { return m_params.enabled; }
  void press() override;
  void describeState(QAccessible::State& state) const override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void apply();

  Params m_params;
};

// A ticked checkbox named `name` with its caption on its right, added to `column` as one line; the
// caption also names the box for screen readers.
QvCheckbox* addQvCaptionedCheckbox(const QString& caption, const QString& name, QBoxLayout* column, QWidget* parent);

}  // namespace qv
