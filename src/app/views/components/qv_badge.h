// A short tone-coloured label on a light tint of its tone, with an optional glyph before it,
// and the badges the program shows everywhere (temporary, removed from the store, paused, demo).
#pragma once

#include "views/components/qv_icon.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

namespace qv {

enum class QvBadgeTone { neutral, info, blue, success, green, warning, orange, danger, purple };
enum class QvBadgeSize { small };
enum class QvBadgeVariant { soft };  // the tone colour at 12 % behind the label

class QvBadge : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    QString label;
    QvBadgeTone tone;
    QvBadgeSize size = QvBadgeSize::small;
    QvBadgeVariant variant = QvBadgeVariant::soft;
    std::optional<QvIcon> icon = {};

    bool operator==(const Params&) const = default;
  };

  explicit QvBadge(Params params, QWidget* parent = nullptr);

  const Params& params() const { return m_params; }
  void setParams(Params params);

  static QColor toneColor(QvBadgeTone tone);
  // The tone colour at 12 % opacity.
  static QColor backgroundColor(QvBadgeTone tone);

  // "Temporal": a temporary app.
  static Params temporary();
  // "Retirada de App Store", with the prohibition glyph.
  static Params removedFromStore();
  // "Pausada": tracking is paused.
  static Params paused();
  // "DEMO": the workspace runs on demo data.
  static Params demo();

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Params m_params;
};

}  // namespace qv
