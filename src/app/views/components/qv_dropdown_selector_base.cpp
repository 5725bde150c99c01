// The dropdown field: painting, pointer and keys, opening and closing the menu in the overlay
// layer, and keeping the menu next to the field.
#include "views/components/qv_dropdown_selector_base.h"

#include "views/components/qv_dropdown_placement.h"
#include "views/components/qv_icon.h"
#include "views/components/qv_motion.h"
#include "views/components/qv_overlay_layer.h"
#include "views/components/qv_pressable_accessible.h"
#include "views/components/qv_rounded_box.h"
#include "views/components/qv_theme.h"
#include "views/components/qv_tokens.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

using namespace std::chrono_literals;

constexpr auto kDropdownSelectorBaseTransition = 100ms;
constexpr qreal kDropdownSelectorBaseRadius = tokens::radiusMedium;
constexpr int kPaddingLeft = 12;
constexpr int kPaddingRight = 8;
constexpr int kDropdownSelectorBaseGap = 8;
constexpr int kChevronSize = 14;
constexpr int kCaptionGap = 8;
constexpr qreal kOpenBorderWidth = 2;

QFont valueFont() { return QvTheme::font(tokens::bodySmall); }
QFont captionFont() { return QvTheme::font(tokens::labelLarge); }

// A caption of nothing but spaces counts as none, so it takes no height and does not become the
// accessible name.
bool hasCaption(const QvDropdownSelectorBase::Model& m) { return !m.fieldLabel.trimmed().isEmpty(); }

// Null when nothing is chosen or the index lies past the items; callers then fall back to the
// placeholder or an empty value. The pointer goes into the model's own list, so it must not be
// kept across a model change.
const QvDropdownMenu::Item* selectedItem(const QvDropdownSelectorBase::Model& m) {
  const auto& current = m.menu.current;
  return current && *current < m.menu.items.size() ? &m.menu.items[*current] : nullptr;
}

// The gap is counted in here, so a value without a picture adds nothing: a picture 20 wide gives
// 28, none gives 0.
int dropdownSelectorBaseLeadingWidth(const QvDropdownSelectorBase::Model& m) {
  const auto* item = selectedItem(m);
  return item && item->leading ? int(std::ceil(item->leading->deviceIndependentSize().width())) + kDropdownSelectorBaseGap : 0;
}

// The nearest scrolling area around `widget`.
QAbstractScrollArea* enclosingScrollArea(QWidget* widget) {
  for (QWidget* w = widget->parentWidget(); w; w = w->parentWidget()) {
    if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) return area;
  }
  return nullptr;
}

}  // namespace

// Screen readers see a button, expandable and expanded while open, named by the caption or else
// the placeholder, whose value is the current value's label.
class QvDropdownSelectorAccessible final : public QvPressableAccessible {
 public:
  explicit QvDropdownSelectorAccessible(QvDropdownSelectorBase* selector)
      : QvPressableAccessible(selector, QAccessible::Button) {}

  QAccessible::State state() const override {
    QAccessible::State s = QvPressableAccessible::state();
    // An inert field is still an enabled widget to Qt, so the base state alone would not report it
    // as disabled.
    s.disabled = s.disabled || !selector()->isInteractive();
    s.expandable = true;
    s.expanded = selector()->isOpen();
    s.collapsed = !selector()->isOpen();
    return s;
  }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) {
      // The placeholder is not a value: with nothing chosen the reader gets an empty string here.
      const auto* item = selectedItem(selector()->m_model);
      return item ? item->label : QString();
    }
    return QvPressableAccessible::text(t);
  }

 protected:
  bool canPress() const override { return selector()->isInteractive(); }
  // Goes through the same toggle as a mouse click, so assistive tools open and close the menu
  // under the same rules.
  void press() override { selector()->toggle(); }

 private:
  QvDropdownSelectorBase* selector() const { return static_cast<QvDropdownSelectorBase*>(widget()); }
};

QvDropdownSelectorBase::QvDropdownSelectorBase(Model model, QWidget* parent)
    : QWidget(parent), m_model(std::move(model)), m_transition([this] { update(); }) {
  installQvAccessibleFactory<QvDropdownSelectorBase, QvDropdownSelectorAccessible>();
  setMouseTracking(true);
  // Without animation, so the first paint already has the final look instead of fading in from the
  // default colours.
  applyModel(false);
}

// The menu belongs to an entry in the layer, not to this widget's children, so it has to be taken
// out here. Both pointers are QPointers and read null if the menu or the layer went first. No
// focus change or announcement is made for a widget that is going away.
QvDropdownSelectorBase::~QvDropdownSelectorBase() {
  for (const auto& connection : m_surroundings) disconnect(connection);
  if (m_menu && m_layer) m_layer->removeEntry(m_menu);
}

