// QvDropdownSelector and QvSelect in a shown window: opening and closing by pointer and keys,
// the search box and its filter, choosing, inert fields, placement next to the field while the
// page scrolls or the window changes, parameter updates, screen readers and motion.
#include "views/components/qv_dropdown_selector.h"
#include "views/components/qv_button.h"
#include "views/components/qv_overlay_layer.h"
#include "views/components/qv_select.h"
#include "views/components/qv_theme.h"
#include "views/components/qv_tokens.h"

#include "support/component_environment.h"
#include "support/pixel_checks.h"
#include "support/qt_printers.h"

#include <QAccessible>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::colourIs;

using Selector = QvDropdownSelector<QString>;

// Chosen for the filter cases: each label holds an "a", only Alpha holds "al" and only Gamma holds
// "ma".
const std::vector<QString> kGreek{QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")};

// Values count from 1 and rows from 0, so the row at index 2 carries the value 3. Each option is
// enabled, and a count of 0 gives an empty list.
std::vector<QvSelectOption<int>> numberedOptions(int count) {
  std::vector<QvSelectOption<int>> options;
  for (int i = 1; i <= count; ++i) options.push_back({i, QStringLiteral("Opción %1").arg(i), true});
  return options;
}

// Reads the labels from the rows' parameters in menu order, so a test can compare both which
// values are shown and how they are sorted.
QStringList rowLabels(const QvDropdownMenu* menu) {
  QStringList labels;
  for (const QvDropdownMenuRow* row : menu->rows()) labels << row->params().label;
  return labels;
}

// Lets a test see which keys the selector left to the widgets around it.
class KeyWitness final : public QWidget {
 public:
  using QWidget::QWidget;
  // Key codes in the order they arrived; an empty list means that the widgets inside handled each
  // key.
  QList<int> keys;

 protected:
  // Qt passes a key that a child ignores on to its parent, and as the tests' window this widget is
  // that parent. It does not call the base class, so the key is noted and goes no further.
  void keyPressEvent(QKeyEvent* event) override { keys << event->key(); }
};

// Shares one shown window among the selectors of a test. The parameterised suites below derive
// from it as well, so they get the same window, helpers and record of choices.
class QvDropdownSelectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QvTheme::materialTheme().applyTo(*qApp);
    window.resize(600, 500);
    window.show();
    QApplication::setActiveWindow(&window);
  }

  // A fresh set of parameters on each call, which tests change before use. The callback records
  // the choice without handing it back, so a selector keeps showing Beta until the test calls
  // setParams.
  Selector::Params greekParams() {
    return {.values = kGreek,
            .value = QStringLiteral("Beta"),
            .onChanged = [this](const QString& v) { chosen << v; },
            .labelOf = [](const QString& v) { return v; }};
  }

  // `P` is deduced from the argument, which a bare braced list does not allow, so callers spell
  // out the Params type. The widget belongs to `window` and takes its size hint, since no layout
  // does that here.
  template <typename Widget = Selector, typename P>
  Widget* add(P params, QPoint at = QPoint(40, 40)) {
    auto* widget = new Widget(std::move(params), &window);
    widget->move(at);
    widget->resize(widget->sizeHint());
    widget->show();
    return widget;
  }

  // Aims at fieldRect() and not at the whole widget, which may also hold a caption above the
  // field. The event goes straight to the selector, without Qt looking for what lies under the
  // pointer; tests that depend on that lookup click through the window handle.
  static void clickField(QvDropdownSelectorBase* selector) {
    QTest::mouseClick(selector, Qt::LeftButton, {}, selector->fieldRect().center());
  }

  // The cursor the window shows once the pointer has come from the window's corner to `point`;
  // the pointer's first move into a window only enters it. The pointer goes back to the corner,
  // so later tests start with nothing hovered.
  Qt::CursorShape cursorOver(QPoint point) {
    // The last pixel still inside the window, since coordinates start at 0.
    const QPoint corner(window.width() - 1, window.height() - 1);
    QTest::mouseMove(window.windowHandle(), corner);
    QTest::mouseMove(window.windowHandle(), point);
    // Read before the pointer moves away again, because that move may change the cursor.
    const Qt::CursorShape shape = window.windowHandle()->cursor().shape();
    QTest::mouseMove(window.windowHandle(), corner);
    return shape;
  }

  // Runs what the selector left for the next turn of the event loop.
  static void nextTurn() { QCoreApplication::sendPostedEvents(); }

  // The menu in window coordinates.
  QRect menuInWindow(QvDropdownSelectorBase* selector) const {
    // Use it only while the selector is open: the menu is dereferenced, and mapTo() needs the
    // window among its ancestors.
    QWidget* menu = selector->menu();
    return QRect(menu->mapTo(&window, QPoint(0, 0)), menu->size());
  }

  // fieldRect() is relative to the selector, so the selector's own place in the window is added.
  QRect fieldInWindow(QvDropdownSelectorBase* selector) const {
    return selector->fieldRect().translated(selector->mapTo(&window, QPoint(0, 0)));
  }

  test::ComponentEnvironment env;
  // Being the parent of the selectors, it receives the keys they ignore.
  KeyWitness window;
  QStringList chosen;
};

