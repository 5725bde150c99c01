// The bottom sheet: a card standing on the bottom edge of its parent (the overlay layer, which
// covers the window), centred, at most 90 % of the parent's height, with a title, the content
// and a row of actions aligned to the end that wraps when narrow. When the card reaches its
// limit the content shrinks; title and actions stay whole.
#pragma once

#include "views/components/qv_overlay_card.h"

#include <QPointer>
#include <QString>

#include <vector>

class QLabel;

namespace qv {

class QvBottomSheet : public QvOverlayCard {
  Q_OBJECT

 public:
  struct Params {
    QString title;
    QWidget* child;                 // the sheet takes it over
    std::vector<QWidget*> actions;  // usually QvButtons; the sheet takes them over
    int width;
  };

  static constexpr qreal kMaxHeightFraction = 0.9;

  explicit QvBottomSheet(Params params, QWidget* parent = nullptr);

  const Params& params() const { return m_params; }
  // Controls no longer given are deleted.
  void setParams(Params params);

  QLabel* titleLabel() const;

 protected:
  void contentHintChanged() override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class Column;

  // Stands on the parent's bottom edge, centred, as wide as asked or as the parent allows.
  void place();
  void watchParent();

  Params m_params;
  Column* m_column = nullptr;
  QPointer<QWidget> m_watchedParent;
};

}  // namespace qv
