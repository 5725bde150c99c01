// Placement of the bottom sheet in its parent and the layout of its title, content and actions.
#include "views/components/qv_bottom_sheet.h"

#include "views/components/qv_text_label.h"

#include <QEvent>
#include <QLabel>

#include <algorithm>
#include <cmath>
#include <set>

namespace qv {

namespace {

constexpr int kBottomSheetPadding = 20;
constexpr int kBottomSheetTitleGap = 20;
constexpr int kActionsGap = 16;
constexpr int kActionSpacing = 12;
constexpr int kActionLineSpacing = 8;

QvOverlayCard::Style sheetStyle() {
  return {.radius = tokens::radiusSheet,
          .squareBottom = true,
          .insets = QMargins(kBottomSheetPadding, kBottomSheetPadding, kBottomSheetPadding, kBottomSheetPadding),
          .shadow = tokens::shadowLarge};
}

}  // namespace

namespace {

// Holds the content and cuts it off where it ends: content that cannot shrink far enough keeps
// its minimum size and is clipped here rather than running under the actions.
class Slot final : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  bool event(QEvent* event) override {
    // The content's size changes travel on to the column, which has no layout to hear them.
    if (event->type() == QEvent::LayoutRequest) updateGeometry();
    return QWidget::event(event);
  }
  void resizeEvent(QResizeEvent*) override {
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) child->setGeometry(rect());
  }
};

}  // namespace

// Title on top, actions at the bottom, the content in what is left between them. Laid out by
// hand because the content must give way even below its own minimum size.
class QvBottomSheet::Column final : public QWidget {
 public:
  explicit Column(QWidget* parent = nullptr)
      : QWidget(parent), m_title(createQvTextLabel(tokens::headlineMedium, this)), m_slot(new Slot(this)) {
    m_title->setWordWrap(true);
  }

  QLabel* title() const { return m_title; }

  void setParts(const QString& title, QWidget* child, const std::vector<QWidget*>& actions) {
    m_title->setText(title);
    std::set<QWidget*> kept(actions.begin(), actions.end());
    kept.insert(child);
    const auto drop = [&kept](QWidget* old) {
      if (!old || kept.count(old)) return;
      old->hide();
      old->deleteLater();
    };
    drop(m_child);
    for (QWidget* old : m_actions) drop(old);
    m_child = child;
    m_actions.assign(actions.begin(), actions.end());
    for (QWidget* w : actions) adopt(w, this);
    adopt(child, m_slot);
    relayout();
    updateGeometry();
  }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override {
    return titleHeight(width) + kBottomSheetTitleGap + QvOverlayCard::preferredHeight(m_child, width) + kActionsGap +
           actionLines(width).height;
  }
  QSize sizeHint() const override { return QSize(0, heightForWidth(width())); }

 protected:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::LayoutRequest) {
      relayout();
      updateGeometry();
    }
    return QWidget::event(event);
  }
  void resizeEvent(QResizeEvent*) override { relayout(); }

 private:
  struct Lines {
    std::vector<QRect> places;  // one per action, from the top left of the action row
    int height = 0;
  };

  static void adopt(QWidget* widget, QWidget* parent) {
    if (!widget) return;
    widget->setParent(parent);
    widget->show();
  }

  int titleHeight(int width) const { return m_title->heightForWidth(width); }

  // Actions keep their natural size and fill lines from the end; a line that is full wraps.
  Lines actionLines(int width) const {
    Lines lines;
    std::vector<std::vector<std::pair<std::size_t, QSize>>> rows(1);
    int used = 0;
    for (std::size_t i = 0; i < m_actions.size(); ++i) {
      QSize size = m_actions[i]->sizeHint().boundedTo(QSize(width, QWIDGETSIZE_MAX));
      const int needed = rows.back().empty() ? size.width() : used + kActionSpacing + size.width();
      if (!rows.back().empty() && needed > width) {
        rows.emplace_back();
        used = size.width();
      } else {
        used = needed;
      }
      rows.back().emplace_back(i, size);
    }
    lines.places.resize(m_actions.size());
    int y = 0;
    for (const auto& row : rows) {
      if (row.empty()) continue;
      int rowWidth = -kActionSpacing;
      int rowHeight = 0;
      for (const auto& [index, size] : row) {
        rowWidth += kActionSpacing + size.width();
        rowHeight = std::max(rowHeight, size.height());
      }
      if (y > 0) y += kActionLineSpacing;
      int x = width - rowWidth;
      for (const auto& [index, size] : row) {
        lines.places[index] = QRect(QPoint(x, y), size);
        x += size.width() + kActionSpacing;
      }
      y += rowHeight;
    }
    lines.height = y;
    return lines;
  }

  void relayout() {
    const int w = width();
    const int titleH = titleHeight(w);
    m_title->setGeometry(0, 0, w, titleH);
    const Lines lines = actionLines(w);
    const int actionsTop = height() - lines.height;
    for (std::size_t i = 0; i < m_actions.size(); ++i) {
      m_actions[i]->setGeometry(lines.places[i].translated(0, actionsTop));
    }
    // The content's natural height when the card has it; less when the card is held to its limit.
    const int top = titleH + kBottomSheetTitleGap;
    m_slot->setGeometry(0, top, w, std::max(0, actionsTop - kActionsGap - top));
  }

  QLabel* m_title;
  Slot* m_slot;
  QPointer<QWidget> m_child;
  std::vector<QPointer<QWidget>> m_actions;
};

QvBottomSheet::QvBottomSheet(Params params, QWidget* parent)
    : QvOverlayCard(sheetStyle(), params.width, parent), m_params(std::move(params)) {
  m_column = new Column();
  m_column->setParts(m_params.title, m_params.child, m_params.actions);
  setContent(m_column);
  watchParent();
  place();
}

void QvBottomSheet::setParams(Params params) {
  m_params = std::move(params);
  setPreferredWidth(m_params.width);
  m_column->setParts(m_params.title, m_params.child, m_params.actions);
  place();
}

QLabel* QvBottomSheet::titleLabel() const { return m_column->title(); }

void QvBottomSheet::place() {
  const QWidget* area = parentWidget();
  if (!area) return;
  // Desktop windows have no safe-area insets to keep clear of.
  const QRect room = area->rect();
  setHeightLimit(int(std::floor(room.height() * kMaxHeightFraction)));
  const int width = std::min(preferredWidth(), room.width());
  const int height = heightForWidth(width);
  setGeometry(room.left() + (room.width() - width) / 2, room.bottom() + 1 - height, width, height);
}

void QvBottomSheet::watchParent() {
  if (m_watchedParent == parentWidget()) return;
  if (m_watchedParent) m_watchedParent->removeEventFilter(this);
  m_watchedParent = parentWidget();
  if (m_watchedParent) m_watchedParent->installEventFilter(this);
}

void QvBottomSheet::contentHintChanged() {
  QvOverlayCard::contentHintChanged();
  place();
}

bool QvBottomSheet::event(QEvent* event) {
  // The overlay layer adopts the sheet after it is built.
  if (event->type() == QEvent::ParentChange) {
    watchParent();
    place();
  }
  return QvOverlayCard::event(event);
}

bool QvBottomSheet::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_watchedParent && event->type() == QEvent::Resize) place();
  return QvOverlayCard::eventFilter(watched, event);
}

}  // namespace qv
