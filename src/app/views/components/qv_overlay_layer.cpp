// Entries of the floating layer: their input mask, their shadows, stacking above the window's
// other children, and presses outside them.
#include "views/components/qv_overlay_layer.h"

#include "l10n/app_localizations.h"

#include "views/components/qv_shadow.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace qv {

namespace {

// Stands under an entry, reaching as far past it as the shadow does: the shadow, and the entry's
// outline in white on it; only the shadow shows around the entry.
class ShadowCaster final : public QWidget {
 public:
  ShadowCaster(const tokens::Shadow& shadow, qreal radius, QWidget* parent)
      : QWidget(parent), m_shadow(shadow), m_radius(radius) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

  // Covers `entry` (in the parent's coordinates) and its shadow.
  void follow(const QRect& entry) {
    if (entry == m_entry) return;
    m_entry = entry;
    setGeometry(entry.marginsAdded(qvShadowMargins(m_shadow).toMargins()));
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(m_entry).translated(-pos());
    paintQvShadow(painter, box, m_radius, m_shadow);
    QPainterPath shape;
    shape.addRoundedRect(box, m_radius, m_radius);
    painter.fillPath(shape, tokens::white);
  }

 private:
  tokens::Shadow m_shadow;
  qreal m_radius;
  QRect m_entry;
};

// The part of `widget` its ancestors leave visible, in global coordinates.
QRect visibleGlobalRect(const QWidget* widget) {
  if (!widget || !widget->isVisible()) return {};
  QRect visible(widget->mapToGlobal(QPoint(0, 0)), widget->size());
  for (const QWidget* p = widget->parentWidget(); p; p = p->isWindow() ? nullptr : p->parentWidget()) {
    visible &= QRect(p->mapToGlobal(QPoint(0, 0)), p->size());
  }
  return visible;
}

bool isPartOf(const QWidget* target, const QWidget* widget) {
  return widget && (target == widget || widget->isAncestorOf(target));
}

// The child that makes a widget an overlay scope. Made before the widget's other children, it is
// deleted before them, so the entries close while the holders they may still reach are there.
const QString kOverlayScopeMarkerName = QStringLiteral("qvOverlayScope");

QObject* overlayScopeMarkerOf(const QWidget* widget) {
  for (QObject* child : widget->children()) {
    if (child && !child->isWidgetType() && child->objectName() == kOverlayScopeMarkerName) return child;
  }
  return nullptr;
}

}  // namespace

void QvOverlayLayer::markScope(QWidget* widget) {
  if (!widget || overlayScopeMarkerOf(widget)) return;
  auto* marker = new QObject(widget);
  marker->setObjectName(kOverlayScopeMarkerName);
}

QvOverlayLayer* QvOverlayLayer::of(QWidget* widget) {
  if (!widget) return nullptr;
  QWidget* window = widget->window();
  auto* layer = window->findChild<QvOverlayLayer*>(QString(), Qt::FindDirectChildrenOnly);
  if (!layer) layer = new QvOverlayLayer(window);
  // The layer stands on the window, beside the root view that holds the language: what it shows
  // reads the language of the view that shows it, as that view's own children do.
  if (widget != window && widget != layer && !layer->isAncestorOf(widget)) AppLocalizations::followScopeOf(layer, widget);
  return layer;
}

QvOverlayLayer::QvOverlayLayer(QWidget* window) : QWidget(window), m_shadows(new QWidget(window)) {
  m_shadows->setAttribute(Qt::WA_TransparentForMouseEvents);
  m_shadows->setFocusPolicy(Qt::NoFocus);
  setFocusPolicy(Qt::NoFocus);
  m_shadows->setGeometry(window->rect());
  setGeometry(window->rect());
  // Hidden while empty: an empty mask would mean no mask, and the layer would catch everything.
  m_shadows->hide();
  hide();
  window->installEventFilter(this);
}

