// The workspace's shortcuts: the key table and its hints, which keys reach which action (also on
// key repeat and from inside a modal), keys that reach nothing, disabled actions, controls that
// keep their own keys, and the focus the scope takes when first shown.
#include "views/shell/desktop_shortcut_registry.h"
#include "views/shell/desktop_shortcut_scope.h"

#include "views/shell/global_overlay_host.h"

#include "support/component_environment.h"
#include "support/qt_printers.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

// The seven actions that have a key in the expected table below. The fixture enables exactly
// these, so a key that fires nothing in the key cases cannot be blamed on a disabled action.
const std::set<DesktopActionBo> kKeyboardActions{DesktopActionBo::addApp,        DesktopActionBo::addKeywords,
                                                 DesktopActionBo::openStore,     DesktopActionBo::find,
                                                 DesktopActionBo::close,         DesktopActionBo::toggleSidebar,
                                                 DesktopActionBo::refresh};

// Compares the whole table in one go, then checks hint and activator action by action, since the
// two are separate lookups that have to agree.
TEST(DesktopShortcutRegistry, mapsTheSevenActionsInOrderThenShiftF10AndNamesTheKeysOfThisPlatform) {
  const auto intents = DesktopShortcutRegistry::intents();
  const std::vector<std::pair<QKeyCombination, DesktopIntent>> expected{
      {Qt::CTRL | Qt::Key_N, DesktopActionIntent{DesktopActionBo::addApp}},
      {Qt::CTRL | Qt::Key_K, DesktopActionIntent{DesktopActionBo::addKeywords}},
      {Qt::CTRL | Qt::Key_S, DesktopActionIntent{DesktopActionBo::openStore}},
      {Qt::CTRL | Qt::SHIFT | Qt::Key_F, DesktopActionIntent{DesktopActionBo::find}},
      {Qt::CTRL | Qt::Key_W, DesktopActionIntent{DesktopActionBo::close}},
      {Qt::CTRL | Qt::Key_Backslash, DesktopActionIntent{DesktopActionBo::toggleSidebar}},
      {Qt::CTRL | Qt::Key_R, DesktopActionIntent{DesktopActionBo::refresh}},
      {Qt::SHIFT | Qt::Key_F10, OpenContextMenuIntent{}}};
  // Vector equality counts order and length as well, so an added, missing or moved entry fails
  // here even if each key still maps to its own action.
  EXPECT_EQ(intents, expected);

  // The last three actions have no key: their expected hint is empty, and the loop reads that
  // emptiness as "no activator either".
  const std::pair<DesktopActionBo, QString> hints[] = {
      {DesktopActionBo::addApp, QStringLiteral("Ctrl N")},     {DesktopActionBo::addKeywords, QStringLiteral("Ctrl K")},
      {DesktopActionBo::openStore, QStringLiteral("Ctrl S")},  {DesktopActionBo::find, QStringLiteral("Ctrl Shift F")},
      {DesktopActionBo::close, QStringLiteral("Ctrl W")},      {DesktopActionBo::toggleSidebar, QStringLiteral("Ctrl \\")},
      {DesktopActionBo::refresh, QStringLiteral("Ctrl R")},    {DesktopActionBo::documentation, QString()},
      {DesktopActionBo::support, QString()},                   {DesktopActionBo::feedback, QString()}};
  for (const auto& [action, hint] : hints) {
    // The enum's number is printed on failure, because the loop would otherwise not tell which row
    // broke.
    EXPECT_EQ(DesktopShortcutRegistry::hint(action), hint) << int(action);
    EXPECT_EQ(DesktopShortcutRegistry::activator(action).has_value(), !hint.isEmpty()) << int(action);
  }
}

// A control that handles Ctrl+N itself, as text fields do with their editing keys.
class KeyClaimer final : public QWidget {
 public:
  explicit KeyClaimer(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }
  // Keys that arrived as ordinary presses. A key that a shortcut used up does not show here.
  QList<int> presses;

