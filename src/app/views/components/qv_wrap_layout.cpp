// Line breaking of the wrap layout; hidden items take no room.
#include "views/components/qv_wrap_layout.h"

#include <QWidget>

#include <algorithm>

namespace qv {

// Breaks items into lines in one greedy pass, arrange(), which serves for measuring and for
// placing: heightForWidth() runs it without touching the items and setGeometry() runs it again to
// move them, so the height asked for and the lines laid out follow the same rules. The layout owns
// its items and deletes them when it is destroyed.
QvWrapLayout::QvWrapLayout(int spacing, QWidget* parent) : QLayout(parent), m_gap(spacing) {
  setContentsMargins(0, 0, 0, 0);
}

QvWrapLayout::~QvWrapLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void QvWrapLayout::addItem(QLayoutItem* item) { m_items.append(item); }

int QvWrapLayout::count() const { return static_cast<int>(m_items.size()); }

// value() gives null for an index out of range, the end mark that walks over a layout's items rely
// on.
QLayoutItem* QvWrapLayout::itemAt(int index) const { return m_items.value(index); }

QLayoutItem* QvWrapLayout::takeAt(int index) {
  if (index < 0 || index >= m_items.size()) return nullptr;
  return m_items.takeAt(index);
}

Qt::Orientations QvWrapLayout::expandingDirections() const { return {}; }

int QvWrapLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize QvWrapLayout::sizeHint() const {
  // One line when there is room for it.
  int width = 0;
  int height = 0;
  for (QLayoutItem* item : m_items) {
    if (item->isEmpty()) continue;
    width += (width > 0 ? m_gap : 0) + item->sizeHint().width();
    height = std::max(height, item->sizeHint().height());
  }
  const QMargins m = contentsMargins();
  return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

// The largest single minimum counts, not a sum, since a line may break between any two items.
QSize QvWrapLayout::minimumSize() const {
  QSize size;
  for (QLayoutItem* item : m_items) {
    if (!item->isEmpty()) size = size.expandedTo(item->minimumSize());
  }
  const QMargins m = contentsMargins();
  return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void QvWrapLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  arrange(rect, true);
}

int QvWrapLayout::arrange(const QRect& rect, bool apply) const {
  const QRect area = rect.marginsRemoved(contentsMargins());
  int top = area.top();
  QList<QLayoutItem*> line;
  int lineWidth = 0;
  int lineHeight = 0;
  const auto flush = [&] {
    if (line.isEmpty()) return;
    if (apply) {
      int x = area.left();
      for (QLayoutItem* item : line) {
        const QSize size = item->sizeHint();
        item->setGeometry(QRect(QPoint(x, top + (lineHeight - size.height()) / 2), size));
        x += size.width() + m_gap;
      }
    }
    top += lineHeight + m_gap;
    line.clear();
    lineWidth = 0;
    lineHeight = 0;
  };
  for (QLayoutItem* item : m_items) {
    if (item->isEmpty()) continue;
    const QSize size = item->sizeHint();
    // The first item of a line stays there even when it is wider than the area. With a gap of 8
    // and an area of 100, items of 40 and 40 take 88 and fit; a third of 30 would need 126 and
    // opens a new line.
    if (!line.isEmpty() && lineWidth + m_gap + size.width() > area.width()) flush();
    lineWidth += (line.isEmpty() ? 0 : m_gap) + size.width();
    lineHeight = std::max(lineHeight, size.height());
    line.append(item);
  }
  flush();
  const QMargins m = contentsMargins();
  // Each flushed line leaves a gap below it, so the last gap is taken off; with no visible item
  // that would give a negative height, hence the floor at 0.
  return std::max(0, top - m_gap - area.top()) + m.top() + m.bottom();
}

}  // namespace qv
