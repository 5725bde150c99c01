// The workspace's overlay host: where the context menu goes, toasts and their 5 s timers, the one
// modal and its result, focus and backdrop, the menu's outside press, stacking, and a host that
// goes away with things shown.
#include "views/shell/global_overlay_host.h"

#include "views/components/qv_context_menu.h"
#include "views/components/qv_context_menu_row.h"
#include "views/components/qv_glyph_button.h"
#include "views/components/qv_modal_base.h"
#include "views/components/qv_modal_presenter.h"
#include "views/components/qv_overlay_layer.h"
#include "views/components/qv_toast.h"
#include "views/shell/context_menu_placement.h"

#include "support/component_environment.h"
#include "support/qt_printers.h"

#include <QAccessible>
#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

using namespace std::chrono_literals;

// Builds entries item-0, item-1 and so on, with dividers before entries 1 to `dividers`. The first
// entry gets none, so menuItems(5, 1) has one divider, above item-1, and menuItems(3, 2) has them
// above item-1 and item-2.
std::vector<QvMenuItem> menuItems(int count, int dividers) {
  std::vector<QvMenuItem> items;
  for (int i = 0; i < count; ++i) {
    items.push_back({.id = QStringLiteral("item-%1").arg(i),
                     .label = QStringLiteral("Entrada %1").arg(i),
                     .icon = QvIcon::add,
                     .dividerBefore = i > 0 && i <= dividers});
  }
  return items;
}

// A host size, the point asked for and the corner the menu must get. The item and divider counts
// matter because they set the height the placement reckons with.
struct PlacementCase {
  const char* name;
  QSizeF host;
  QPointF position;
  int items;
  int dividers;
  QPointF topLeft;
};

class ContextMenuPlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(ContextMenuPlacementTest, followsThePositionInsideTheHostsMargins) {
  const PlacementCase& c = GetParam();
  const ContextMenuPlacement placement = placeContextMenu(c.host, c.position, menuItems(c.items, c.dividers));
  EXPECT_EQ(placement.topLeft, c.topLeft);
  // The height limit is the host's height less 16, never below zero: 584 for a host 600 high and
  // 84 for one 100 high.
  EXPECT_EQ(placement.maxHeight, std::max<qreal>(0, c.host.height() - 16));
}