bool QvDropdownSelectorBase::isInteractive() const { return !m_model.disabled && m_model.choosable; }

QString QvDropdownSelectorBase::shownText() const {
  const auto* item = selectedItem(m_model);
  return item ? item->label : m_model.placeholder;
}

void QvDropdownSelectorBase::setModel(Model model) {
  // Callbacks are not part of the model, only whether one exists. Swapping one handler for another
  // therefore ends here.
  if (model == m_model) return;
  m_model = std::move(model);
  applyModel(true);
}

void QvDropdownSelectorBase::applyModel(bool animate) {
  const bool interactive = isInteractive();
  // An inert field stays enabled and refuses input itself: Qt shows the parent's cursor over a
  // disabled widget, and the pointer should meet the not-allowed one. It leaves the focus chain,
  // and screen readers hear it disabled from its accessible state.
  setFocusPolicy(interactive ? Qt::TabFocus : Qt::NoFocus);
  // The focus policy is already NoFocus at this point, so focus moves on to another widget. If
  // none will take it, it is dropped, so that keys no longer reach an inert field.
  if (!interactive && hasFocus() && !focusNextChild()) clearFocus();
  setCursor(interactive ? Qt::PointingHandCursor : Qt::ForbiddenCursor);
  // Set directly rather than through setHovered, because the retarget below picks up this change
  // together with the others in one transition.
  if (!interactive) m_hovered = false;
  setAccessibleName(hasCaption(m_model) ? m_model.fieldLabel : m_model.placeholder);
  setSizePolicy(m_model.expand ? QSizePolicy::Expanding : QSizePolicy::Maximum, QSizePolicy::Fixed);
  updateGeometry();

  if (m_menu) {
    // Closing starts its own transition; the retarget further down then finds the look already set
    // and returns.
    if (m_model.disabled) {
      removeOverlay();
    } else {
      // The new rows must be in place first, since the placement asks the menu for its natural
      // width.
      m_menu->setContent(m_model.menu);
      repositionMenu();
    }
  }
  retarget(animate);
  // A new label, placeholder or caption leaves the look as it was, and retarget repaints only when
  // the look changes.
  update();
}

int QvDropdownSelectorBase::captionHeight() const {
  return hasCaption(m_model) ? tokens::labelLarge.lineHeight + kCaptionGap : 0;
}

// Text 60.4 wide is rounded up to 61, so without a picture the field is 12 + 61 + 8 + 14 + 8 = 103
// wide. Rounding down could elide a label that should fit.
int QvDropdownSelectorBase::fieldNaturalWidth() const {
  const qreal text = std::ceil(QFontMetricsF(valueFont()).horizontalAdvance(shownText()));
  return kPaddingLeft + dropdownSelectorBaseLeadingWidth(m_model) + int(text) + kDropdownSelectorBaseGap + kChevronSize + kPaddingRight;
}

QRect QvDropdownSelectorBase::fieldRect() const {
  // Unless it expands, the box stays at its natural width even when a longer caption makes the
  // widget wider. Painting, hit tests and the menu's anchor share this rectangle, so a press
  // beside the box does nothing.
  const int w = m_model.expand ? width() : std::min(width(), fieldNaturalWidth());
  return QRect(0, captionHeight(), w, m_model.height);
}

QSize QvDropdownSelectorBase::sizeHint() const {
  int w = fieldNaturalWidth();
  if (hasCaption(m_model)) {
    w = std::max(w, int(std::ceil(QFontMetricsF(captionFont()).horizontalAdvance(m_model.fieldLabel))));
  }
  return QSize(w, captionHeight() + m_model.height);
}

QSize QvDropdownSelectorBase::minimumSizeHint() const {
  // The label gives way first, down to nothing.
  return QSize(kPaddingLeft + dropdownSelectorBaseLeadingWidth(m_model) + kDropdownSelectorBaseGap + kChevronSize + kPaddingRight,
               captionHeight() + m_model.height);
}

// Depends on the model, on whether the menu is open and on the hover flag, so retarget must be
// called after any of these changes. Open wins over hover for the border.
QvDropdownSelectorBase::Look QvDropdownSelectorBase::targetLook() const {
  Look look;
  look.fill = isInteractive() ? tokens::white : tokens::disabledFill;
  if (isOpen()) {
    look.border = tokens::focus;
    look.borderWidth = kOpenBorderWidth;
  } else {
    look.border = m_hovered ? tokens::strongBorder : tokens::border;
    look.borderWidth = 1;
  }
  look.chevronTurn = isOpen() ? 0.5 : 0;
  return look;
}