 protected:
  // Qt offers a key to the focused widget as a ShortcutOverride before it tries the shortcuts.
  // Accepting that event makes Qt skip them and deliver the key as a normal press, which
  // keyPressEvent then records. Other events take the base class's path.
  bool event(QEvent* event) override {
    if (event->type() == QEvent::ShortcutOverride) {
      auto* key = static_cast<QKeyEvent*>(event);
      // The comparison covers the modifiers too, so Ctrl+Shift+N would not be claimed.
      if (key->keyCombination() == (Qt::CTRL | Qt::Key_N)) {
        event->accept();
        return true;
      }
    }
    return QWidget::event(event);
  }
  void keyPressEvent(QKeyEvent* event) override {
    // QTest::keyClick with a Ctrl modifier also sends a press of the Control key itself, which
    // would otherwise land in the list ahead of the letter.
    if (event->key() != Qt::Key_Control) presses << event->key();
  }
};

// Builds window, scope, shell and button inside one another, with an overlay host on the shell.
// The scope's callbacks just record, so a test sends a key and then reads `actions` and `menus`.
class DesktopShortcutScopeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The shell starts without a parent and is handed to the scope as its child two statements
    // later; the button and the overlay host hang from the shell.
    shell = new QWidget();
    button = new QPushButton(QStringLiteral("Algo"), shell);
    scope = new DesktopShortcutScope({.onAction = [this](DesktopActionBo a) { actions.push_back(a); },
                                      .onContextMenu = [this] { ++menus; },
                                      .enabledActions = kKeyboardActions,
                                      .child = shell},
                                     &window);
    host = new GlobalOverlayHost({.scheduler = &env.clock}, shell);
    // No layout manages the scope inside the window, so both get the same size by hand.
    scope->resize(600, 400);
    window.resize(600, 400);
    window.show();
    // QApplication::focusWidget() answers for the active window, so the window is made active
    // explicitly after it is shown.
    QApplication::setActiveWindow(&window);
  }

  // Declared before the window and therefore destroyed after it: the overlay host below the window
  // keeps a pointer to this clock.
  test::ComponentEnvironment env;
  QWidget window;
  QWidget* shell = nullptr;
  QPushButton* button = nullptr;
  DesktopShortcutScope* scope = nullptr;
  GlobalOverlayHost* host = nullptr;
  std::vector<DesktopActionBo> actions;
  int menus = 0;
};

// No setFocus call here, unlike in the other tests: the focus must come from showing the window in
// SetUp.
TEST_F(DesktopShortcutScopeTest, takesTheFocusWhenFirstShownSoKeysWorkAtOnce) {
  EXPECT_EQ(QApplication::focusWidget(), scope);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(actions, std::vector{DesktopActionBo::addApp});
}

// One key and what it must cause. With `action` empty and `menu` false the key must reach nothing.
struct KeyCase {
  const char* name;
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  std::optional<DesktopActionBo> action;
  bool menu;
};

class DesktopShortcutKeyTest : public DesktopShortcutScopeTest, public ::testing::WithParamInterface<KeyCase> {};

// Focus sits on a button inside the shell, so the key has to be caught from a descendant and not
// from the scope itself.
TEST_P(DesktopShortcutKeyTest, eachKeyReachesItsActionAndOnlyWithExactlyItsModifiers) {
  const KeyCase& c = GetParam();
  button->setFocus();
  QTest::keyClick(button, c.key, c.modifiers);
  // Comparing the full list also catches a key that fires twice or sets off a second action.
  EXPECT_EQ(actions, c.action ? std::vector{*c.action} : std::vector<DesktopActionBo>{});
  EXPECT_EQ(menus, c.menu ? 1 : 0);
}