QvOverlayLayer::~QvOverlayLayer() {
  // Entries, removed ones waiting for deletion included, die with the layer's children, after
  // its members; they must not call back.
  for (QObject* child : children()) {
    child->disconnect(this);
    child->removeEventFilter(this);
  }
  watchPresses(false);
}

void QvOverlayLayer::addEntry(QWidget* entry, EntryOptions options) {
  if (!entry) return;
  // Worked out before the entry joins the layer: it may have been opened from inside itself.
  QObject* scope = options.openedFrom ? scopeOf(options.openedFrom) : nullptr;
  if (auto it = find(entry); it != m_entries.end()) {
    delete it->shadowCaster.data();
    it->shadowCaster = options.shadow ? new ShadowCaster(*options.shadow, options.radius, m_shadows) : nullptr;
    const bool moved = bool(options.openedFrom);
    it->options = std::move(options);
    if (moved) bindToScope(*it, scope);
  } else {
    entry->setParent(this);
    entry->installEventFilter(this);
    // An entry deleted by its owner leaves the list at once. A widget announces its end while
    // guarded pointers to it still look valid, so the pointer itself tells which entry went.
    connect(entry, &QObject::destroyed, this, [this](QObject* gone) {
      std::erase_if(m_entries, [gone](const Entry& e) {
        if (e.widget && static_cast<QObject*>(e.widget.data()) != gone) return false;
        QObject::disconnect(e.scopeGone);
        delete e.shadowCaster.data();
        return true;
      });
      sync();
      Q_EMIT entriesChanged();
    });
    QWidget* caster = options.shadow ? new ShadowCaster(*options.shadow, options.radius, m_shadows) : nullptr;
    m_entries.push_back(Entry{entry, std::move(options), caster, nullptr, {}});
    bindToScope(m_entries.back(), scope);
    entry->show();
  }
  sync();
  Q_EMIT entriesChanged();
}

QObject* QvOverlayLayer::scopeOf(QWidget* openedFrom) const {
  for (QWidget* widget = openedFrom; widget; widget = widget->parentWidget()) {
    if (widget->parentWidget() == this) {
      const auto it = find(widget);
      return it != m_entries.end() ? it->scope.data() : nullptr;
    }
    if (QObject* marker = overlayScopeMarkerOf(widget)) return marker;
    if (widget->isWindow()) break;
  }
  return nullptr;
}

void QvOverlayLayer::bindToScope(Entry& entry, QObject* scope) {
  QObject::disconnect(entry.scopeGone);
  entry.scope = scope;
  entry.scopeGone = {};
  if (!scope || !entry.widget) return;
  // The entry is the context: one that went first is not called.
  QWidget* widget = entry.widget;
  entry.scopeGone = connect(scope, &QObject::destroyed, widget, [this, widget] { closeWithScope(widget); });
}

void QvOverlayLayer::closeWithScope(QWidget* entry) {
  const auto it = find(entry);
  if (it == m_entries.end()) return;
  // A copy: closing may change the list.
  const QPointer<QvOverlayLayer> self(this);
  if (const auto close = it->options.closeWithScope) close();
  // Whatever its own closing did, it does not stay.
  if (self) removeEntry(entry);
}

void QvOverlayLayer::removeEntry(QWidget* entry) {
  const auto it = find(entry);
  if (it == m_entries.end()) return;
  entry->removeEventFilter(this);
  entry->disconnect(this);
  QObject::disconnect(it->scopeGone);
  delete it->shadowCaster.data();
  m_entries.erase(it);
  entry->hide();
  entry->deleteLater();
  sync();
  Q_EMIT entriesChanged();
}

bool QvOverlayLayer::hasEntry(const QWidget* entry) const { return entry && find(entry) != m_entries.end(); }

std::vector<QvOverlayLayer::Entry>::iterator QvOverlayLayer::find(const QWidget* entry) {
  return std::find_if(m_entries.begin(), m_entries.end(), [entry](const Entry& e) { return e.widget == entry; });
}