QvDropdownSelectorBase::Look QvDropdownSelectorBase::currentLook() const {
  const qreal t = m_transition.progress();
  // Returns the target itself at the end, so a finished transition compares equal to it and
  // carries no rounding from the blend.
  if (t >= 1) return m_to;
  return Look{qvLerp(m_from.fill, m_to.fill, t), qvLerp(m_from.border, m_to.border, t),
              qvLerp(m_from.borderWidth, m_to.borderWidth, t), qvLerp(m_from.chevronTurn, m_to.chevronTurn, t)};
}

void QvDropdownSelectorBase::retarget(bool animate) {
  const Look next = targetLook();
  if (next == m_to) return;
  // Must be read before m_to is replaced, because currentLook blends towards m_to. A field closed
  // while its chevron is at 0.3 turns back from 0.3 instead of jumping to 0.5 first.
  m_from = animate ? currentLook() : next;
  m_to = next;
  // Under a screen reader too the field changes at once.
  m_transition.start(animate ? QvMotion::adaptive(kDropdownSelectorBaseTransition) : std::chrono::milliseconds::zero());
  update();
}

void QvDropdownSelectorBase::paintEvent(QPaintEvent*) {
  const Look look = currentLook();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);

  if (hasCaption(m_model)) {
    const QFont font = captionFont();
    painter.setFont(font);
    painter.setPen(tokens::labelLarge.color);
    const QRectF caption(0, 0, width(), tokens::labelLarge.lineHeight);
    painter.drawText(caption, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetricsF(font).elidedText(m_model.fieldLabel, Qt::ElideRight, caption.width()));
  }

  const QRectF field(fieldRect());
  paintQvRoundedBox(painter, field, kDropdownSelectorBaseRadius, look.fill, look.border, look.borderWidth);

  const qreal centreY = field.center().y();
  // In a field 103 wide the chevron spans 81 to 95, which leaves the right padding of 8.
  const QRectF chevron(field.right() - kPaddingRight - kChevronSize, centreY - kChevronSize / 2.0, kChevronSize,
                       kChevronSize);
  painter.save();
  // The origin moves to the chevron's centre and the icon is drawn around it, so it turns in
  // place. A turn of 0.5 is 180 degrees, pointing up.
  painter.translate(chevron.center());
  painter.rotate(look.chevronTurn * 360);
  paintQvIcon(painter, QvIcon::chevronDown, chevron.translated(-chevron.center()), tokens::secondaryText);
  painter.restore();

  qreal x = field.left() + kPaddingLeft;
  const auto* item = selectedItem(m_model);
  if (item && item->leading) {
    // The target is measured in logical units and the source in the pixmap's own pixels: a 40
    // pixel picture with a device ratio of 2 is drawn 20 wide and stays sharp.
    const QSizeF size = item->leading->deviceIndependentSize();
    painter.drawPixmap(QRectF(QPointF(x, centreY - size.height() / 2), size), *item->leading,
                       QRectF(item->leading->rect()));
    x += size.width() + kDropdownSelectorBaseGap;
  }
  // In the field 103 wide without a picture this is 81 - 8 - 12 = 61, just the rounded text width,
  // so nothing is elided. A narrower field reduces it, down to zero.
  const qreal room = std::max<qreal>(0, chevron.left() - kDropdownSelectorBaseGap - x);
  const QFont font = valueFont();
  painter.setFont(font);
  // The placeholder and the label of an inert field are both drawn faint.
  painter.setPen(item && isInteractive() ? tokens::text : tokens::faintText);
  painter.drawText(QRectF(x, field.top(), room, field.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   QFontMetricsF(font).elidedText(shownText(), Qt::ElideRight, room));
}

void QvDropdownSelectorBase::toggle() {
  if (!isInteractive()) return;
  if (isOpen()) {
    removeOverlay();
  } else {
    open();
  }
}

