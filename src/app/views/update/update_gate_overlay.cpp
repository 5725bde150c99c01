// Dialog presentation, pointer and shortcut blocking of the update gate overlay.
#include "views/update/update_gate_overlay.h"

#include "state/update/update_cubit.h"
#include "views/components/qv_modal_base.h"
#include "views/components/qv_modal_presenter.h"
#include "views/navigation/view_scope.h"
#include "views/update/update_dialog.h"

#include <QApplication>
#include <QKeyEvent>
#include <QShortcut>
#include <QVBoxLayout>

namespace qv {

// The cubit is looked up from the parent, and the layout reparents the child to this overlay.
UpdateGateOverlay::UpdateGateOverlay(QWidget* child, QWidget* parent)
    : QWidget(parent), m_cubit(&read<UpdateCubit>(parent)), m_child(child) {
  setObjectName(QStringLiteral("updateGateOverlay"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_child);
  // Closing the cubit also leads to sync, which then lifts the block and closes the dialog.
  connect(m_cubit, &CubitBase::changed, this, &UpdateGateOverlay::sync);
  connect(m_cubit, &CubitBase::closed, this, &UpdateGateOverlay::sync);
  // m_onScreen is still false, so this call can block the child but cannot open a dialog yet.
  sync();
}

UpdateGateOverlay::~UpdateGateOverlay() {
  // The dialog lives in the window's layer, not under this page.
  blockChild(false);
  closeDialog();
}

UpdateDialog* UpdateGateOverlay::dialog() const { return m_dialog; }

// Spontaneous events come from the window system, such as minimising and restoring; they leave the
// dialog as it is. Only showing or hiding by the application moves m_onScreen.
void UpdateGateOverlay::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (event->spontaneous()) return;
  m_onScreen = true;
  sync();
}

void UpdateGateOverlay::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (event->spontaneous()) return;
  m_onScreen = false;
  sync();
}

// Brings blocking and dialog in line with the current state; safe to repeat, as each part acts
// only on a difference.
void UpdateGateOverlay::sync() {
  const bool open = m_cubit && !m_cubit->isClosed();
  const UpdateState state = open ? m_cubit->state() : UpdateState{};
  // Set before the on-screen test, so a page that is hidden is blocked as well.
  blockChild(open && state.blocksApplication());
  if (!open || !m_onScreen || !UpdateDialogModel::isShown(state)) {
    closeDialog();
    return;
  }
  // One dialog is kept across state changes: the first pass presents it, later ones only redraw
  // it.
  if (!m_presenter) {
    auto* dialog = new UpdateDialog(m_cubit);
    dialog->showState(state);
    m_dialog = dialog;
    // The callbacks can run after either object is gone, so they hold guarded pointers.
    const QPointer<UpdateDialog> guard = dialog;
    const QPointer<UpdateGateOverlay> self = this;
    m_presenter = QvModalPresenter::present(
        this, {.content = dialog,
               .width = UpdateDialog::kContentWidth + 2 * 20,
               // Escape never closes the dialog itself: leaving an optional release for later
               // changes the state, and the state closes the dialog.
               .canDismiss =
                   [guard] {
                     if (guard) guard->requestDismiss();
                     return false;
                   },
               .onClosed =
                   [self] {
                     if (!self) return;
                     self->m_presenter = nullptr;
                     self->m_dialog = nullptr;
                   }});
    if (QvModalBase* frame = m_presenter->frame()) frame->installEventFilter(this);
    return;
  }
  if (m_dialog) m_dialog->showState(state);
}

// Works on a local copy, because onClosed clears m_presenter and may run during closeModal.
void UpdateGateOverlay::closeDialog() {
  if (QvModalPresenter* presenter = m_presenter) presenter->closeModal();
  m_presenter = nullptr;
  m_dialog = nullptr;
}

// The early return pairs each filter installation with one removal. On qApp the filter also sees
// events for QShortcut objects, which the mouse attribute does not affect.
void UpdateGateOverlay::blockChild(bool block) {
  if (block == m_childBlocked) return;
  m_childBlocked = block;
  m_child->setAttribute(Qt::WA_TransparentForMouseEvents, block);
  // The page's window-wide shortcuts would otherwise still act under the dialog.
  if (block) {
    qApp->installEventFilter(this);
  } else {
    qApp->removeEventFilter(this);
  }
}

bool UpdateGateOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Shortcut && m_childBlocked) {
    // Returning true swallows the shortcut. The child is compared separately because isAncestorOf
    // is false for the widget itself; shortcuts owned outside the page still work.
    if (auto* shortcut = qobject_cast<QShortcut*>(watched)) {
      auto* owner = qobject_cast<QWidget*>(shortcut->parent());
      if (owner && (owner == m_child || m_child->isAncestorOf(owner))) return true;
    }
  }
  // Enter reaches the frame when no button inside took it: the step the dialog offers.
  if (event->type() == QEvent::KeyPress && m_presenter && watched == m_presenter->frame()) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Auto-repeat is skipped so that a held key does not trigger step after step.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !key->isAutoRepeat() && m_dialog) {
      m_dialog->activateDefault();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace qv
