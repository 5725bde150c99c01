// The keyboard shortcuts of the workspace: which keys run which action, and the hint texts that
// menus and the search launcher show for them. Command is Ctrl on this platform (Qt::CTRL), so
// the hints name the key a user here really presses.
#pragma once

#include "entities/shell/desktop_action_bo.h"

#include <QKeyCombination>
#include <QString>

#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace qv {

// Runs one workspace action.
struct DesktopActionIntent {
  DesktopActionBo action;
  bool operator==(const DesktopActionIntent&) const = default;
};

// Opens the workspace menu.
struct OpenContextMenuIntent {
  bool operator==(const OpenContextMenuIntent&) const = default;
};

using DesktopIntent = std::variant<DesktopActionIntent, OpenContextMenuIntent>;

class DesktopShortcutRegistry {
 public:
  // The keys and what they run, in this order: the seven keyboard actions (add app, add keywords,
  // open store, find, close, toggle sidebar, refresh), then Shift+F10 for the menu. Each takes
  // exactly the modifiers it names.
  static std::vector<std::pair<QKeyCombination, DesktopIntent>> intents();
  // The keys of a keyboard action; none for the others.
  static std::optional<QKeyCombination> activator(DesktopActionBo action);
  // "Ctrl N" and the like for a keyboard action; empty for the others.
  static QString hint(DesktopActionBo action);
};

}  // namespace qv