void QvDropdownSelectorBase::open() {
  if (isOpen()) return;
  QvOverlayLayer* layer = QvOverlayLayer::of(this);
  // Nowhere to anchor the menu before the field is laid out and shown.
  if (!layer || !isVisible() || fieldRect().isEmpty()) return;

  // The menu and the layer hold these callbacks and may call them after the selector is gone, so
  // they test a guarded pointer instead of capturing this.
  const QPointer<QvDropdownSelectorBase> self(this);
  auto* menu = new QvDropdownMenu(m_model.menu, {.onChoose =
                                                     [self](std::size_t index) {
                                                       if (self) self->select(index);
                                                     },
                                                 .onDismiss =
                                                     [self] {
                                                       if (self) self->removeOverlay();
                                                     }});
  menu->setObjectName(QStringLiteral("qv-dropdown-menu"));
  // From here on isOpen is true. Both pointers must be set before repositionMenu, which does
  // nothing without them, and before followSurroundings, which connects to the layer.
  m_menu = menu;
  m_layer = layer;
  repositionMenu();
  // The menu already has its geometry when it enters the layer. The field is named in the tap
  // group because closing on a press on the field would be undone at the release, when toggle
  // would open the menu again.
  layer->addEntry(menu, {.onOutsidePress =
                             [self] {
                               if (self) self->removeOverlay();
                             },
                         .tapGroup = {QPointer<QWidget>(this)},
                         .shadow = tokens::shadowLarge,
                         .radius = kDropdownSelectorBaseRadius,
                         .openedFrom = this,
                         .closeWithScope =
                             [self] {
                               if (self) self->removeOverlay();
                             }});
  menu->chainFocusAfter(this);
  followSurroundings();
  // The field takes the focus even when opened by mouse, which its tab-only focus policy would not
  // give it, so that Escape reaches handleKey.
  setFocus(Qt::OtherFocusReason);
  retarget(true);
  announceExpansion();

  if (m_model.menu.searchable) {
    // One turn of the event loop later, as the field's own focus change settles.
    QMetaObject::invokeMethod(
        this,
        [this] {
          // The menu may have closed before this turn comes, and the search box is looked up again
          // for the same reason. If the selector itself is deleted, Qt drops the queued call.
          if (m_menu && m_menu->searchBox()) m_menu->searchBox()->setFocus(Qt::OtherFocusReason);
        },
        Qt::QueuedConnection);
  }
}

void QvDropdownSelectorBase::removeOverlay() {
  if (!isOpen()) return;
  QvDropdownMenu* menu = m_menu;
  // Cleared before anything else, so that isOpen is already false if the focus change or the layer
  // calls back into this method; the second call then returns at the top. The local pointer keeps
  // the menu within reach for the steps below.
  m_menu = nullptr;
  // A placement still queued finds no menu and does nothing. Without this reset, a menu reopened
  // before that call ran could not schedule its own.
  m_repositionScheduled = false;
  for (const auto& connection : std::exchange(m_surroundings, {})) disconnect(connection);
  // Focus inside the menu would otherwise drift to whatever follows in the window.
  if (menu->isAncestorOf(QApplication::focusWidget())) setFocus(Qt::OtherFocusReason);
  // Follows the focus check, which needs the focused widget to be still inside the menu.
  if (m_layer) m_layer->removeEntry(menu);
  retarget(true);
  announceExpansion();
}

// The value is reported first and the menu closed after. The callback may replace the model, so
// the items reference must not be used after report, and it may delete the selector, which the
// guarded pointer detects. A disabled row or an index past the end is ignored and leaves the menu
// open.
void QvDropdownSelectorBase::select(std::size_t index) {
  const auto& items = m_model.menu.items;
  if (index >= items.size() || !items[index].enabled) return;
  const QPointer<QvDropdownSelectorBase> self(this);
  report(index);
  if (self) removeOverlay();
}

bool QvDropdownSelectorBase::handleKey(const QKeyEvent& event) {
  // A held key acts once; its repeats go on to the base class.
  if (event.isAutoRepeat()) return false;
  switch (event.key()) {
    case Qt::Key_Escape:
      // With the menu closed, Escape is passed on, so that a surrounding dialog can still use it.
      if (!isOpen()) return false;
      removeOverlay();
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Down:
      // These keys only open. With the menu already open they are consumed without effect, so they
      // do not also act on a parent widget.
      if (!isOpen() && isInteractive()) open();
      return true;
    default:
      return false;
  }
}

// Connects only while the menu is open; removeOverlay drops the connections again, so repeated
// opening does not pile them up. Of nested scrolling areas only the nearest is followed.
void QvDropdownSelectorBase::followSurroundings() {
  m_surroundings.push_back(connect(m_layer, &QvOverlayLayer::areaChanged, this, [this] { scheduleReposition(); }));
  if (QAbstractScrollArea* area = enclosingScrollArea(this)) {
    for (QScrollBar* bar : {area->verticalScrollBar(), area->horizontalScrollBar()}) {
      m_surroundings.push_back(connect(bar, &QScrollBar::valueChanged, this, [this] { scheduleReposition(); }));
    }
  }
}

