// The workspace's shortcuts as window-wide QShortcuts owned by the scope: they work in the modal
// and menus of the window's overlay layer too, and stop with the scope when it is hidden.
#include "views/shell/desktop_shortcut_scope.h"

#include <QApplication>
#include <QShortcut>
#include <QVBoxLayout>

namespace qv {

DesktopShortcutScope::DesktopShortcutScope(Params params, QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  for (const auto& [keys, intent] : DesktopShortcutRegistry::intents()) {
    auto* shortcut = new QShortcut(QKeySequence(keys), this);
    shortcut->setContext(Qt::WindowShortcut);
    shortcut->setAutoRepeat(true);
    connect(shortcut, &QShortcut::activated, this, [this, intent = intent] { run(intent); });
    m_shortcuts.emplace_back(shortcut, intent);
  }
  setParams(std::move(params));
}

void DesktopShortcutScope::setParams(Params params) {
  QWidget* previous = std::exchange(m_params.child, nullptr);
  m_params = std::move(params);
  if (m_params.child != previous) {
    delete previous;
    if (m_params.child) layout()->addWidget(m_params.child);
  }
  // A disabled shortcut lets its key go on to the focused widget.
  for (const auto& [shortcut, intent] : m_shortcuts) {
    if (const auto* action = std::get_if<DesktopActionIntent>(&intent)) {
      shortcut->setEnabled(m_params.enabledActions.contains(action->action));
    }
  }
}

void DesktopShortcutScope::run(const DesktopIntent& intent) {
  // Copies: a callback may rebuild the workspace, this scope included.
  if (const auto* action = std::get_if<DesktopActionIntent>(&intent)) {
    if (!m_params.enabledActions.contains(action->action)) return;
    if (const auto onAction = m_params.onAction) onAction(action->action);
    return;
  }
  if (const auto onContextMenu = m_params.onContextMenu) onContextMenu();
}

void DesktopShortcutScope::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (std::exchange(m_shownOnce, true)) return;
  const QWidget* focus = window()->focusWidget();
  if (!focus || !isAncestorOf(focus)) setFocus(Qt::OtherFocusReason);
}

}  // namespace qv
