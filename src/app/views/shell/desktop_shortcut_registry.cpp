// The workspace's key table.
#include "views/shell/desktop_shortcut_registry.h"

namespace qv {

namespace {

// Ties workspace actions to their keys and to the hint texts shown for them. The intents method
// walks this array in order, asks activator for the keys of each entry and adds the menu key last.
// The array and the two switches are kept in step by hand, so a new keyboard action needs an entry
// in all three.
constexpr DesktopActionBo kDesktopShortcutRegistryKeyboardActions[] = {DesktopActionBo::addApp,        DesktopActionBo::addKeywords,
                                                DesktopActionBo::openStore,     DesktopActionBo::find,
                                                DesktopActionBo::close,         DesktopActionBo::toggleSidebar,
                                                DesktopActionBo::refresh};

}  // namespace

std::optional<QKeyCombination> DesktopShortcutRegistry::activator(DesktopActionBo action) {
  switch (action) {
    case DesktopActionBo::addApp:
      return Qt::CTRL | Qt::Key_N;
    case DesktopActionBo::addKeywords:
      return Qt::CTRL | Qt::Key_K;
    case DesktopActionBo::openStore:
      return Qt::CTRL | Qt::Key_S;
    case DesktopActionBo::find:
      return Qt::CTRL | Qt::SHIFT | Qt::Key_F;
    case DesktopActionBo::close:
      return Qt::CTRL | Qt::Key_W;
    case DesktopActionBo::toggleSidebar:
      return Qt::CTRL | Qt::Key_Backslash;
    case DesktopActionBo::refresh:
      // The actions below have no keys, so they fall through to the empty result.
      return Qt::CTRL | Qt::Key_R;
    case DesktopActionBo::documentation:
    case DesktopActionBo::support:
    case DesktopActionBo::feedback:
      break;
  }
  return std::nullopt;
}

// The texts are written out, not derived from activator, so a changed key has to be changed here
// too.
QString DesktopShortcutRegistry::hint(DesktopActionBo action) {
  switch (action) {
    case DesktopActionBo::addApp:
      return QStringLiteral("Ctrl N");
    case DesktopActionBo::addKeywords:
      return QStringLiteral("Ctrl K");
    case DesktopActionBo::openStore:
      return QStringLiteral("Ctrl S");
    case DesktopActionBo::find:
      return QStringLiteral("Ctrl Shift F");
    case DesktopActionBo::close:
      return QStringLiteral("Ctrl W");
    case DesktopActionBo::toggleSidebar:
      return QStringLiteral("Ctrl \\");
    case DesktopActionBo::refresh:
      return QStringLiteral("Ctrl R");
    case DesktopActionBo::documentation:
    case DesktopActionBo::support:
    case DesktopActionBo::feedback:
      break;
  }
  return QString();
}

std::vector<std::pair<QKeyCombination, DesktopIntent>> DesktopShortcutRegistry::intents() {
  std::vector<std::pair<QKeyCombination, DesktopIntent>> map;
  // The dereference relies on activator having keys for every action in the array; an entry
  // without them would read an empty optional.
  for (const DesktopActionBo action : kDesktopShortcutRegistryKeyboardActions) map.emplace_back(*activator(action), DesktopActionIntent{action});
  // This intent carries no action, so DesktopShortcutScope never disables it through
  // enabledActions.
  map.emplace_back(Qt::SHIFT | Qt::Key_F10, OpenContextMenuIntent{});
  return map;
}

}  // namespace qv