void QvDropdownSelectorBase::scheduleReposition() {
  if (!isOpen() || m_repositionScheduled) return;
  m_repositionScheduled = true;
  // Scrolling reports every pixel; one placement per turn of the event loop is enough.
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Cleared before placing, so that a change arriving during the placement can schedule
        // another.
        m_repositionScheduled = false;
        repositionMenu();
      },
      Qt::QueuedConnection);
}

void QvDropdownSelectorBase::repositionMenu() {
  if (!m_menu || !m_layer) return;
  const QRect field = fieldRect();
  // The layer need not be an ancestor of the field, and mapTo and mapFrom work only along a parent
  // chain, so the point goes through the window they share.
  const QPoint topLeft = m_layer->mapFrom(window(), mapTo(window(), field.topLeft()));
  const QvMenuPlacement placement = placeDropdownMenu({
      .overlay = QRectF(m_layer->rect()),
      .field = QRectF(QRect(topLeft, field.size())),
      .desiredHeight = desiredMenuHeight(int(m_model.menu.items.size()), m_model.menu.searchable, m_model.maxMenuHeight),
      .contentWidth = qreal(m_menu->naturalWidth()),
  });
  // When there is no room the placement is an empty rectangle. The menu still counts as open, and
  // a later reposition can give it its size back.
  m_menu->setGeometry(placement.menu.toRect());
}

void QvDropdownSelectorBase::announceExpansion() {
  QAccessible::State changed;
  // In this event the flags say which states changed, not their new values. Readers then ask
  // state(), so the announcement must come after m_menu has been set or cleared.
  changed.expanded = true;
  changed.collapsed = true;
  QAccessibleStateChangeEvent event(this, changed);
  QAccessible::updateAccessibility(&event);
}

void QvDropdownSelectorBase::setHovered(bool hovered) {
  // An inert field keeps its resting border under the pointer.
  hovered = hovered && isInteractive();
  if (hovered == m_hovered) return;
  m_hovered = hovered;
  retarget(true);
}

void QvDropdownSelectorBase::enterEvent(QEnterEvent* event) {
  // The widget also covers the caption and any space beside the box, so entering it is not yet
  // hovering over the field.
  setHovered(fieldRect().contains(event->position().toPoint()));
  QWidget::enterEvent(event);
}

void QvDropdownSelectorBase::leaveEvent(QEvent* event) {
  setHovered(false);
  QWidget::leaveEvent(event);
}

void QvDropdownSelectorBase::mouseMoveEvent(QMouseEvent* event) {
  setHovered(fieldRect().contains(event->position().toPoint()));
  QWidget::mouseMoveEvent(event);
}

void QvDropdownSelectorBase::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !fieldRect().contains(event->position().toPoint())) {
    return QWidget::mousePressEvent(event);
  }
  // Only remembered here; the menu toggles at the release, so dragging off the field before
  // letting go cancels the click.
  m_pressedOnField = true;
  event->accept();
}

void QvDropdownSelectorBase::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  // Reset even when the release lands outside, so that an old press cannot pair with a later
  // release.
  const bool pressed = std::exchange(m_pressedOnField, false);
  event->accept();
  if (pressed && fieldRect().contains(event->position().toPoint())) toggle();
}

void QvDropdownSelectorBase::keyPressEvent(QKeyEvent* event) {
  if (handleKey(*event)) {
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void QvDropdownSelectorBase::moveEvent(QMoveEvent* event) {
  // Reports moves within the parent only. Scrolling and changes of the layer's area arrive through
  // followSurroundings.
  scheduleReposition();
  QWidget::moveEvent(event);
}

void QvDropdownSelectorBase::resizeEvent(QResizeEvent* event) {
  scheduleReposition();
  QWidget::resizeEvent(event);
}

void QvDropdownSelectorBase::hideEvent(QHideEvent* event) {
  // A field taken off the screen takes its menu along; a minimised window keeps it.
  if (!event->spontaneous()) removeOverlay();
  QWidget::hideEvent(event);
}

void QvDropdownSelectorBase::changeEvent(QEvent* event) {
  // A new style, font or locale changes the sizes of the field and the menu's rows.
  switch (event->type()) {
    case QEvent::StyleChange:
    case QEvent::FontChange:
    case QEvent::LocaleChange:
      // The size hints are computed from font metrics, so the layout has to ask for them again
      // before the menu is placed in the next turn.
      updateGeometry();
      scheduleReposition();
      break;
    default:
      break;
  }
  QWidget::changeEvent(event);
}

}  // namespace qv
