// The one place of the workspace window where toasts, the modal dialog and the context menu are
// shown, as entries of the window's overlay layer: at most one modal and one menu, any number of
// toasts in a column at the lower right, stacked menu < modal < toasts.
#pragma once

#include "core/clock.h"
#include "core/task.h"
#include "views/components/qv_menu_item.h"
#include "views/components/qv_toast_request.h"

#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <any>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace qv {

class QvContextMenu;
class QvModalPresenter;
class QvOverlayLayer;
class QvToast;

// A plain widget that draws nothing itself; the window frame holds it. Callers keep a QPointer
// to it and skip their call when it is gone.
class GlobalOverlayHost final : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    Scheduler* scheduler = &systemScheduler();  // runs the toasts' auto-dismiss timers
  };

  // Closes a modal with its result, or with none.
  template <typename T>
  using ModalClose = std::function<void(std::optional<T>)>;
  // Builds a modal's content around its close function; the host takes the widget over.
  template <typename T>
  using ModalBuilder = std::function<QWidget*(ModalClose<T>)>;

  static constexpr int kModalWidth = 440;
  static constexpr std::chrono::seconds kToastLifetime{5};
  static constexpr int kToastMargin = 16;
  static constexpr int kToastGap = 8;

  explicit GlobalOverlayHost(Params params, QWidget* parent = nullptr);
  // Cancels the toast timers, takes every entry away and completes an open modal with none.
  ~GlobalOverlayHost() override;

  // Shows the toast, in place of a shown one with the same id; one that is neither persistent
  // nor showing progress goes 5 s after its latest showing.
  void showToast(QvToastRequest request);
  void dismissToast(const QString& id);

  // Opens the modal `id` unless one is open. Asked for the open modal's id, it builds nothing
  // and answers that modal's result; asked for another while one is open, it answers none at
  // once and shows nothing. Escape closes the modal with none; the backdrop takes the pointer
  // but does not close it; the focus goes back where it was when the modal opened. When the
  // workspace goes with the modal open, `onScopeGone` runs first (where a form keeps what was
  // typed), then the modal completes with none.
  template <typename T>
  Task<std::optional<T>> showModal(QString id, ModalBuilder<T> builder, int width = kModalWidth,
                                   std::function<void()> onScopeGone = {});
  // Closes the open modal with none; nothing without one.
  void dismissModal();

  // Shows the menu at `position` (window coordinates), replacing any shown one. Choosing an entry
  // closes the menu first, then reports the entry's id. A press outside closes it and still
  // reaches what it landed on.
  void showContextMenu(std::vector<QvMenuItem> items, std::function<void(const QString&)> onSelected,
                       QPoint position);
  void dismissContextMenu();

  // What is shown: toast ids in column order, the toast of an id, the modal and the menu.
  QStringList toastIds() const;
  QvToast* toast(const QString& id) const;
  std::optional<QString> modalId() const;
  QvModalPresenter* modal() const;
  QvContextMenu* contextMenu() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  using AnyClose = std::function<void(std::any)>;
  using AnyModalBuilder = std::function<QWidget*(AnyClose)>;

  struct ModalSlot;

  struct ShownToast {
    QString id;
    QPointer<QvToast> widget;
  };

  template <typename T>
  static AnyModalBuilder eraseResultType(ModalBuilder<T> builder);

  Task<std::any> showModalAny(QString id, AnyModalBuilder builder, int width, std::function<void()> onScopeGone);
  std::shared_ptr<ModalSlot> openModal(const QString& id, const AnyModalBuilder& builder, int width,
                                       std::function<void()> onScopeGone);
  void closeModal(const std::shared_ptr<ModalSlot>& slot, std::any result);
  void modalClosed(const std::shared_ptr<ModalSlot>& slot);

  QvOverlayLayer* layer();
  void placeToasts();
  // The cards of the sheets and modals shown in the layer, by this host or by anyone else.
  std::vector<QWidget*> modalCards() const;
  void placeContextMenu();
  // Puts the menu under the modal and the toasts.
  void lowerMenu();

  Params m_params;
  QPointer<QvOverlayLayer> m_layer;
  std::vector<ShownToast> m_toasts;
  std::map<QString, TimerHandle> m_toastTimers;
  std::shared_ptr<ModalSlot> m_modal;
  QPointer<QvContextMenu> m_menu;
  QPoint m_menuPosition;
};

template <typename T>
GlobalOverlayHost::AnyModalBuilder GlobalOverlayHost::eraseResultType(ModalBuilder<T> builder) {
  return [builder = std::move(builder)](AnyClose close) {
    return builder([close = std::move(close)](std::optional<T> result) {
      close(result ? std::any(std::move(*result)) : std::any());
    });
  };
}

template <typename T>
Task<std::optional<T>> GlobalOverlayHost::showModal(QString id, ModalBuilder<T> builder, int width,
                                                    std::function<void()> onScopeGone) {
  // Nothing of the host is touched after the wait: it may be gone by then.
  Task<std::any> pending =
      showModalAny(std::move(id), eraseResultType<T>(std::move(builder)), width, std::move(onScopeGone));
  const std::any result = co_await std::move(pending);
  if (const T* value = std::any_cast<T>(&result)) co_return *value;
  co_return std::nullopt;
}

}  // namespace qv