std::vector<QvOverlayLayer::Entry>::const_iterator QvOverlayLayer::find(const QWidget* entry) const {
  return std::find_if(m_entries.begin(), m_entries.end(), [entry](const Entry& e) { return e.widget == entry; });
}

void QvOverlayLayer::sync() {
  // The application-wide filter sees every event, so it stays only while an entry wants outside
  // presses; an entry its owner deleted counts no longer either.
  watchPresses(std::any_of(m_entries.begin(), m_entries.end(),
                           [](const Entry& e) { return e.widget && bool(e.options.onOutsidePress); }));
  QRegion inputRegion;
  for (const Entry& e : m_entries) {
    if (!e.widget) continue;
    const bool shown = !e.widget->isHidden() && !e.widget->geometry().isEmpty();
    if (shown) inputRegion += e.widget->geometry();
    if (e.shadowCaster) {
      static_cast<ShadowCaster*>(e.shadowCaster.data())->follow(e.widget->geometry());
      e.shadowCaster->setVisible(shown);
    }
  }
  if (m_entries.empty()) {
    hide();
    m_shadows->hide();
    return;
  }
  // An empty region would mean no mask at all. Entries without size keep the layer shown,
  // because a hidden layer would hold back their move and resize events.
  setMask(inputRegion.isEmpty() ? QRegion(-1, -1, 1, 1) : inputRegion);
  if (isHidden()) {
    m_shadows->show();
    show();
    raiseAboveContent();
  }
}

void QvOverlayLayer::raiseAboveContent() {
  m_shadows->raise();
  raise();
}

void QvOverlayLayer::watchPresses(bool on) {
  if (on == m_watchingPresses) return;
  m_watchingPresses = on;
  // Application-wide, because a press goes straight to the widget under the pointer.
  if (on) {
    qApp->installEventFilter(this);
  } else {
    qApp->removeEventFilter(this);
  }
}

void QvOverlayLayer::handlePress(QObject* receiver, const QPointF& globalPosition) {
  // The window object sees the press before the widget under the pointer does; that one counts.
  auto* target = qobject_cast<QWidget*>(receiver);
  if (!target) return;
  const bool sameWindow = target->window() == window();
  const QPoint point = globalPosition.toPoint();
  const auto inside = [&](const Entry& e) {
    if (!sameWindow) return false;
    if (isPartOf(target, e.widget) || visibleGlobalRect(e.widget).contains(point)) return true;
    return std::any_of(e.options.tapGroup.begin(), e.options.tapGroup.end(), [&](const QPointer<QWidget>& w) {
      return isPartOf(target, w) || visibleGlobalRect(w).contains(point);
    });
  };
  // A press that nobody takes travels up to the target's parents; all deliveries agree, and the
  // first one has already closed what it closes.
  std::vector<std::pair<QPointer<QWidget>, std::function<void()>>> outside;
  for (const Entry& e : m_entries) {
    if (e.widget && e.options.onOutsidePress && !inside(e)) outside.emplace_back(e.widget, e.options.onOutsidePress);
  }
  // A handler may remove other entries or delete this layer's window.
  QPointer<QvOverlayLayer> self(this);
  for (const auto& [entry, handler] : outside) {
    if (!self) return;
    if (entry && hasEntry(entry)) handler();
  }
}

bool QvOverlayLayer::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::MouseButtonPress) {
    handlePress(watched, static_cast<QMouseEvent*>(event)->globalPosition());
    return false;
  }
  if (watched == parentWidget()) {
    if (type == QEvent::Resize) {
      m_shadows->setGeometry(parentWidget()->rect());
      setGeometry(parentWidget()->rect());
      Q_EMIT areaChanged();
    } else if (type == QEvent::ChildPolished && !isHidden()) {
      // A widget added to the window later must not cover the entries.
      raiseAboveContent();
    }
    return false;
  }
  if (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show || type == QEvent::Hide) {
    if (auto* entry = qobject_cast<QWidget*>(watched); entry && entry->parentWidget() == this) sync();
  }
  return false;
}

}  // namespace qv
