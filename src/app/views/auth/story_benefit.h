// A benefit of the product story: a pill-shaped chip with a glyph and a short text, drawn light
// on the story's coloured ground.
#pragma once

#include "views/components/qv_icon.h"

#include <QString>
#include <QWidget>

namespace qv {

class StoryBenefit : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    QvIcon icon;
    QString text;

    bool operator==(const Params&) const = default;
  };

  explicit StoryBenefit(Params params, QWidget* parent = nullptr);

  const Params& params() const { return m_params; }
  void setParams(Params params);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Params m_params;
};

}  // namespace qv
