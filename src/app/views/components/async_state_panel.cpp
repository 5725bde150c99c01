// Layout, frames and texts of the state panel, and the panel for an application error.
#include "views/components/async_state_panel.h"

#include "l10n/app_localizations_context.h"
#include "views/components/qv_action_button.h"
#include "views/components/qv_button.h"
#include "views/components/qv_frame_ticker.h"
#include "views/components/qv_icon.h"
#include "views/components/qv_spinner.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_tokens.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace qv {

namespace {

// Lays out a glyph or spinner, two texts and an optional button in a column, inside a box that a
// custom layout sizes and places. The parameters are the single source: apply pushes them into the
// child widgets, sets padding and size policy, and then invalidates the layout, because its widths
// are measured from those same widgets. The panel itself paints only the box's background and
// border, around wherever the layout has put the box.
constexpr int kEmblemSize = 38;
constexpr int kAsyncStatePanelSpinnerSize = 36;
constexpr qreal kAsyncStatePanelSpinnerStroke = 2;
constexpr int kAsyncStatePanelTitleGap = 12;
constexpr int kMessageGap = 4;
constexpr int kActionGap = 16;
constexpr int kUnboxedPadding = 20;
constexpr int kBoxPadding = 28;
constexpr int kBoxBorder = 1;
constexpr qreal kAsyncStatePanelBoxRadius = tokens::radiusLarge;

// Loading is listed only to complete the switch, since the emblem paints a spinner then and does
// not ask for an icon. The last return covers values outside the enumeration.
QvIcon stateIcon(QvAsyncState state) {
  switch (state) {
    case QvAsyncState::loading:
    case QvAsyncState::error:
      return QvIcon::error;
    case QvAsyncState::empty:
      return QvIcon::inbox;
    case QvAsyncState::offline:
      return QvIcon::cloudOff;
    case QvAsyncState::permissionRequired:
      return QvIcon::lock;
  }
  return QvIcon::error;
}

QLabel* centredLabel(const tokens::TextStyle& style, QWidget* parent) {
  QLabel* label = createQvTextLabel(style, parent);
  // Wrapping makes the label's height depend on its width, which is why the frame layout works
  // with heightForWidth.
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  return label;
}

// The width of the label's text with no wrapping other than its own line breaks.
int naturalTextWidth(const QLabel* label) {
  // The rectangle is far wider than a text will be and no wrap flag is passed, so only line breaks
  // in the text itself start a new line.
  const QRectF room(0, 0, 1e6, 1e6);
  const qreal text = QFontMetricsF(label->font()).boundingRect(room, Qt::AlignLeft | Qt::AlignTop, label->text()).width();
  const QMargins m = label->contentsMargins();
  // Rounded up, because a label even a fraction of a pixel too narrow would wrap its last word.
  return int(std::ceil(text)) + 2 * label->margin() + m.left() + m.right();
}

// The callback is left out because std::function objects cannot be compared for equality.
// setParams makes up for this by refreshing the button in any case.
bool asyncStatePanelDrawsSame(const AsyncStatePanel::Params& a, const AsyncStatePanel::Params& b) {
  return a.state == b.state && a.title == b.title && a.message == b.message && a.action == b.action &&
         a.variant == b.variant;
}

}  // namespace

// The spinner while loading, else the state's glyph.
class AsyncStatePanel::Emblem final : public QWidget {
 public:
  explicit Emblem(QWidget* parent) : QWidget(parent), m_frames(new QvFrameTicker(this)) {
    setFixedSize(kEmblemSize, kEmblemSize);
  }

  void setState(QvAsyncState state) {
    m_state = state;
    // Loading is the one state that moves, so frames are wanted only then.
    m_frames->setWanted(state == QvAsyncState::loading);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QRectF box(rect());
    if (m_state == QvAsyncState::loading) {
      const QPointF centre = box.center();
      paintQvSpinner(painter,
                     QRectF(centre.x() - kAsyncStatePanelSpinnerSize / 2.0, centre.y() - kAsyncStatePanelSpinnerSize / 2.0, kAsyncStatePanelSpinnerSize, kAsyncStatePanelSpinnerSize),
                     kAsyncStatePanelSpinnerStroke, tokens::primary);
      return;
    }
    paintQvIcon(painter, stateIcon(m_state), box, tokens::faintText);
  }

 private:
  QvFrameTicker* m_frames;
  QvAsyncState m_state = QvAsyncState::loading;
};

