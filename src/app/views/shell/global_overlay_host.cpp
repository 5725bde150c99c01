// Toasts, the modal and the context menu of the workspace as entries of the window's overlay
// layer: their placement, their stacking, the toasts' timers and the modal's result.
#include "views/shell/global_overlay_host.h"

#include "core/async_event.h"

#include "views/components/qv_context_menu.h"
#include "views/components/qv_modal_base.h"
#include "views/components/qv_modal_presenter.h"
#include "views/components/qv_overlay_card.h"
#include "views/components/qv_overlay_layer.h"
#include "views/components/qv_toast.h"
#include "views/shell/context_menu_placement.h"

#include <QApplication>
#include <QKeyEvent>

#include <algorithm>
#include <utility>

namespace qv {

// The open modal and what its callers wait for; it outlives the host, which completes it with
// none when it goes.
struct GlobalOverlayHost::ModalSlot {
  QString id;
  QPointer<QvModalPresenter> presenter;
  std::any result;
  AsyncEvent closed;
};

GlobalOverlayHost::GlobalOverlayHost(Params params, QWidget* parent) : QWidget(parent), m_params(params) {
  // The host's entries live in the window's overlay layer; the host itself takes no room.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  setFixedSize(0, 0);
}

GlobalOverlayHost::~GlobalOverlayHost() {
  qApp->removeEventFilter(this);
  m_toastTimers.clear();
  if (m_layer) {
    for (const ShownToast& shown : m_toasts) {
      if (shown.widget) m_layer->removeEntry(shown.widget);
    }
    if (m_menu) m_layer->removeEntry(m_menu);
  }
  if (const auto slot = std::exchange(m_modal, nullptr)) {
    // Its closing callback finds the slot no longer current and leaves the completing to here.
    if (slot->presenter) slot->presenter->closeModal();
    slot->closed.set();
  }
}

QvOverlayLayer* GlobalOverlayHost::layer() {
  if (!m_layer) {
    m_layer = QvOverlayLayer::of(this);
    connect(m_layer, &QvOverlayLayer::areaChanged, this, [this] {
      placeToasts();
      placeContextMenu();
    });
    // A sheet or modal shown by anyone keeps the toasts off its controls while it moves.
    connect(m_layer, &QvOverlayLayer::entriesChanged, this, [this] {
      for (QWidget* card : modalCards()) {
        card->removeEventFilter(this);
        card->installEventFilter(this);
      }
      placeToasts();
    });
  }
  return m_layer;
}

// ---- toasts

void GlobalOverlayHost::showToast(QvToastRequest request) {
  const QString id = request.id;
  const QPointer<GlobalOverlayHost> self(this);
  QvToast::Params params{.message = request.message,
                         .tone = request.tone,
                         .action = request.action,
                         .persistent = request.persistent,
                         .onAction = request.onAction,
                         .onClose =
                             [self, id] {
                               if (self) self->dismissToast(id);
                             },
                         .progress = request.progress};

  const auto shown = std::find_if(m_toasts.begin(), m_toasts.end(), [&](const ShownToast& t) { return t.id == id; });
  if (shown != m_toasts.end() && shown->widget) {
    shown->widget->setParams(std::move(params));
  } else {
    // A new entry goes on top of the layer, where toasts belong.
    auto* toast = new QvToast(std::move(params));
    QvOverlayLayer* overlay = layer();
    QvOverlayLayer::EntryOptions options = toast->entryOptions();
    options.openedFrom = this;
    overlay->addEntry(toast, std::move(options));
    if (shown != m_toasts.end()) {
      shown->widget = toast;
    } else {
      m_toasts.push_back({id, toast});
    }
  }
  placeToasts();

  m_toastTimers.erase(id);
  if (!request.persistent && !request.progress) {
    m_toastTimers.emplace(id, m_params.scheduler->singleShot(kToastLifetime, [self, id] {
      if (self) self->dismissToast(id);
    }));
  }
}

void GlobalOverlayHost::dismissToast(const QString& id) {
  m_toastTimers.erase(id);
  const auto shown = std::find_if(m_toasts.begin(), m_toasts.end(), [&](const ShownToast& t) { return t.id == id; });
  if (shown == m_toasts.end()) return;
  const QPointer<QvToast> widget = shown->widget;
  m_toasts.erase(shown);
  if (widget && m_layer) m_layer->removeEntry(widget);
  placeToasts();
}

std::vector<QWidget*> GlobalOverlayHost::modalCards() const {
  std::vector<QWidget*> cards;
  if (!m_layer) return cards;
  for (QvModalPresenter* presenter : m_layer->findChildren<QvModalPresenter*>(Qt::FindDirectChildrenOnly)) {
    if (presenter->isHidden() || presenter->isClosed()) continue;
    QWidget* card = presenter->frame();
    if (!card) card = presenter->card();
    if (card) cards.push_back(card);
  }
  return cards;
}

void GlobalOverlayHost::placeToasts() {
  if (!m_layer) return;
  const QRect area = m_layer->rect();
  const int widest = std::max(0, area.width() - 2 * kToastMargin);
  struct Size {
    QvToast* toast;
    int width;
    int height;
  };
  std::vector<Size> sizes;
  int columnWidth = 0;
  int columnHeight = 0;
  for (auto it = m_toasts.rbegin(); it != m_toasts.rend(); ++it) {
    QvToast* toast = it->widget;
    if (!toast) continue;
    const int width = std::min(toast->sizeHint().width(), widest);
    sizes.push_back({toast, width, toast->heightForWidth(width)});
    columnWidth = std::max(columnWidth, width);
    columnHeight += kToastGap + sizes.back().height;
  }
  // The column stands on the lower right corner, off every sheet's and modal's card: beside a
  // card when the room on its left holds the column, else above it. The last toast is the lowest.
  int right = area.right() + 1 - kToastMargin;
  int bottom = area.bottom() + 1 - kToastMargin;
  for (int pass = 0; pass < 2; ++pass) {
    for (const QWidget* card : modalCards()) {
      const QRect placed(card->mapTo(m_layer.data(), QPoint()), card->size());
      const QRect column(right - columnWidth, bottom - columnHeight, columnWidth, columnHeight);
      if (!placed.intersects(column)) continue;
      if (placed.left() - kToastMargin - columnWidth >= area.left() + kToastMargin) {
        right = placed.left() - kToastMargin;
      } else {
        bottom = std::min(bottom, placed.top() - kToastMargin + kToastGap);
      }
    }
  }
  for (const Size& size : sizes) {
    bottom -= kToastGap;
    size.toast->setGeometry(right - size.width, bottom - size.height, size.width, size.height);
    bottom -= size.height;
  }
}

QStringList GlobalOverlayHost::toastIds() const {
  QStringList ids;
  for (const ShownToast& shown : m_toasts) ids << shown.id;
  return ids;
}

QvToast* GlobalOverlayHost::toast(const QString& id) const {
  for (const ShownToast& shown : m_toasts) {
    if (shown.id == id) return shown.widget;
  }
  return nullptr;
}

// ---- modal

Task<std::any> GlobalOverlayHost::showModalAny(QString id, AnyModalBuilder builder, int width,
                                               std::function<void()> onScopeGone) {
  std::shared_ptr<ModalSlot> slot = m_modal;
  if (slot && slot->id != id) co_return std::any();
  if (!slot) slot = openModal(id, builder, width, std::move(onScopeGone));
  if (!slot) co_return std::any();
  // The slot outlives the host: a host that goes completes it with none.
  co_await slot->closed.wait();
  // A copy: QCoro's co_return moves from whatever it is given, and every waiter reads this result.
  std::any result = slot->result;
  co_return result;
}

std::shared_ptr<GlobalOverlayHost::ModalSlot> GlobalOverlayHost::openModal(const QString& id,
                                                                           const AnyModalBuilder& builder, int width,
                                                                           std::function<void()> onScopeGone) {
  auto slot = std::make_shared<ModalSlot>();
  slot->id = id;
  m_modal = slot;
  const QPointer<GlobalOverlayHost> self(this);
  const std::weak_ptr<ModalSlot> weak = slot;
  QWidget* content = builder([self, weak](std::any result) {
    if (const auto s = weak.lock(); s && self) self->closeModal(s, std::move(result));
  });
  if (!self || m_modal != slot || !content) {
    // The builder gave nothing, closed its own modal already, or took the host down.
    delete content;
    if (self && m_modal == slot) m_modal.reset();
    slot->closed.set();
    return slot;
  }
  slot->presenter = QvModalPresenter::present(this, {.content = content,
                                                     .width = width,
                                                     .onClosed =
                                                         [self, weak] {
                                                           if (const auto s = weak.lock(); s && self) {
                                                             self->modalClosed(s);
                                                           }
                                                         },
                                                     .onScopeGone = std::move(onScopeGone)});
  layer();
  // The modal came in on top; the toasts stay above it.
  for (const ShownToast& shown : m_toasts) {
    if (shown.widget) shown.widget->raise();
  }
  return slot;
}

void GlobalOverlayHost::closeModal(const std::shared_ptr<ModalSlot>& slot, std::any result) {
  if (m_modal != slot || slot->closed.isSet()) return;
  slot->result = std::move(result);
  if (slot->presenter && !slot->presenter->isClosed()) {
    // Its closing callback brings the modal to modalClosed.
    slot->presenter->closeModal();
  } else {
    modalClosed(slot);
  }
}

void GlobalOverlayHost::modalClosed(const std::shared_ptr<ModalSlot>& slot) {
  if (m_modal != slot) return;
  m_modal.reset();
  // Waiters resume now and may open the next modal at once.
  slot->closed.set();
}

void GlobalOverlayHost::dismissModal() {
  if (m_modal) closeModal(m_modal, std::any());
}

std::optional<QString> GlobalOverlayHost::modalId() const {
  if (!m_modal) return std::nullopt;
  return m_modal->id;
}

QvModalPresenter* GlobalOverlayHost::modal() const { return m_modal ? m_modal->presenter.data() : nullptr; }

// ---- context menu

void GlobalOverlayHost::showContextMenu(std::vector<QvMenuItem> items, std::function<void(const QString&)> onSelected,
                                        QPoint position) {
  QvOverlayLayer* overlay = layer();
  if (m_menu) overlay->removeEntry(m_menu);
  const QPointer<GlobalOverlayHost> self(this);
  auto* menu = new QvContextMenu({.items = std::move(items),
                                  .onSelected =
                                      [self, onSelected = std::move(onSelected)](const QString& id) {
                                        // Copies: closing deletes the menu that holds this callback.
                                        const auto report = onSelected;
                                        const QString chosen = id;
                                        if (self) self->dismissContextMenu();
                                        if (report) report(chosen);
                                      },
                                  .width = int(kContextMenuWidth)});
  m_menu = menu;
  // Escape closes the menu, as it closes every overlay, wherever the focus is in the window.
  qApp->removeEventFilter(this);
  qApp->installEventFilter(this);
  // The host's own coordinates are the layer's, which covers the window.
  m_menuPosition = window() ? overlay->mapFrom(window(), position) : position;
  placeContextMenu();
  QvOverlayLayer::EntryOptions options = menu->entryOptions();
  options.onOutsidePress = [self] {
    if (self) self->dismissContextMenu();
  };
  options.openedFrom = this;
  options.closeWithScope = [self] {
    if (self) self->dismissContextMenu();
  };
  overlay->addEntry(menu, std::move(options));
  lowerMenu();
}

void GlobalOverlayHost::dismissContextMenu() {
  if (!m_menu) return;
  qApp->removeEventFilter(this);
  QvContextMenu* menu = std::exchange(m_menu, nullptr);
  if (m_layer) m_layer->removeEntry(menu);
}

bool GlobalOverlayHost::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if ((type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show || type == QEvent::Hide) &&
      watched->isWidgetType() && qobject_cast<QvModalPresenter*>(static_cast<QWidget*>(watched)->parentWidget())) {
    placeToasts();
    return QWidget::eventFilter(watched, event);
  }
  const bool key = event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress;
  if (!key || !m_menu) return QWidget::eventFilter(watched, event);
  const auto* press = static_cast<QKeyEvent*>(event);
  const auto* target = qobject_cast<QWidget*>(watched);
  if (press->key() != Qt::Key_Escape || press->modifiers() != Qt::NoModifier || !target || target->window() != window())
    return QWidget::eventFilter(watched, event);
  // The override claims the key from the window's shortcuts; the press that follows closes.
  event->accept();
  if (event->type() == QEvent::KeyPress) dismissContextMenu();
  return true;
}

