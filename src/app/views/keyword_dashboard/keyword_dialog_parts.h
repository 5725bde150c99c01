// The pieces the keyword table's small dialogs share: their title, their foot of buttons, the
// modal that hands back one result, and the yes/no confirmation of a keyword write.
#pragma once

#include "core/task.h"
#include "views/components/qv_button.h"
#include "views/components/qv_modal_presenter.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace qv {

QLabel* keywordDialogTitle(const QString& text, QWidget* parent);
// The content's column, no margins (the modal frame brings its own).
QVBoxLayout* keywordDialogColumn(QWidget* owner);
// A button of a dialog's foot, medium and text variant.
QvButton* keywordDialogButton(const QString& label, QvButtonTone tone, const QString& objectName,
                              std::function<void()> onPressed, QWidget* parent);
// The foot of a dialog: its buttons on the right.
void addKeywordDialogActions(QVBoxLayout* column, QvButton* cancel, QvButton* confirm);

// A modal whose content closes it with a value. `build` gets the function that closes the modal
// with that value; Escape, a press outside (when `dismissOnBackdrop`) and a window that goes close
// it with none.
template <typename T>
using KeywordModalClose = std::function<void(std::optional<T>)>;

template <typename T>
Task<std::optional<T>> showKeywordModal(QWidget* anchor, int width, bool dismissOnBackdrop,
                                        std::function<QWidget*(KeywordModalClose<T>)> build,
                                        std::function<void()> onScopeGone = {});

// Shows a confirmation: the title, the message, "Cancelar" and the confirming button. True only
// through the confirming button, and only by a click begun on it: the second press of a
// double-click whose first click fell on what stood there before the confirmation does nothing.
Task<bool> confirmKeywordAction(QWidget* anchor, QString title, QString message, QString confirmLabel,
                                QvButtonTone confirmTone);

// The untyped core of showKeywordModal.
QvModalPresenter* presentKeywordModal(QWidget* anchor, QWidget* content, int width, bool dismissOnBackdrop,
                                      std::function<void()> onScopeGone = {});

template <typename T>
Task<std::optional<T>> showKeywordModal(QWidget* anchor, int width, bool dismissOnBackdrop,
                                        std::function<QWidget*(KeywordModalClose<T>)> build,
                                        std::function<void()> onScopeGone) {
  struct Shown {
    std::optional<T> result;
    QPointer<QvModalPresenter> presenter;
  };
  auto shown = std::make_shared<Shown>();
  KeywordModalClose<T> close = [shown](std::optional<T> value) {
    if (!shown->presenter || shown->presenter->isClosed()) return;
    shown->result = std::move(value);
    shown->presenter->closeModal();
  };
  QWidget* content = build(close);
  shown->presenter = presentKeywordModal(anchor, content, width, dismissOnBackdrop, std::move(onScopeGone));
  const QPointer<QvModalPresenter> presenter = shown->presenter;
  if (presenter) {
    Task<void> closing = presenter->waitClosed();
    co_await std::move(closing);
  }
  co_return shown->result;
}

}  // namespace qv