// Five entries and one divider come to 191 high. In the lower right corner, 594 is 800 - 190 - 16
// and 409 is 600 - 191. Where the menu does not fit, as with 150 of width or 100 of height, the
// coordinate falls back to 8, whichever side was asked for; in the middle the point is kept as it
// is.
INSTANTIATE_TEST_SUITE_P(
    Hosts, ContextMenuPlacementTest,
    ::testing::Values(PlacementCase{"nearTheLowerRightCorner", {800, 600}, {790, 590}, 5, 1, {594, 409}},
                      PlacementCase{"nearTheUpperLeftCorner", {800, 600}, {2, 2}, 5, 1, {8, 8}},
                      PlacementCase{"inTheMiddle", {800, 600}, {300, 200}, 5, 1, {300, 200}},
                      PlacementCase{"narrowHostLeft", {150, 600}, {2, 100}, 2, 0, {8, 100}},
                      PlacementCase{"narrowHostRight", {150, 600}, {140, 100}, 2, 0, {8, 100}},
                      PlacementCase{"lowHost", {800, 100}, {100, 90}, 5, 0, {100, 8}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ContextMenuPlacement, expectsThirtyFourPerEntryNinePerDividerAndTwelveOfPadding) {
  // 5 * 34 + 1 * 9 + 12 = 191; the next line comes to 102 + 18 + 12 = 132.
  EXPECT_EQ(placeContextMenu({800, 600}, {0, 0}, menuItems(5, 1)).expectedHeight, 191);
  EXPECT_EQ(placeContextMenu({800, 600}, {0, 0}, menuItems(3, 2)).expectedHeight, 3 * 34 + 2 * 9 + 12);
}

// Counts the presses that reach it.
class PressTarget final : public QPushButton {
 public:
  using QPushButton::QPushButton;
  int presses = 0;

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    ++presses;
    QPushButton::mousePressEvent(event);
  }
};

// What a started showModal call has answered so far.
template <typename T>
struct ModalAnswer {
  // Tells "answered with none" from "not answered yet", since `value` is empty in both states.
  bool done = false;
  std::optional<T> value;
};

// Waits for a modal's task and files its result. The answer is held by a shared pointer taken by
// value, so it lives as long as the coroutine does even if the test lets go of its copy. If the
// task is already complete, the coroutine runs to its end at once, which is how a test can see
// `done` right after the call.
template <typename T>
Task<void> collectAnswer(Task<std::optional<T>> task, std::shared_ptr<ModalAnswer<T>> answer) {
  answer->value = co_await std::move(task);
  answer->done = true;
}

// A window filled by a press-counting button, with a small opener over it and the overlay host on
// top. Time comes from env.clock, so toasts age when a test advances it and not by waiting.
class GlobalOverlayHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(800, 600);
    beneath = new PressTarget(QStringLiteral("Debajo"), &window);
    // Covers the whole window, so a click that no overlay takes is counted here, except over the
    // opener.
    beneath->setGeometry(0, 0, 800, 600);
    opener = new QPushButton(QStringLiteral("Abrir"), &window);
    opener->setGeometry(20, 20, 120, 32);
    host = new GlobalOverlayHost({.scheduler = &env.clock}, &window);
    window.show();
    QApplication::setActiveWindow(&window);
  }

  // The message is made from the id, so toast "a" reads "Mensaje a", the name the accessibility
  // test looks for. By default a toast is transient and has no progress.
  QvToastRequest toast(const QString& id, bool persistent = false, std::optional<double> progress = std::nullopt) {
    return {.id = id, .message = QStringLiteral("Mensaje ") + id, .persistent = persistent, .progress = progress};
  }

  // Opens modal `id` whose content is a button; `close` receives its close function.
  std::shared_ptr<ModalAnswer<QString>> openModal(const QString& id, GlobalOverlayHost::ModalClose<QString>* close,
                                                  int* builds = nullptr) {
    auto answer = std::make_shared<ModalAnswer<QString>>();
    // The call is started and left running; the test watches it through the shared answer instead
    // of awaiting it, which would block until the modal closes.
    detach(collectAnswer<QString>(host->showModal<QString>(id,
                                                           [close, builds](GlobalOverlayHost::ModalClose<QString> c) {
                                                             // Runs when the host builds the content, so `builds`
                                                             // counts real constructions. Both pointers may be
                                                             // null, and what they point to must still exist at
                                                             // that moment.
                                                             if (builds) ++*builds;
                                                             if (close) *close = std::move(c);
                                                             auto* content = new QPushButton(QStringLiteral("Aceptar"));
                                                             content->setMinimumHeight(120);
                                                             return content;
                                                           }),
                                  answer));
    return answer;
  }

  // The click goes to the native window and not to a chosen widget, so Qt delivers it to whatever
  // lies on top at that point. Clicking a widget directly would bypass the backdrop and the menu's
  // outside press.
  void clickWindowAt(const QPoint& position) {
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, position);
  }

  // The layer's children from bottom to top, keeping only `wanted`.
  std::vector<QWidget*> stacking(const std::vector<QWidget*>& wanted) {
    std::vector<QWidget*> order;
    // Qt keeps sibling widgets in stacking order in children(), with the topmost last, so the
    // order of this list is the order on screen.
    for (QObject* child : QvOverlayLayer::of(&window)->children()) {
      if (std::find(wanted.begin(), wanted.end(), child) != wanted.end()) order.push_back(static_cast<QWidget*>(child));
    }
    return order;
  }

  // Destroyed after the window and thus after a host that is still in it, which holds a pointer to
  // the clock.
  test::ComponentEnvironment env;
  QWidget window;
  PressTarget* beneath = nullptr;
  QPushButton* opener = nullptr;
  // The window owns the host. The guarded pointer turns null when a test deletes the host itself.
  QPointer<GlobalOverlayHost> host;
};

TEST_F(GlobalOverlayHostTest, aToastShownTwiceWithinFiveSecondsIsOneToastThatGoesFiveSecondsAfterTheSecond) {
  host->showToast(toast(QStringLiteral("a")));
  // A guarded pointer: had the second showing deleted this widget and made another, the comparison
  // below would fail.
  QPointer<QvToast> first = host->toast(QStringLiteral("a"));
  env.clock.advance(3s);
  host->showToast(toast(QStringLiteral("a")));
  EXPECT_EQ(host->toastIds(), QStringList{QStringLiteral("a")});
  EXPECT_EQ(host->toast(QStringLiteral("a")), first) << "replaced in place";
  // Now at 3 + 4 = 7 s. A timer left over from the first showing would have removed the toast at 5
  // s.
  env.clock.advance(4s);
  EXPECT_EQ(host->toastIds(), QStringList{QStringLiteral("a")}) << "7 s after the first showing";
  // 8 s in all, which is 5 s after the second showing.
  env.clock.advance(1s);
  EXPECT_TRUE(host->toastIds().isEmpty());
}