void GlobalOverlayHost::placeContextMenu() {
  if (!m_menu || !m_layer) return;
  const ContextMenuPlacement placement =
      qv::placeContextMenu(QSizeF(m_layer->size()), QPointF(m_menuPosition), m_menu->params().items,
                           QvContextMenu::widthFor(m_menu->params().items, m_menu->params().width));
  const int width = std::min(QvContextMenu::widthFor(m_menu->params().items, m_menu->params().width), std::max(0, m_layer->width() - 16));
  const int height = std::min(m_menu->heightForWidth(width), int(placement.maxHeight));
  m_menu->setGeometry(QRect(placement.topLeft.toPoint(), QSize(width, height)));
}

QvContextMenu* GlobalOverlayHost::contextMenu() const { return m_menu; }

// ---- stacking

void GlobalOverlayHost::lowerMenu() {
  // Right under the lowest of the modal and the toasts; entries that are not the host's (a
  // select's menu open in the modal) keep their place.
  QvModalPresenter* presenter = modal();
  const auto higher = [&](QObject* child) {
    if (presenter && child == presenter) return true;
    return std::any_of(m_toasts.begin(), m_toasts.end(), [child](const ShownToast& t) { return t.widget == child; });
  };
  const QObjectList& children = m_layer->children();
  const auto lowest = std::find_if(children.begin(), children.end(), higher);
  if (lowest != children.end()) m_menu->stackUnder(static_cast<QWidget*>(*lowest));
}

}  // namespace qv