// Pins the limit from both sides, with eight options and with nine, and the moment at which the
// search box takes the focus.
TEST_F(QvDropdownSelectorTest, selectWithEightOptionsHasNoSearchBoxAndWithNineFocusesItOneTurnAfterOpening) {
  auto* eight = add<QvSelect<int>>(QvSelect<int>::Params{.options = numberedOptions(8), .onChanged = [](int) {}});
  clickField(eight);
  ASSERT_TRUE(eight->isOpen());
  EXPECT_EQ(eight->menu()->searchBox(), nullptr);
  EXPECT_EQ(window.findChild<QLineEdit*>(QStringLiteral("qv-dropdown-search")), nullptr);
  // Eight rows exist, but the height is that of four: 4 * 44 + 10.
  EXPECT_EQ(eight->menu()->height(), 186);
  EXPECT_EQ(eight->menu()->rows().size(), 8u);
  // Closes the first menu, so the search below can only find the second selector's box.
  QTest::keyClick(eight, Qt::Key_Escape);

  auto* nine = add<QvSelect<int>>(QvSelect<int>::Params{.options = numberedOptions(9), .onChanged = [](int) {}},
                                  QPoint(300, 40));
  clickField(nine);
  ASSERT_TRUE(nine->isOpen());
  auto* search = window.findChild<QLineEdit*>(QStringLiteral("qv-dropdown-search"));
  ASSERT_NE(search, nullptr);
  EXPECT_EQ(search, nine->menu()->searchBox());
  EXPECT_EQ(search->placeholderText(), QStringLiteral("Buscar…"));
  // The 186 of four rows plus 48 for the search box.
  EXPECT_EQ(nine->menu()->height(), 234);
  EXPECT_EQ(QApplication::focusWidget(), nine) << "the field takes focus first";
  nextTurn();
  EXPECT_EQ(QApplication::focusWidget(), search);
}

// A query as typed and the labels that must remain, in their original order.
struct FilterCase {
  const char* name;
  QString typed;
  QStringList shown;
};

// The fixture already derives from ::testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would bring in a second Test base.
class QvDropdownFilterTest : public QvDropdownSelectorTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(QvDropdownFilterTest, keepsTheValuesWhoseLabelHoldsTheTrimmedQueryInAnyCase) {
  const FilterCase& c = GetParam();
  Selector::Params params = greekParams();
  // Asks for the search box outright, as three values are few enough to do without one.
  params.searchable = true;
  auto* selector = add(params);
  clickField(selector);
  // The search box takes the focus only in the next turn, and the typing below goes to whichever
  // widget has the focus.
  nextTurn();
  QvDropdownMenu* menu = selector->menu();
  ASSERT_NE(menu, nullptr);
  // Taken before typing, so the last check compares with the unfiltered menu.
  const int height = menu->height();
  QTest::keyClicks(QApplication::focusWidget(), c.typed);
  // Trimming applies to the comparison only: " al " finds Alpha while the box still shows the
  // blanks.
  EXPECT_EQ(menu->searchBox()->text(), c.typed);
  EXPECT_EQ(rowLabels(menu), c.shown);
  // The empty text and the rows exclude each other: it shows exactly when no label matches.
  EXPECT_EQ(menu->showsEmptyText(), c.shown.isEmpty());
  if (c.shown.isEmpty()) {
    auto* empty = menu->findChild<QLabel*>();
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->text(), QStringLiteral("No hay opciones disponibles"));
  }
  EXPECT_EQ(menu->height(), height) << "the menu keeps its height while filtering";
}