// Places the panel's one child, the box around the column: a card at its natural width, bounded
// by the room and centred in it; every other frame across the whole room. The height follows the
// width the box really gets, so wrapped labels always get the lines they need.
class AsyncStatePanel::FrameLayout final : public QLayout {
 public:
  explicit FrameLayout(AsyncStatePanel* panel) : QLayout(panel), m_panel(panel) { setContentsMargins(0, 0, 0, 0); }
  // A layout owns its items, so the item is deleted here. The box widget is not, as it belongs to
  // the panel.
  ~FrameLayout() override { delete m_box; }

  void addItem(QLayoutItem* item) override {
    // There is room for one item only; a second one replaces the first.
    delete m_box;
    m_box = item;
  }
  int count() const override { return m_box ? 1 : 0; }
  QLayoutItem* itemAt(int index) const override { return index == 0 ? m_box : nullptr; }
  // Emptying the slot passes ownership to the caller and keeps the destructor from deleting the
  // item again.
  QLayoutItem* takeAt(int index) override { return index == 0 ? std::exchange(m_box, nullptr) : nullptr; }

  Qt::Orientations expandingDirections() const override {
    return m_box ? m_box->expandingDirections() : Qt::Orientations();
  }
  QSize sizeHint() const override {
    if (!m_box) return {};
    const int width = m_panel->naturalBoxWidth();
    return {width, m_box->heightForWidth(width)};
  }
  QSize minimumSize() const override { return m_box ? m_box->minimumSize() : QSize(); }
  bool hasHeightForWidth() const override { return true; }
  // The width is first reduced to what the box will get. Measuring a card at the full room width
  // would give too few text lines and too small a height.
  int heightForWidth(int width) const override { return m_box ? m_box->heightForWidth(boxWidth(width)) : 0; }

  void setGeometry(const QRect& room) override {
    QLayout::setGeometry(room);
    if (!m_box) return;
    const int width = boxWidth(room.width());
    int height = room.height();
    int top = room.y();
    // A box keeps to its content's height in the middle of a taller room; without a box the
    // column centres itself in all of it.
    if (m_panel->boxed()) {
      // For a card with a natural width of 300 that needs 180 in height, a room of 600 by 400
      // gives a top offset of 110 and a left offset of 150. In a room that is too low, the height
      // is cut to the room and the offset is 0.
      height = std::min(height, m_box->heightForWidth(width));
      top += (room.height() - height) / 2;
    }
    m_box->setGeometry(QRect(room.x() + (room.width() - width) / 2, top, width, height));
  }

 private:
  int boxWidth(int roomWidth) const {
    if (m_panel->m_params.variant != AsyncStatePanelVariant::card) return roomWidth;
    return std::min(roomWidth, m_panel->naturalBoxWidth());
  }

  AsyncStatePanel* m_panel;
  // The layout item that wraps the panel's box widget, not the widget itself; null until addWidget
  // and after takeAt.
  QLayoutItem* m_box = nullptr;
};

AsyncStatePanel::AsyncStatePanel(Params params, QWidget* parent) : QWidget(parent), m_params(std::move(params)) {
  m_outer = new FrameLayout(this);
  m_box = new QWidget(this);
  m_outer->addWidget(m_box);

  m_column = new QVBoxLayout(m_box);
  m_column->setSpacing(0);
  // This stretch and the one at the end share spare height equally, which keeps the column centred
  // in a tall room.
  m_column->addStretch(1);
  m_emblem = new Emblem(m_box);
  m_column->addWidget(m_emblem, 0, Qt::AlignHCenter);
  m_column->addSpacing(kAsyncStatePanelTitleGap);
  m_title = centredLabel(tokens::headlineSmall, m_box);
  m_column->addWidget(m_title);
  m_column->addSpacing(kMessageGap);
  m_message = centredLabel(tokens::bodySmall, m_box);
  m_column->addWidget(m_message);

  m_actionRow = new QWidget(m_box);
  auto* actionLayout = new QVBoxLayout(m_actionRow);
  // The gap above the button belongs to the row, so hiding the row removes the gap as well.
  actionLayout->setContentsMargins(0, kActionGap, 0, 0);
  m_action = new QvButton(actionParams(), m_actionRow);
  actionLayout->addWidget(m_action, 0, Qt::AlignHCenter);
  m_column->addWidget(m_actionRow);
  m_column->addStretch(1);
  apply();
}

void AsyncStatePanel::setParams(Params params) {
  // Compared before the move below overwrites the old parameters.
  const bool same = asyncStatePanelDrawsSame(m_params, params);
  m_params = std::move(params);
  // The button takes the new command even when nothing drawn changed.
  m_action->setParams(actionParams());
  if (same) return;
  apply();
}

