// One glyph of the icon set as a widget of its own size, with an optional tooltip (the toast's
// tone glyph, the state panels' glyph, menu entries).
#pragma once

#include "views/components/qv_icon.h"

#include <QColor>
#include <QString>
#include <QWidget>

namespace qv {

class QvGlyph : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    QvIcon icon;
    int size;
    QColor color;
    QString tooltip = {};

    bool operator==(const Params&) const = default;
  };

  explicit QvGlyph(Params params, QWidget* parent = nullptr);

  const Params& params() const { return m_params; }
  void setParams(Params params);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void apply();

  Params m_params;
};

}  // namespace qv