INSTANTIATE_TEST_SUITE_P(
    Queries, QvDropdownFilterTest,
    ::testing::Values(FilterCase{"blanksAroundAreIgnored", QStringLiteral(" al "), {QStringLiteral("Alpha")}},
                      FilterCase{"upperCaseMatchesInside", QStringLiteral("MA"), {QStringLiteral("Gamma")}},
                      FilterCase{"sharedLetterKeepsOrder",
                                 QStringLiteral("a"),
                                 {QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")}},
                      FilterCase{"noMatchShowsTheEmptyText", QStringLiteral("ZZ"), {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QvDropdownSelectorTest, escapeInTheSearchBoxClosesClearsAndReturnsFocusToTheField) {
  Selector::Params params = greekParams();
  params.searchable = true;
  auto* selector = add(params);
  clickField(selector);
  nextTurn();
  // No label holds "zz", so the menu closes with its list filtered down to nothing. A leftover
  // query would therefore show at once when it opens again.
  QTest::keyClicks(selector->menu()->searchBox(), QStringLiteral("zz"));
  QTest::keyClick(selector->menu()->searchBox(), Qt::Key_Escape);
  EXPECT_FALSE(selector->isOpen());
  EXPECT_EQ(QApplication::focusWidget(), selector);
  EXPECT_TRUE(window.keys.isEmpty()) << "the menu handled Escape";

  // Works only because the focus and the keys are back at the field; it opens the menu a second
  // time.
  QTest::keyClick(selector, Qt::Key_Down);
  ASSERT_TRUE(selector->isOpen());
  nextTurn();
  EXPECT_TRUE(selector->menu()->searchBox()->text().isEmpty());
  EXPECT_EQ(rowLabels(selector->menu()), QStringList(kGreek.begin(), kGreek.end()));
}

// A key pressed on the closed, focused field, and whether it must open the menu.
struct KeyCase {
  const char* name;
  Qt::Key key;
  bool opens;
};

class QvDropdownKeyTest : public QvDropdownSelectorTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(QvDropdownKeyTest, opensOnEnterSpaceAndDownAndLeavesOtherKeysAlone) {
  const KeyCase& c = GetParam();
  auto* selector = add(greekParams());
  selector->setFocus(Qt::TabFocusReason);
  QTest::keyClick(selector, c.key);
  EXPECT_EQ(selector->isOpen(), c.opens);
  // The two go together: a key that opens leaves the window's list empty, and any other key of the
  // suite must arrive there.
  EXPECT_EQ(window.keys.isEmpty(), c.opens) << "opening keys are handled, others travel on";
  if (!c.opens) return;

  // Handled while open too, without closing.
  QTest::keyClick(selector, c.key);
  EXPECT_TRUE(selector->isOpen());
  EXPECT_TRUE(window.keys.isEmpty());
  QTest::keyClick(selector, Qt::Key_Escape);
  EXPECT_FALSE(selector->isOpen());
  // The first Escape was used up by closing the menu. This one finds it closed, so it must travel
  // on, for instance to a dialog around the field.
  QTest::keyClick(selector, Qt::Key_Escape);
  EXPECT_EQ(window.keys, QList<int>{Qt::Key_Escape}) << "Escape while closed belongs to the surroundings";
}

INSTANTIATE_TEST_SUITE_P(Keys, QvDropdownKeyTest,
                         ::testing::Values(KeyCase{"enter", Qt::Key_Enter, true}, KeyCase{"return", Qt::Key_Return, true},
                                           KeyCase{"space", Qt::Key_Space, true}, KeyCase{"down", Qt::Key_Down, true},
                                           KeyCase{"up", Qt::Key_Up, false}, KeyCase{"letter", Qt::Key_A, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The two ways to make a field inert: switched off outright, or left without a callback to report
// to.
struct InertCase {
  const char* name;
  bool disabled;
  bool withCallback;
};

class QvDropdownInertTest : public QvDropdownSelectorTest, public ::testing::WithParamInterface<InertCase> {};

TEST_P(QvDropdownInertTest, isGreyShowsTheNotAllowedCursorAndOpensNothing) {
  const InertCase& c = GetParam();
  Selector::Params params = greekParams();
  params.disabled = c.disabled;
  // An empty std::function stands for "no callback"; `disabled` stays false in that case, so the
  // selector has to work out for itself that it is inert.
  if (!c.withCallback) params.onChanged = nullptr;
  auto* selector = add(params);
  EXPECT_FALSE(selector->isInteractive());
  // The cursor the pointer really gets: Qt shows the parent's over a disabled widget.
  EXPECT_EQ(cursorOver(fieldInWindow(selector).center()), Qt::ForbiddenCursor);
  EXPECT_EQ(selector->focusPolicy(), Qt::NoFocus);
  const QImage image = test::snapshot(*selector);
  // At x 4 the pixel is past the border and shows the fill.
  EXPECT_TRUE(colourIs(image.pixelColor(4, selector->fieldRect().center().y()), tokens::disabledFill));
  EXPECT_TRUE(test::containsColour(image, tokens::faintText)) << "the value in the faint colour";
  EXPECT_FALSE(test::containsColour(image, tokens::text));

  // Tries each way in, one after the other: pointer, focus, opening keys and, further down, the
  // screen reader's press.
  clickField(selector);
  selector->setFocus(Qt::TabFocusReason);
  for (const auto key : {Qt::Key_Enter, Qt::Key_Space, Qt::Key_Down}) QTest::keyClick(selector, key);
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(selector);
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->state().disabled);
  a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_FALSE(selector->isOpen());
  // Stronger than isOpen(): no menu widget exists anywhere in the window, not even a hidden one.
  EXPECT_EQ(window.findChild<QvDropdownMenu*>(), nullptr);
}

TEST_F(QvDropdownSelectorTest, thePointerMeetsTheHandOverAnActiveFieldAndTheNotAllowedCursorOnceItTurnsInert) {
  Selector::Params params = greekParams();
  auto* selector = add(params);
  EXPECT_EQ(cursorOver(fieldInWindow(selector).center()), Qt::PointingHandCursor);
  // The interface is fetched once and read again after setParams, so its state must follow the
  // live parameters.
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(selector);
  EXPECT_FALSE(a->state().disabled);

  // The field must hold the focus first, or losing it below would prove nothing.
  selector->setFocus(Qt::TabFocusReason);
  params.disabled = true;
  selector->setParams(params);
  EXPECT_FALSE(selector->hasFocus()) << "an inert field gives the focus up";
  EXPECT_EQ(cursorOver(fieldInWindow(selector).center()), Qt::ForbiddenCursor);
  EXPECT_TRUE(a->state().disabled);
}

INSTANTIATE_TEST_SUITE_P(Fields, QvDropdownInertTest,
                         ::testing::Values(InertCase{"disabled", true, true}, InertCase{"withoutCallback", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(QvDropdownSelectorTest, restingAndOpenBordersAndTheCurrentValueColour) {
  auto* selector = add(greekParams());
  // Half the field's height, well away from the corners, so the pixels read at this row belong to
  // the straight left edge.
  const int middle = selector->fieldRect().center().y();
  QImage image = test::snapshot(*selector);
  EXPECT_TRUE(colourIs(image.pixelColor(0, middle), tokens::border));
  EXPECT_TRUE(colourIs(image.pixelColor(4, middle), tokens::white));
  EXPECT_TRUE(test::containsColour(image, tokens::text)) << "the chosen value in the text colour";

  // Hover alone strengthens the border; nothing has been pressed yet.
  QTest::mouseMove(selector, selector->fieldRect().center());
  image = test::snapshot(*selector);
  EXPECT_TRUE(colourIs(image.pixelColor(0, middle), tokens::strongBorder)) << "hovered";

  clickField(selector);
  image = test::snapshot(*selector);
  EXPECT_TRUE(colourIs(image.pixelColor(0, middle), tokens::focus));
  // The open border is two pixels wide, so the second column has the focus colour too.
  EXPECT_TRUE(colourIs(image.pixelColor(1, middle), tokens::focus));

  // The rows stand on the menu's white card, not on the window colour.
  QvDropdownMenuRow* first = selector->menu()->rows().front();
  // This local image shadows the fixture's `window`, hence the `this->` here and on the next line.
  const QImage window = test::snapshot(this->window);
  const QPoint rowCorner = first->mapTo(&this->window, QPoint(4, first->height() / 2));
  EXPECT_TRUE(colourIs(window.pixelColor(rowCorner), tokens::white));
}

TEST_F(QvDropdownSelectorTest, choosingReportsTheValueAndClosesAndOnlyTheCurrentRowIsSelected) {
  Selector::Params params = greekParams();
  // Only Gamma is refused; Alpha and Beta can still be chosen.
  params.isEnabled = [](const QString& v) { return v != QStringLiteral("Gamma"); };
  auto* selector = add(params);
  clickField(selector);
  QvDropdownMenu* menu = selector->menu();
  ASSERT_EQ(menu->objectName(), QStringLiteral("qv-dropdown-menu"));
  ASSERT_EQ(menu->rows().size(), 3u);

  std::vector<bool> selected;
  for (QvDropdownMenuRow* row : menu->rows()) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(row);
    EXPECT_EQ(a->role(), QAccessible::Button);
    selected.push_back(a->state().selected);
  }
  // Beta is the current value and the second row, so only the middle entry is true.
  EXPECT_EQ(selected, (std::vector<bool>{false, true, false}));

  // Gamma may not be chosen: announced disabled, ignored by pointer and screen reader.
  QvDropdownMenuRow* gamma = menu->rows()[2];
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(gamma);
  EXPECT_TRUE(a->state().disabled);
  // A press on a disabled row is still a press inside the menu: it must neither choose nor close.
  QTest::mouseClick(gamma, Qt::LeftButton);
  a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_TRUE(chosen.isEmpty());
  EXPECT_TRUE(selector->isOpen());

  QTest::mouseClick(menu->rows()[0], Qt::LeftButton);
  // One entry only, so the two attempts on Gamma left nothing behind to be reported later.
  EXPECT_EQ(chosen, QStringList{QStringLiteral("Alpha")});
  EXPECT_FALSE(selector->isOpen());
}

TEST_F(QvDropdownSelectorTest, aValueOutsideTheValuesShowsThePlaceholderAndHighlightsNoRow) {
  Selector::Params params = greekParams();
  // Omega is not among the three values, so there is no label to show for it.
  params.value = QStringLiteral("Omega");
  auto* selector = add(params);
  EXPECT_EQ(selector->shownText(), QStringLiteral("Seleccionar"));
  const QImage image = test::snapshot(*selector);
  EXPECT_TRUE(test::containsColour(image, tokens::faintText));
  EXPECT_FALSE(test::containsColour(image, tokens::text));
  // An unknown value does not make the field inert; the menu opens with its rows as usual.
  clickField(selector);
  for (QvDropdownMenuRow* row : selector->menu()->rows()) {
    EXPECT_FALSE(row->params().current);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(row)->state().selected);
  }
}

TEST_F(QvDropdownSelectorTest, keyboardAloneReachesTheRowsAndChooses) {
  auto* selector = add(greekParams());
  selector->setFocus(Qt::TabFocusReason);
  QTest::keyClick(selector, Qt::Key_Space);
  ASSERT_TRUE(selector->isOpen());
  // Without a search box the first stop after the field is the first row, although Beta is the
  // current value.
  QTest::keyClick(selector, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), selector->menu()->rows()[0]);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  // Two steps down from index 0 reach index 2; the Up below goes back to index 1, Beta.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  EXPECT_EQ(QApplication::focusWidget(), selector->menu()->rows()[2]);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  // Beta was already the current value, so choosing it again is reported as well.
  EXPECT_EQ(chosen, QStringList{QStringLiteral("Beta")});
  EXPECT_FALSE(selector->isOpen());
  EXPECT_EQ(QApplication::focusWidget(), selector) << "focus comes back from the closed menu";

  // Escape on a row closes too.
  QTest::keyClick(selector, Qt::Key_Down);
  // The menu opened by Down leaves the focus on the field, so Tab is needed to bring it to a row
  // before Escape is tried there.
  QTest::keyClick(selector, Qt::Key_Tab);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  EXPECT_FALSE(selector->isOpen());
  EXPECT_EQ(QApplication::focusWidget(), selector);
}

// Clicks go through the window here, because closing on an outside press depends on which widget
// really lies under the pointer.
TEST_F(QvDropdownSelectorTest, aPressOutsideClosesTheMenuAndStillReachesItsTarget) {
  auto* selector = add(greekParams());
  int pressed = 0;
  auto* button = add<QvButton>(QvButton::Params{.label = QStringLiteral("Otro"),
                                                .tone = QvButtonTone::secondary,
                                                .size = QvButtonSize::medium,
                                                .variant = QvButtonVariant::text,
                                                .onPressed = [&] { ++pressed; }},
                               QPoint(400, 40));
  QWindow* handle = window.windowHandle();
  const auto clickAt = [&](const QPoint& p) { QTest::mouseClick(handle, Qt::LeftButton, {}, p); };

  clickAt(fieldInWindow(selector).center());
  ASSERT_TRUE(selector->isOpen());
  // The card's padding is part of the menu.
  clickAt(menuInWindow(selector).topLeft() + QPoint(2, 2));
  EXPECT_TRUE(selector->isOpen());

  // One click must do both: close the menu and press the button. Were the press swallowed,
  // `pressed` would stay 0. The button is a direct child of the window, so its geometry is already
  // in window coordinates.
  clickAt(button->geometry().center());
  EXPECT_FALSE(selector->isOpen());
  EXPECT_EQ(pressed, 1);

  // A second click on the field closes what the first opened.
  clickAt(fieldInWindow(selector).center());
  ASSERT_TRUE(selector->isOpen());
  // The field lies outside the menu, so the press could close the menu and then open it again as a
  // click on the field. The selector must end up closed.
  clickAt(fieldInWindow(selector).center());
  EXPECT_FALSE(selector->isOpen());
  EXPECT_TRUE(chosen.isEmpty());
}

TEST_F(QvDropdownSelectorTest, opensUpwardNearTheBottomAndFollowsScrollingAndTheWindow) {
  auto* area = new QScrollArea(&window);
  area->setFrameShape(QFrame::NoFrame);
  area->setGeometry(0, 0, 600, 500);
  auto* page = new QWidget();
  // The page is taller than its 500 high view, which leaves 700 to scroll.
  page->resize(580, 1200);
  area->setWidget(page);
  area->show();
  // The page is the parent, so the field moves when the area scrolls, and the open menu has to
  // follow.
  auto* selector = new Selector(greekParams(), page);
  // The field spans 420 to 456. The safe area ends at 492, which leaves 32 below after the gap of
  // 4, against 408 above, so a menu of 142 has to open upward.
  selector->move(40, 420);
  selector->resize(selector->sizeHint());
  selector->show();

  clickField(selector);
  ASSERT_TRUE(selector->isOpen());
  QRect field = fieldInWindow(selector);
  QRect menu = menuInWindow(selector);
  // QRect::bottom() is the last row inside, so 1 is added to get the edge: the menu ends at 416,
  // and the field starts at 420.
  EXPECT_EQ(menu.bottom() + 1, field.top() - 4) << "opens upward, 4 above the field";
  EXPECT_EQ(menu.height(), 142);
  EXPECT_EQ(menu.left(), field.left());
  EXPECT_GE(menu.width(), field.width());

  // Moves the field at once, but the menu is placed again only in the next turn, so several
  // changes in one turn cost a single placement.
  area->verticalScrollBar()->setValue(300);
  EXPECT_EQ(menuInWindow(selector), menu) << "one placement per turn of the event loop";
  nextTurn();
  field = fieldInWindow(selector);
  menu = menuInWindow(selector);
  EXPECT_EQ(field.top(), 420 - 300);
  // The field now spans 120 to 156, which puts the menu's top at 160.
  EXPECT_EQ(menu.top(), field.bottom() + 1 + 4) << "room below now, so it opens downward";

  window.resize(600, 180);
  // No layout ties the area to the window, so it has to be resized by hand.
  area->resize(600, 180);
  nextTurn();
  menu = menuInWindow(selector);
  // The safe area ends at 172, so the menu has to change its place or its height to fit.
  EXPECT_LE(menu.bottom() + 1, 180 - 8) << "kept inside the window's safe area";
}

TEST_F(QvDropdownSelectorTest, newParametersWhileOpenRebuildTheMenuAndDisablingClosesIt) {
  Selector::Params params = greekParams();
  auto* selector = add(params);
  clickField(selector);
  // Four rows bring the menu from 142 to 186, and Delta is both the new last row and the new
  // value, so stale rows or a stale current mark would show.
  params.values.push_back(QStringLiteral("Delta"));
  params.value = QStringLiteral("Delta");
  selector->setParams(params);
  ASSERT_TRUE(selector->isOpen());
  EXPECT_EQ(rowLabels(selector->menu()).size(), 4);
  EXPECT_TRUE(selector->menu()->rows()[3]->params().current);
  EXPECT_EQ(selector->menu()->height(), 186);

  params.disabled = true;
  selector->setParams(params);
  EXPECT_FALSE(selector->isOpen());
  nextTurn();
  // Deferred deletions are not carried out by a plain sendPostedEvents() outside an event loop, so
  // they are asked for by type.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(window.findChild<QvDropdownMenu*>(), nullptr);
}

TEST_F(QvDropdownSelectorTest, aCallbackMayDeleteTheSelector) {
  // Declared before the callback that captures it by reference; the pointer is filled in once
  // add() returns, before any click.
  Selector* selector = nullptr;
  Selector::Params params = greekParams();
  params.onChanged = [&](const QString& v) {
    chosen << v;
    // Deletes the selector while its own callback is running, with the row's click still further
    // up the stack. After reporting a value, the selector may not use its members again.
    delete selector;
  };
  selector = add(params);
  // QPointer turns null when the object dies, so the check needs no access to the deleted
  // selector.
  QPointer<Selector> guard(selector);
  clickField(selector);
  QTest::mouseClick(selector->menu()->rows()[2], Qt::LeftButton);
  EXPECT_TRUE(guard.isNull());
  EXPECT_EQ(chosen, QStringList{QStringLiteral("Gamma")});
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // The menu must go too, even though the selector that opened it no longer exists.
  EXPECT_EQ(window.findChild<QvDropdownMenu*>(), nullptr);
  // A press on empty ground after the deletion. Had the watch for outside presses survived the
  // selector, it would run here with nothing left to close.
  QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(300, 300));
}

TEST_F(QvDropdownSelectorTest, hidingTheFieldTakesItsMenuAlong) {
  auto* selector = add(greekParams());
  clickField(selector);
  // The menu does not hide with the field by itself, so the selector has to close it, and does so
  // at once, without waiting for the next turn.
  selector->hide();
  EXPECT_FALSE(selector->isOpen());
}

TEST_F(QvDropdownSelectorTest, screenReadersSeeAnExpandableButtonNamedByCaptionOrPlaceholder) {
  auto* plain = add(greekParams());
  Selector::Params captioned = greekParams();
  captioned.fieldLabel = QStringLiteral("Mercado");
  auto* labelled = add(captioned, QPoint(300, 40));

  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(plain);
  EXPECT_EQ(a->role(), QAccessible::Button);
  // Without a caption the placeholder serves as the name, while the chosen label is the value, so
  // a reader can tell what the field is from what it holds.
  EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Seleccionar"));
  EXPECT_EQ(a->text(QAccessible::Value), QStringLiteral("Beta"));
  EXPECT_TRUE(a->state().expandable);
  EXPECT_FALSE(a->state().expanded);
  a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_TRUE(plain->isOpen());
  // The same interface reports the change, so it reads the selector's state at the time of asking.
  EXPECT_TRUE(a->state().expanded);

  QAccessibleInterface* b = QAccessible::queryAccessibleInterface(labelled);
  EXPECT_EQ(b->text(QAccessible::Name), QStringLiteral("Mercado"));
  // The caption sits above the field, 8 below its 18 px line.
  EXPECT_EQ(labelled->fieldRect().top(), 26);
  EXPECT_EQ(labelled->height(), 26 + 36);
}

// Accessibility flags and whether the field may still animate under them.
struct DropdownSelectorMotionCase {
  const char* name;
  QvAccessibilitySettings::Flags flags;
  bool animates;
};

class QvDropdownMotionTest : public QvDropdownSelectorTest, public ::testing::WithParamInterface<DropdownSelectorMotionCase> {};

TEST_P(QvDropdownMotionTest, theFieldChangesOverOneHundredMillisecondsUnlessMotionIsReduced) {
  const DropdownSelectorMotionCase& c = GetParam();
  // Set before the selector is built, so it meets the flags from its first paint.
  env.setFlags(c.flags);
  auto* selector = add(greekParams());
  const int middle = selector->fieldRect().center().y();
  // Reads the second column, which takes the focus colour only with the wider border of an open
  // field. It takes a new snapshot on each call, so it shows the current frame.
  const auto edge = [&] { return test::snapshot(*selector).pixelColor(1, middle); };
  const QColor resting = edge();
  clickField(selector);
  if (!c.animates) {
    EXPECT_TRUE(colourIs(edge(), tokens::focus));
    // With motion reduced the change is immediate and no animation timer may have been started.
    EXPECT_EQ(env.clock.pendingTimers(), 0u);
    return;
  }
  // Time stands still until the test advances the clock, so the change has begun but nothing has
  // moved yet.
  EXPECT_TRUE(colourIs(edge(), resting));
  env.clock.advance(100ms);
  EXPECT_TRUE(colourIs(edge(), tokens::focus));
  env.clock.advance(20ms);
  // The extra 20 ms let a last tick run out. A timer still pending after that would keep waking an
  // idle field.
  EXPECT_EQ(env.clock.pendingTimers(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, QvDropdownMotionTest,
    ::testing::Values(DropdownSelectorMotionCase{"animationsOn", {}, true},
                      DropdownSelectorMotionCase{"screenReaderStopsIt", {.accessibleNavigation = true}, false},
                      DropdownSelectorMotionCase{"animationsDisabled", {.disableAnimations = true}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QvDropdownSelectorTest, selectWidthRulesAndVariants) {
  const auto options = numberedOptions(3);
  auto* content = add<QvSelect<int>>(QvSelect<int>::Params{.value = 2, .options = options, .onChanged = [](int) {}});
  EXPECT_EQ(content->shownText(), QStringLiteral("Opción 2"));
  EXPECT_EQ(content->height(), 36);
  // Maximum makes the size hint the upper limit, so a layout may not stretch a select sized by its
  // content.
  EXPECT_EQ(content->sizePolicy().horizontalPolicy(), QSizePolicy::Maximum);

  auto* fixedDefault = add<QvSelect<int>>(QvSelect<int>::Params{
      .options = options, .variant = QvSelectVariant::compact, .width = QvSelectWidth::fixed});
  // No fixedWidth is given, so the default of 180 applies; the compact variant lowers the height
  // from 36 to 32.
  EXPECT_EQ(fixedDefault->width(), 180);
  EXPECT_EQ(fixedDefault->height(), 32);
  EXPECT_EQ(fixedDefault->fieldRect().width(), 180) << "the field fills its fixed width";
  EXPECT_FALSE(fixedDefault->isInteractive()) << "no callback";

  auto* fixed = add<QvSelect<int>>(
      QvSelect<int>::Params{.options = options, .width = QvSelectWidth::fixed, .fixedWidth = 240});
  EXPECT_EQ(fixed->width(), 240);

  // Lives on the stack although it has a parent: it is destroyed at the end of the test, before
  // `window`, and takes itself off the parent's list, so it is not deleted twice.
  QWidget row(&window);
  auto* layout = new QHBoxLayout(&row);
  // Without margins the two widths and the spacing must add up to exactly 500.
  layout->setContentsMargins(0, 0, 0, 0);
  auto* fill = new QvSelect<int>(QvSelect<int>::Params{.options = options, .width = QvSelectWidth::fill}, &row);
  auto* natural = new QvSelect<int>(QvSelect<int>::Params{.options = options}, &row);
  layout->addWidget(fill);
  layout->addWidget(natural);
  row.resize(500, 40);
  // Showing the row activates its layout, so the widths read below are final.
  row.show();
  EXPECT_EQ(natural->width(), natural->sizeHint().width());
  EXPECT_EQ(fill->width() + natural->width() + layout->spacing(), 500);
  EXPECT_EQ(fill->fieldRect().width(), fill->width());

  // Disabled options are reported as such; labels come from the options.
  std::vector<QvSelectOption<int>> some{{1, QStringLiteral("Uno"), true}, {2, QStringLiteral("Dos"), false}};
  // Placed at y 200, clear of the selects and the row at the top of the window.
  auto* mixed = add<QvSelect<int>>(QvSelect<int>::Params{.options = some, .onChanged = [](int) {}}, QPoint(40, 200));
  clickField(mixed);
  ASSERT_TRUE(mixed->isOpen());
  EXPECT_EQ(rowLabels(mixed->menu()), (QStringList{QStringLiteral("Uno"), QStringLiteral("Dos")}));
  // The disabled option keeps its row and label; only `enabled` tells it apart.
  EXPECT_FALSE(mixed->menu()->rows()[1]->params().enabled);
}

TEST_F(QvDropdownSelectorTest, selectReportsTheChosenOptionValue) {
  QList<int> values;
  auto* select = add<QvSelect<int>>(
      QvSelect<int>::Params{.value = 1, .options = numberedOptions(3), .onChanged = [&](int v) { values << v; }});
  clickField(select);
  QTest::mouseClick(select->menu()->rows()[2], Qt::LeftButton);
  // The row at index 2 gives the option's int value 3, neither its index nor its label.
  EXPECT_EQ(values, QList<int>{3});

  // The select showed option 1 until now, as reporting a choice does not change it; the caller
  // confirms the 3 here. The new parameters also carry no callback, so the old one is dropped.
  select->setParams(QvSelect<int>::Params{.value = 3, .options = numberedOptions(3), .enabled = false});
  EXPECT_EQ(select->shownText(), QStringLiteral("Opción 3"));
  EXPECT_FALSE(select->isInteractive());
}

}  // namespace
}  // namespace qv
