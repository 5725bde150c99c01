// Lays widgets out in a row at their natural sizes, starting a new line when the width runs
// out, each line's items vertically centred; toolbars that must fit narrow panes use it.
#pragma once

#include <QLayout>
#include <QList>

namespace qv {

class QvWrapLayout final : public QLayout {
 public:
  // `spacing` between items on a line and between lines.
  explicit QvWrapLayout(int spacing, QWidget* parent = nullptr);
  ~QvWrapLayout() override;

  void addItem(QLayoutItem* item) override;
  int count() const override;
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSize() const override;
  void setGeometry(const QRect& rect) override;

 private:
  // Places the items when `apply`, and returns the height the lines take.
  int arrange(const QRect& rect, bool apply) const;

  QList<QLayoutItem*> m_items;
  int m_gap;
};

}  // namespace qv