QvButton::Params AsyncStatePanel::actionParams() const {
  // Without a callback the button shows its inactive look.
  return qvActionButtonParams(m_params.action, QvButtonTone::primary, QvButtonSize::medium, m_params.onAction);
}

// The widest part decides. With a title of 120, a message of 200 and a button of 90, a card is 200
// plus 29 of padding on each side, so 258. The labels, button and margins must already be up to
// date, which is why apply invalidates the layout last.
int AsyncStatePanel::naturalBoxWidth() const {
  int content = std::max({kEmblemSize, naturalTextWidth(m_title), naturalTextWidth(m_message)});
  // The button keeps a size even while its row is hidden, so it counts only when there is an
  // action.
  if (m_params.action) content = std::max(content, m_action->sizeHint().width());
  const QMargins padding = m_column->contentsMargins();
  return content + padding.left() + padding.right();
}

bool AsyncStatePanel::boxed() const {
  return m_params.variant == AsyncStatePanelVariant::card || m_params.variant == AsyncStatePanelVariant::fullPage;
}

void AsyncStatePanel::apply() {
  const AsyncStatePanelVariant variant = m_params.variant;
  // The border is painted inside the box, so its width is added to the padding: 29 on each side
  // when boxed, 20 otherwise.
  const int padding = boxed() ? kBoxBorder + kBoxPadding : kUnboxedPadding;
  m_column->setContentsMargins(padding, padding, padding, padding);
  // A box's height follows its width, so no frame caps the panel at the height of its hint: that
  // hint is the height at the natural width, short of what a narrower room needs.
  switch (variant) {
    case AsyncStatePanelVariant::card:
      setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
      break;
    case AsyncStatePanelVariant::fullPage:
      setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
      break;
    case AsyncStatePanelVariant::inline_:
    case AsyncStatePanelVariant::tableBody:
      setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
      break;
  }

  m_emblem->setState(m_params.state);
  m_title->setText(m_params.title);
  m_message->setText(m_params.message);

  m_actionRow->setVisible(m_params.action.has_value());
  m_action->setParams(actionParams());
  // The natural width may have changed with the texts or the frame.
  m_outer->invalidate();
  // Tells the surrounding layout to ask for the size again; invalidating the inner layout alone
  // concerns only this panel.
  updateGeometry();
  update();
}

QvButton* AsyncStatePanel::actionButton() const { return m_params.action ? m_action : nullptr; }

QRect AsyncStatePanel::boxRect() const { return boxed() ? m_box->geometry() : QRect(); }

void AsyncStatePanel::paintEvent(QPaintEvent*) {
  if (!boxed()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal half = kBoxBorder / 2.0;
  // A pen is centred on its path, so the path moves in by half the border to keep the whole stroke
  // inside the box. The radius shrinks by the same half, which leaves the outer edge with the full
  // radius.
  const QRectF box = QRectF(m_box->geometry()).adjusted(half, half, -half, -half);
  QPainterPath shape;
  shape.addRoundedRect(box, kAsyncStatePanelBoxRadius - half, kAsyncStatePanelBoxRadius - half);
  painter.fillPath(shape, tokens::white);
  painter.setPen(QPen(tokens::border, kBoxBorder));
  painter.drawPath(shape);
}

// Only the offline and permission codes change the state; the others keep the error state and
// differ in title, with a general title for codes not listed.
AsyncStatePanel::Params AsyncStatePanel::forError(const QWidget* context, const AppError& error) {
  QvAsyncState state = QvAsyncState::error;
  QString title;
  switch (error.code()) {
    case AppErrorCode::offline:
      state = QvAsyncState::offline;
      title = QStringLiteral("Sin conexión");
      break;
    case AppErrorCode::validation:
      title = QStringLiteral("Revisa los datos");
      break;
    case AppErrorCode::duplicate:
      title = QStringLiteral("Ya existe");
      break;
    case AppErrorCode::rateLimit:
      title = QStringLiteral("Demasiadas solicitudes");
      break;
    case AppErrorCode::permission:
      state = QvAsyncState::permissionRequired;
      title = QStringLiteral("Acceso restringido");
      break;
    default:
      title = QStringLiteral("No se ha podido completar");
      break;
  }
  return {.state = state,
          .title = title,
          .message = localizedError(context, error),
          .variant = AsyncStatePanelVariant::inline_};
}

}  // namespace qv
