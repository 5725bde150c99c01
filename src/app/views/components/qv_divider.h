// A one-pixel line across the full width, with no space around it.
#pragma once

#include <QWidget>

namespace qv {

enum class QvDividerOrientation { horizontal };
enum class QvDividerStrength { subtle };

class QvDivider : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    QvDividerOrientation orientation = QvDividerOrientation::horizontal;
    QvDividerStrength strength = QvDividerStrength::subtle;

    // Lets setParams skip the repaint when nothing changed; a field added here joins the
    // comparison by itself.
    bool operator==(const Params&) const = default;
  };

  explicit QvDivider(Params params, QWidget* parent = nullptr);

  const Params& params() const { return m_params; }
  // Repaints without asking for a new layout, since both size hints are the same for all params.
  void setParams(Params params);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Params m_params;
};

}  // namespace qv
