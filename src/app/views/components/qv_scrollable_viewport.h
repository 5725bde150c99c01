// A scroll container that gives its child at least a minimum canvas: the larger of the room and
// the minimum in each direction, so a window smaller than the minimum scrolls to the rest.
#pragma once

#include <QWidget>

class QScrollArea;

namespace qv {

class QvScrollableViewport : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    QWidget* child;  // taken over; a new child replaces (and deletes) the one before
    int minHeight;
    int minWidth;
  };

  explicit QvScrollableViewport(Params params, QWidget* parent = nullptr);

  void setParams(Params params);

  QWidget* child() const { return m_child; }
  QScrollArea* scrollArea() const { return m_scroll; }
  // The box the child is laid out in.
  QWidget* canvas() const { return m_canvas; }

 private:
  QScrollArea* m_scroll = nullptr;
  QWidget* m_canvas = nullptr;
  QWidget* m_child = nullptr;
};

}  // namespace qv
