// Binds the workspace's keyboard shortcuts over the shell it holds: the seven keyboard actions
// and the menu key. A key reaches its shortcut unless the focused control handles it itself (a
// text field keeps its editing keys).
#pragma once

#include "entities/shell/desktop_action_bo.h"
#include "views/shell/desktop_shortcut_registry.h"

#include <QWidget>

#include <functional>
#include <set>
#include <utility>
#include <vector>

class QShortcut;

namespace qv {

class DesktopShortcutScope final : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    std::function<void(DesktopActionBo)> onAction;
    std::function<void()> onContextMenu;
    std::set<DesktopActionBo> enabledActions;  // the keys of other actions go on to the widgets
    QWidget* child;                            // the shell; taken over, a new one replaces it
  };

  explicit DesktopShortcutScope(Params params, QWidget* parent = nullptr);

  void setParams(Params params);
  QWidget* child() const { return m_params.child; }

 protected:
  // The scope takes the focus the first time it is shown, unless something in it has it already,
  // so the keyboard has a home in the workspace.
  void showEvent(QShowEvent* event) override;

 private:
  void run(const DesktopIntent& intent);

  Params m_params{};
  std::vector<std::pair<QShortcut*, DesktopIntent>> m_shortcuts;
  bool m_shownOnce = false;
};

}  // namespace qv
