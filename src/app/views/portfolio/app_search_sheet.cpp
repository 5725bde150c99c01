// Backdrop, card placement and closing of the app search sheet.
#include "views/portfolio/app_search_sheet.h"

#include "views/components/qv_overlay_card.h"
#include "views/components/qv_overlay_layer.h"
#include "views/components/qv_shadow.h"
#include "views/components/qv_tokens.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace qv {

// The white card; presses on its blank parts stay on it.
class AppSearchSheet::Card final : public QvOverlayCard {
 public:
  Card(QWidget* content, QWidget* parent)
      : QvOverlayCard({.radius = tokens::radiusSheet,
                       .squareBottom = true,
                       .insets = kInsets,
                       .shadow = tokens::shadowLarge},
                      kWidth, parent) {
    setContent(content);
  }

 protected:
  // Accepting ends the event here; ignored, it would rise to the sheet's own handler.
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
};

// Builds the sheet as a child of the anchor's overlay layer, sizes it and registers it there, so
// the anchor must be in a window that has such a layer. Closing runs through closeSheet(), whether
// it starts from a press, Escape or the scope.
AppSearchSheet* AppSearchSheet::show(QWidget* anchor, Params params) {
  QvOverlayLayer* layer = QvOverlayLayer::of(anchor);
  auto* sheet = new AppSearchSheet(std::move(params), layer);
  // Comes before place(), which works out the card from the sheet's own size.
  sheet->setGeometry(layer->rect());
  sheet->place();
  layer->addEntry(sheet, {.openedFrom = anchor, .closeWithScope = [sheet] { sheet->closeSheet(); }});
  // The sheet is the connection's context, so the connection ends with it.
  connect(layer, &QvOverlayLayer::areaChanged, sheet, [sheet, layer] {
    sheet->setGeometry(layer->rect());
    sheet->place();
  });
  return sheet;
}

AppSearchSheet::AppSearchSheet(Params params, QWidget* layer)
    : QWidget(layer), m_params(std::move(params)), m_previousFocus(QApplication::focusWidget()) {
  setObjectName(QStringLiteral("app-search-sheet"));
  setFocusPolicy(Qt::NoFocus);
  m_scroll = new QScrollArea();
  m_scroll->setObjectName(QStringLiteral("app-search-sheet-scroll"));
  m_scroll->setFrameShape(QFrame::NoFrame);
  m_scroll->setWidgetResizable(true);
  m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_scroll->setAutoFillBackground(false);
  m_scroll->viewport()->setAutoFillBackground(false);
  // In a window 500 high the card gets 400, less than the content's minimum plus insets, so the
  // content scrolls.
  m_params.content->setMinimumHeight(kMinContentHeight);
  // setWidget() turns the content's background filling on, so switching it off has to come
  // afterwards.
  m_scroll->setWidget(m_params.content);
  // The card's white shows through; the scroll area would paint the window's ground.
  m_params.content->setAutoFillBackground(false);
  m_card = new Card(m_scroll, this);
}

QWidget* AppSearchSheet::card() const { return m_card; }

void AppSearchSheet::place() {
  // A 1400 by 900 window gives a card 1000 by 720 at (200, 180); one 800 wide gives the full 800
  // at left 0.
  const int width = std::min(kWidth, this->width());
  const int height = int(std::lround(this->height() * kHeightFraction));
  m_card->setGeometry((this->width() - width) / 2, this->height() - height, width, height);
  // The sheet paints the shadow around the card, so it must repaint when the card moves.
  update();
}

void AppSearchSheet::closeSheet() {
  if (m_closed) return;
  // Set before anything else, since removing the entry, moving the focus or the callback could
  // call in here again.
  m_closed = true;
  const QPointer<QWidget> previous = m_previousFocus;
  // A copy: the callback may take the sheet's owner away.
  const auto onClosed = m_params.onClosed;
  if (auto* layer = qobject_cast<QvOverlayLayer*>(parentWidget())) layer->removeEntry(this);
  // A widget that has since been deleted, hidden or disabled is passed over, and the focus is left
  // as it is.
  if (previous && previous->isVisible() && previous->isEnabled()) previous->setFocus(Qt::OtherFocusReason);
  if (onClosed) onClosed();
}

void AppSearchSheet::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(rect(), tokens::modalBackdrop);
  // Painted by the sheet because a child widget cannot draw outside its own rectangle.
  paintQvShadow(painter, QRectF(m_card->geometry()), tokens::radiusSheet, tokens::shadowLarge);
}

void AppSearchSheet::mousePressEvent(QMouseEvent* event) {
  event->accept();
  // Presses the sheet's own widgets leave unhandled rise to here too; only the dimmed window
  // outside the card closes it.
  if (!m_card->geometry().contains(event->position().toPoint())) closeSheet();
}

void AppSearchSheet::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
// Keeps scrolling that the content leaves unused, such as at the end of its range, from rising to
// the layer.
void AppSearchSheet::wheelEvent(QWheelEvent* event) { event->accept(); }

void AppSearchSheet::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    closeSheet();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace qv