// Two showings under one id and whether the toast is gone after 5 s. The first contributes its
// persistence alone; progress comes with the second.
struct LifetimeCase {
  const char* name;
  bool firstPersistent;
  bool secondPersistent;
  std::optional<double> secondProgress;
  bool goneAfterFiveSeconds;
};

class ToastLifetimeTest : public GlobalOverlayHostTest, public ::testing::WithParamInterface<LifetimeCase> {};

// The second showing decides: it must start a timer the first did not need, or cancel the one the
// first began.
TEST_P(ToastLifetimeTest, onlyATransientToastWithoutProgressGoesByItself) {
  const LifetimeCase& c = GetParam();
  host->showToast(toast(QStringLiteral("a"), c.firstPersistent));
  host->showToast(toast(QStringLiteral("a"), c.secondPersistent, c.secondProgress));
  env.clock.advance(5s);
  EXPECT_EQ(host->toastIds().isEmpty(), c.goneAfterFiveSeconds);
  // A toast that outlived 5 s must still be there at 65 s, so a timer that was merely put off
  // fails too.
  env.clock.advance(60s);
  EXPECT_EQ(host->toastIds().isEmpty(), c.goneAfterFiveSeconds);
}

// Progress 0.0 has a case of its own because having a value is what counts: a test for a nonzero
// number would treat it as no progress.
INSTANTIATE_TEST_SUITE_P(
    Replacements, ToastLifetimeTest,
    ::testing::Values(LifetimeCase{"persistentReplacedByTransient", true, false, std::nullopt, true},
                      LifetimeCase{"transientReplacedByPersistent", false, true, std::nullopt, false},
                      LifetimeCase{"transientWithProgressZero", false, false, 0.0, false},
                      LifetimeCase{"transientWithProgress", false, false, 0.5, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GlobalOverlayHostTest, toastsStandInAColumnAtTheLowerRightInTheOrderTheyWereFirstShown) {
  host->showToast(toast(QStringLiteral("a")));
  // Long enough to wrap, so that the width limit and the height for that width are put to use.
  host->showToast({.id = QStringLiteral("b"),
                   .message = QStringLiteral("Un mensaje bastante más largo que ocupa más espacio en la columna de "
                                             "avisos y obliga a partir la línea del texto."),
                   .tone = QvToastTone::danger,
                   .persistent = true});
  // Showing "a" again must not move it behind "b"; the id list below checks that.
  host->showToast(toast(QStringLiteral("a")));
  ASSERT_EQ(host->toastIds(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
  const QRect a = host->toast(QStringLiteral("a"))->geometry();
  const QRect b = host->toast(QStringLiteral("b"))->geometry();
  // QRect::right() is left + width - 1, hence the extra 1: a margin of 16 in a width of 800 gives
  // 783.
  EXPECT_EQ(a.right(), 800 - 16 - 1);
  EXPECT_EQ(b.right(), 800 - 16 - 1);
  // 600 less the margin of 16, the gap of 8 and QRect's 1 gives 575.
  EXPECT_EQ(b.bottom(), 600 - 16 - 8 - 1) << "the last toast is followed by its gap too";
  EXPECT_EQ(b.top() - a.bottom() - 1, 8);
  EXPECT_LE(b.width(), QvToast::kMaxWidth);
  EXPECT_EQ(b.height(), host->toast(QStringLiteral("b"))->heightForWidth(b.width()));

  // Its close control dismisses it; the rest of the column moves down.
  QTest::mouseClick(host->toast(QStringLiteral("b"))->closeButton(), Qt::LeftButton);
  EXPECT_EQ(host->toastIds(), QStringList{QStringLiteral("a")});
  // "a" ends at the same 575 that "b" had, so the freed space closes up at once.
  EXPECT_EQ(host->toast(QStringLiteral("a"))->geometry().bottom(), 600 - 16 - 8 - 1);

  // The column follows the window.
  window.resize(1000, 700);
  EXPECT_EQ(host->toast(QStringLiteral("a"))->geometry().bottomRight(), QPoint(1000 - 16 - 1, 700 - 16 - 8 - 1));

  // Dismissing an id that is not shown changes nothing.
  host->dismissToast(QStringLiteral("nothing"));
  EXPECT_EQ(host->toastIds(), QStringList{QStringLiteral("a")});
}

TEST_F(GlobalOverlayHostTest, screenReadersMeetEachToastAsANotificationNamedByItsMessage) {
  host->showToast(toast(QStringLiteral("a")));
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(host->toast(QStringLiteral("a")));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->role(), QAccessible::Notification);
  EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Mensaje a"));
  // The interface fetched before the replacement is asked again below, so the name has to follow
  // the toast's current message and the widget has to stay the same.
  host->showToast({.id = QStringLiteral("a"), .message = QStringLiteral("Otro texto")});
  EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Otro texto"));
}

// One modal at a time, with the id deciding what a further call gets: another id is turned away,
// the same id joins the wait. Neither runs its builder.
TEST_F(GlobalOverlayHostTest, aSecondModalIdIsAnsweredNoneAtOnceAndTheOpenIdSharesTheOpenModalsResult) {
  GlobalOverlayHost::ModalClose<QString> closeA;
  int builds = 0;
  auto first = openModal(QStringLiteral("a"), &closeA, &builds);
  ASSERT_EQ(host->modalId(), QStringLiteral("a"));
  QvModalPresenter* presenter = host->modal();
  ASSERT_NE(presenter, nullptr);
  EXPECT_EQ(presenter->frame()->width(), GlobalOverlayHost::kModalWidth);

  // The refusal is complete before openModal returns: no event is processed between this call and
  // the checks.
  auto other = openModal(QStringLiteral("b"), nullptr, &builds);
  EXPECT_TRUE(other->done);
  EXPECT_FALSE(other->value.has_value());
  auto again = openModal(QStringLiteral("a"), nullptr, &builds);
  EXPECT_FALSE(again->done);
  EXPECT_EQ(builds, 1) << "neither b nor the second a is built";
  EXPECT_EQ(host->modal(), presenter);

  // The close function came from the first builder, yet both waiting calls receive its value.
  closeA(QStringLiteral("hecho"));
  EXPECT_TRUE(first->done);
  EXPECT_EQ(first->value, QStringLiteral("hecho"));
  EXPECT_TRUE(again->done);
  EXPECT_EQ(again->value, QStringLiteral("hecho"));
  EXPECT_FALSE(host->modalId().has_value());

  // Closed, the next id opens.
  auto next = openModal(QStringLiteral("b"), nullptr, &builds);
  EXPECT_EQ(host->modalId(), QStringLiteral("b"));
  // Dismissing completes the waiting call too, with no value, so a caller is not left suspended.
  host->dismissModal();
  EXPECT_TRUE(next->done);
  EXPECT_FALSE(next->value.has_value());
  host->dismissModal();  // nothing open: nothing happens
}

TEST_F(GlobalOverlayHostTest, theBackdropTakesClicksWithoutClosingEscapeClosesWithNoneAndFocusGoesBack) {
  opener->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), opener);
  GlobalOverlayHost::ModalClose<QString> close;
  auto answer = openModal(QStringLiteral("a"), &close);
  // Lets queued events run first, so the focus is read once the modal has settled.
  QCoreApplication::processEvents();
  EXPECT_NE(QApplication::focusWidget(), opener) << "the modal holds the keyboard";

  // One click lands where the big button lies bare and one on the opener's spot; the backdrop must
  // take both.
  clickWindowAt(QPoint(780, 580));
  clickWindowAt(opener->geometry().center());
  EXPECT_EQ(beneath->presses, 0);
  EXPECT_FALSE(answer->done) << "the backdrop does not close the modal";

  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  EXPECT_TRUE(answer->done);
  EXPECT_FALSE(answer->value.has_value());
  EXPECT_EQ(QApplication::focusWidget(), opener);
  // Objects released with deleteLater stay until this event is handled. It is flushed here so the
  // next click meets the window without leftovers of the modal.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  clickWindowAt(QPoint(780, 580));
  EXPECT_EQ(beneath->presses, 1) << "gone with the modal";
}

TEST_F(GlobalOverlayHostTest, choosingAnEntryClosesTheMenuBeforeItsCallbackAndAPressOutsideClosesItAndGoesThrough) {
  // The optional separates "the callback never ran" (empty) from "it ran and saw no menu" (a null
  // pointer), so the check cannot pass by the callback being skipped.
  std::optional<QvContextMenu*> menuDuringCallback;
  QStringList chosen;
  host->showContextMenu(menuItems(5, 1),
                        [&](const QString& id) {
                          chosen << id;
                          menuDuringCallback = host->contextMenu();
                        },
                        QPoint(790, 590));
  QvContextMenu* menu = host->contextMenu();
  ASSERT_NE(menu, nullptr);
  // The same request as the nearTheLowerRightCorner case, now through a real menu 190 wide.
  EXPECT_EQ(menu->geometry().topLeft(), QPoint(594, 409));
  EXPECT_EQ(menu->width(), 190);
  EXPECT_EQ(menu->height(), menu->heightForWidth(190));

  // Dividers are not counted among the rows: index 2 is item-2 despite the divider above item-1.
  QTest::mouseClick(menu->rows()[2], Qt::LeftButton);
  EXPECT_EQ(chosen, QStringList{QStringLiteral("item-2")});
  EXPECT_EQ(menuDuringCallback, std::optional<QvContextMenu*>(nullptr)) << "closed before the callback ran";

  host->showContextMenu(menuItems(2, 0), [&](const QString& id) { chosen << id; }, QPoint(300, 200));
  QvContextMenu* replaced = host->contextMenu();
  // Shown while the former menu is still open: it must be replaced, not joined by a second one.
  host->showContextMenu(menuItems(3, 0), [&](const QString& id) { chosen << id; }, QPoint(100, 100));
  EXPECT_NE(host->contextMenu(), replaced);
  EXPECT_EQ(host->contextMenu()->rows().size(), 3u);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // The menu spans x from 100 to 290, so 600 is well outside it.
  clickWindowAt(QPoint(600, 100));
  EXPECT_EQ(host->contextMenu(), nullptr);
  EXPECT_EQ(beneath->presses, 1) << "the press outside still reaches what lies beneath";
  // Still the one choice from the first menu: being replaced or pressed away runs no callback.
  EXPECT_EQ(chosen.size(), 1);
}

TEST_F(GlobalOverlayHostTest, aTallMenuIsHeldInsideTheHostAndScrolls) {
  window.resize(800, 300);
  host->showContextMenu(menuItems(12, 0), [](const QString&) {}, QPoint(100, 100));
  // Twelve entries would need 12 * 34 + 12 = 420, but 300 - 16 leaves 284. The menu moves up from
  // y 100 to 8 and takes the full 284.
  EXPECT_EQ(host->contextMenu()->geometry(), QRect(100, 8, 190, 300 - 16));
}

// The showing order is mixed on purpose: the menu comes after the modal yet must lie under it, and
// toast "a" comes before both yet must stay above them.
TEST_F(GlobalOverlayHostTest, theMenuLiesUnderTheModalAndToastsLieOverBoth) {
  host->showToast(toast(QStringLiteral("a")));
  auto answer = openModal(QStringLiteral("m"), nullptr);
  host->showContextMenu(menuItems(2, 0), [](const QString&) {}, QPoint(100, 100));
  host->showToast(toast(QStringLiteral("b")));
  QWidget* menu = host->contextMenu();
  QWidget* modal = host->modal();
  QWidget* a = host->toast(QStringLiteral("a"));
  QWidget* b = host->toast(QStringLiteral("b"));
  EXPECT_EQ(stacking({menu, modal, a, b}), (std::vector<QWidget*>{menu, modal, a, b}));
  host->dismissModal();
}

TEST_F(GlobalOverlayHostTest, aHostThatGoesTakesItsEntriesCompletesItsModalWithNoneAndIgnoresLateTimers) {
  host->showToast(toast(QStringLiteral("a")));
  host->showContextMenu(menuItems(2, 0), [](const QString&) {}, QPoint(100, 100));
  auto answer = openModal(QStringLiteral("m"), nullptr);
  // Guarded pointers turn null when their widgets are destroyed, which is how the test sees that
  // nothing stays behind in the window.
  QPointer<QvToast> shown = host->toast(QStringLiteral("a"));
  QPointer<QvContextMenu> menu = host->contextMenu();
  QPointer<QvModalPresenter> presenter = host->modal();

  // Just the host goes; the window lives on. The suspended modal call must be completed on the way
  // out, as no one could close that modal afterwards.
  delete host.data();
  EXPECT_TRUE(answer->done);
  EXPECT_FALSE(answer->value.has_value());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(shown.isNull());
  EXPECT_TRUE(menu.isNull());
  EXPECT_TRUE(presenter.isNull());
  // The toast's 5 s timer has to be cancelled with the host. Advancing the clock afterwards shows
  // that no late callback runs into the deleted object.
  EXPECT_EQ(env.clock.pendingTimers(), 0u);
  env.clock.advance(10s);
}

}  // namespace
}  // namespace qv