// The cases after shiftF10 are near misses: Ctrl+N with Alt or Shift added, N alone, Ctrl+F
// without its Shift, Shift+F10 with Ctrl added, and F12, which is not in the table. The lambda
// turns `name` into the test's suffix, so names keep to letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Keys, DesktopShortcutKeyTest,
    ::testing::Values(
        KeyCase{"ctrlN", Qt::Key_N, Qt::ControlModifier, DesktopActionBo::addApp, false},
        KeyCase{"ctrlK", Qt::Key_K, Qt::ControlModifier, DesktopActionBo::addKeywords, false},
        KeyCase{"ctrlS", Qt::Key_S, Qt::ControlModifier, DesktopActionBo::openStore, false},
        KeyCase{"ctrlShiftF", Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier, DesktopActionBo::find, false},
        KeyCase{"ctrlW", Qt::Key_W, Qt::ControlModifier, DesktopActionBo::close, false},
        KeyCase{"ctrlBackslash", Qt::Key_Backslash, Qt::ControlModifier, DesktopActionBo::toggleSidebar, false},
        KeyCase{"ctrlR", Qt::Key_R, Qt::ControlModifier, DesktopActionBo::refresh, false},
        KeyCase{"shiftF10", Qt::Key_F10, Qt::ShiftModifier, std::nullopt, true},
        KeyCase{"ctrlAltN", Qt::Key_N, Qt::ControlModifier | Qt::AltModifier, std::nullopt, false},
        KeyCase{"ctrlF", Qt::Key_F, Qt::ControlModifier, std::nullopt, false},
        KeyCase{"plainN", Qt::Key_N, Qt::NoModifier, std::nullopt, false},
        KeyCase{"ctrlShiftN", Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier, std::nullopt, false},
        KeyCase{"ctrlShiftF10", Qt::Key_F10, Qt::ControlModifier | Qt::ShiftModifier, std::nullopt, false},
        KeyCase{"f12", Qt::Key_F12, Qt::NoModifier, std::nullopt, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DesktopShortcutScopeTest, aHeldKeyRepeats) {
  button->setFocus();
  // QTest's own hook for offering a key to the shortcuts; it can mark the key as a repeat.
  for (int i = 0; i < 3; ++i) {
    // The first round is a plain press and the next two are marked as repeats, so three refreshes
    // mean that repeats count like presses.
    qt_sendShortcutOverrideEvent(button, 0, Qt::Key_R, Qt::ControlModifier, QString(), /*autorep=*/i > 0);
  }
  EXPECT_EQ(actions, (std::vector{DesktopActionBo::refresh, DesktopActionBo::refresh, DesktopActionBo::refresh}));
}

TEST_F(DesktopShortcutScopeTest, keysWorkInsideTheOverlayHostsModal) {
  auto* inside = new QPushButton(QStringLiteral("Dentro"));
  // The answer is of no interest here, so the task is detached; the builder just hands over the
  // button made above.
  detach(host->showModal<bool>(QStringLiteral("m"), [inside](GlobalOverlayHost::ModalClose<bool>) { return inside; }));
  inside->setFocus();
  // Without this check the key could start from somewhere in the shell and the test would pass
  // without proving anything about the modal.
  ASSERT_EQ(QApplication::focusWidget(), inside);
  QTest::keyClick(inside, Qt::Key_W, Qt::ControlModifier);
  EXPECT_EQ(actions, std::vector{DesktopActionBo::close});
  host->dismissModal();
}

TEST_F(DesktopShortcutScopeTest, aDisabledActionOrAControlThatHandlesTheKeyItselfKeepsTheKeyFromTheScope) {
  // setParams takes a complete set, so the callbacks and the child are given again; the change is
  // that just `close` stays enabled.
  scope->setParams({.onAction = [this](DesktopActionBo a) { actions.push_back(a); },
                    .onContextMenu = [this] { ++menus; },
                    .enabledActions = {DesktopActionBo::close},
                    .child = shell});
  EXPECT_EQ(scope->child(), shell) << "the same child is kept";
  auto* claimer = new KeyClaimer(shell);
  claimer->setFocus();
  // Ctrl+R is in the table, but refresh is now disabled and the claimer does not claim it, so it
  // must arrive as an ordinary press.
  QTest::keyClick(claimer, Qt::Key_R, Qt::ControlModifier);
  EXPECT_TRUE(actions.empty());
  EXPECT_EQ(claimer->presses, (QList<int>{Qt::Key_R})) << "the key goes on to the focused control";

  // A control that claims Ctrl+N for itself keeps it; the other keys still reach the scope.
  QTest::keyClick(claimer, Qt::Key_N, Qt::ControlModifier);
  QTest::keyClick(claimer, Qt::Key_W, Qt::ControlModifier);
  EXPECT_EQ(actions, std::vector{DesktopActionBo::close});
  // W is absent because the scope used it up for `close`; R and N came through as presses, in that
  // order.
  EXPECT_EQ(claimer->presses, (QList<int>{Qt::Key_R, Qt::Key_N}));
}

}  // namespace
}  // namespace qv
