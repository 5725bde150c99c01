// QvSegmentedTabs: every tap reports its tab, the selected tab's colours and their 100 ms
// transition under any motion setting, rebuilding with other items, scrolling and screen readers.
#include "views/components/qv_segmented_tabs.h"
#include "views/components/qv_segmented_tab.h"
#include "views/components/qv_theme.h"
#include "views/components/qv_tokens.h"

#include "support/component_environment.h"
#include "support/pixel_checks.h"
#include "support/qt_printers.h"

#include <QAccessible>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::colourIs;

// Puts a tab row inside a shown window and checks what it paints, reports and tells screen
// readers. Each test builds parameters with params(), passes them to add(), then reads the tab
// widgets back. Taps land in the shared ids list, so their order can be compared afterwards. The
// row does not select by itself: a tap only reports an id, and the selection moves when a test
// calls setParams(). Colour transitions run on the clock in env, which tests advance by hand
// instead of waiting.
const std::vector<QvTabItem> kItems{{QStringLiteral("overview"), QStringLiteral("Resumen")},
                                    {QStringLiteral("keywords"), QStringLiteral("Keywords")},
                                    {QStringLiteral("insights"), QStringLiteral("Insights de mercado")}};

class QvSegmentedTabsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QvTheme::materialTheme().applyTo(*qApp);
    window.resize(600, 200);
    window.show();
    // Keyboard focus only takes effect in an active window, and one test focuses a tab before
    // pressing a key.
    QApplication::setActiveWindow(&window);
  }

  // The callback captures the fixture, so these parameters must not outlive the test. Rows made by
  // add() are children of window and go with it.
  QvSegmentedTabs::Params params(const QString& selected, std::vector<QvTabItem> items = kItems) {
    return {.items = std::move(items), .selectedId = selected, .onChanged = [this](const QString& id) { ids << id; }};
  }

  // A width of 0 means the row's natural width; a positive one forces that width, as the scrolling
  // test does with 120. The height is the hinted one in both cases.
  QvSegmentedTabs* add(QvSegmentedTabs::Params p, int width = 0) {
    auto* tabs = new QvSegmentedTabs(std::move(p), &window);
    tabs->move(10, 10);
    tabs->resize(width > 0 ? width : tabs->sizeHint().width(), tabs->sizeHint().height());
    tabs->show();
    return tabs;
  }

  // Declared before window, so it is built first and destroyed last: tabs deleted with the window
  // still have their environment.
  test::ComponentEnvironment env;
  QWidget window;
  QStringList ids;
};

TEST_F(QvSegmentedTabsTest, everyTapReportsItsTabTheSelectedOneIncluded) {
  auto* tabs = add(params(QStringLiteral("keywords")));
  ASSERT_EQ(tabs->tabs().size(), 3u);
  // The second click lands on the tab that is already selected and must still be reported. No
  // setParams() follows, so selectedId has to stay as it was.
  for (QvSegmentedTab* tab : tabs->tabs()) QTest::mouseClick(tab, Qt::LeftButton);
  EXPECT_EQ(ids, (QStringList{QStringLiteral("overview"), QStringLiteral("keywords"), QStringLiteral("insights")}));
  EXPECT_EQ(tabs->params().selectedId, QStringLiteral("keywords")) << "the caller selects";

  tabs->tabs()[2]->setFocus(Qt::TabFocusReason);
  QTest::keyClick(tabs->tabs()[2], Qt::Key_Space);
  EXPECT_EQ(ids.back(), QStringLiteral("insights"));
}

TEST_F(QvSegmentedTabsTest, selectedTabIsPrimaryAndUnderlinedAndTheOthersAreSecondary) {
  auto* tabs = add(params(QStringLiteral("keywords")));
  const auto& all = tabs->tabs();
  for (std::size_t i = 0; i < all.size(); ++i) {
    // Index 1 is "keywords", the id passed as selected.
    const bool selected = i == 1;
    EXPECT_TRUE(colourIs(all[i]->labelColor(), selected ? tokens::primary : tokens::secondaryText)) << i;
    EXPECT_TRUE(colourIs(all[i]->underlineColor(), selected ? tokens::primary : tokens::transparent)) << i;
  }
  QvSegmentedTab* selected = all[1];
  // 38 px in all, the last 2 being the underline. Rows 37 and 36 must therefore be primary and row
  // 35 must not.
  EXPECT_EQ(selected->height(), 10 + 16 + 10 + 2);
  const QImage image = test::snapshot(*selected);
  EXPECT_TRUE(colourIs(image.pixelColor(3, selected->height() - 1), tokens::primary));
  EXPECT_TRUE(colourIs(image.pixelColor(3, selected->height() - 2), tokens::primary)) << "2 px underline";
  EXPECT_FALSE(colourIs(image.pixelColor(3, selected->height() - 3), tokens::primary));
}

TEST_F(QvSegmentedTabsTest, aNewSelectionTakesOneHundredMillisecondsEvenWithAnimationsDisabled) {
  // Guards the premise: with animations enabled, the checks below would not show that this
  // transition ignores the setting.
  ASSERT_TRUE(QvAccessibilitySettings::instance().disableAnimations());
  auto* tabs = add(params(QStringLiteral("overview")));
  QvSegmentedTab* overview = tabs->tabs()[0];
  QvSegmentedTab* keywords = tabs->tabs()[1];
  tabs->setParams(params(QStringLiteral("keywords")));
  // No time has passed since setParams(), so both tabs must still wear their old colours. A jump
  // to the new ones would fail here.
  EXPECT_TRUE(colourIs(keywords->labelColor(), tokens::secondaryText));
  EXPECT_TRUE(colourIs(overview->underlineColor(), tokens::primary));

  env.clock.advance(50ms);
  // 50 of 100 ms is a fraction of 0.5, so the incoming label and the outgoing underline are both
  // halfway between their two colours.
  EXPECT_TRUE(colourIs(keywords->labelColor(), qvLerp(tokens::secondaryText, tokens::primary, 0.5)));
  EXPECT_TRUE(colourIs(overview->underlineColor(), qvLerp(tokens::primary, tokens::transparent, 0.5)));

  env.clock.advance(50ms);
  EXPECT_TRUE(colourIs(keywords->labelColor(), tokens::primary));
  EXPECT_TRUE(colourIs(keywords->underlineColor(), tokens::primary));
  EXPECT_TRUE(colourIs(overview->labelColor(), tokens::secondaryText));
  // One more step past the end lets a frame that is still queued run; it must not queue another.
  env.clock.advance(16ms);
  EXPECT_EQ(env.clock.pendingTimers(), 0u) << "frames stop once the transition ends";
}

TEST_F(QvSegmentedTabsTest, rebuildingWithOtherItemsKeepsTheRowInStep) {
  auto* tabs = add(params(QStringLiteral("overview")));
  QvSegmentedTab* first = tabs->tabs()[0];
  // Three items become two. The first tab widget is reused and must take the new label, and the
  // click below must report the new id "b", not the old "keywords".
  tabs->setParams(params(QStringLiteral("b"), {{QStringLiteral("a"), QStringLiteral("Uno")},
                                               {QStringLiteral("b"), QStringLiteral("Dos")}}));
  ASSERT_EQ(tabs->tabs().size(), 2u);
  EXPECT_EQ(tabs->tabs()[0], first) << "a tab in the same place is kept";
  EXPECT_EQ(first->params().label, QStringLiteral("Uno"));
  QTest::mouseClick(tabs->tabs()[1], Qt::LeftButton);
  EXPECT_EQ(ids, QStringList{QStringLiteral("b")});

  // An empty list is valid input and must remove the remaining tabs.
  tabs->setParams(params(QString(), {}));
  EXPECT_TRUE(tabs->tabs().empty());
}

TEST_F(QvSegmentedTabsTest, scrollsSidewaysOnlyWhenWiderThanItsRoom) {
  auto* roomy = add(params(QStringLiteral("overview")));
  // Lets pending layout events run, since the scroll bar's range is read next. A maximum of 0
  // means there is nothing to scroll.
  QCoreApplication::processEvents();
  auto* area = roomy->findChild<QScrollArea*>();
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0);

  auto* narrow = add(params(QStringLiteral("overview")), 120);
  QCoreApplication::processEvents();
  auto* narrowArea = narrow->findChild<QScrollArea*>();
  EXPECT_GT(narrowArea->horizontalScrollBar()->maximum(), 0);
  EXPECT_GE(narrow->sizeHint().height(), narrow->tabs()[0]->height()) << "the bar does not cover the tabs";
}

TEST_F(QvSegmentedTabsTest, screenReadersSeePageTabsWithTheSelectedOneMarked) {
  auto* tabs = add(params(QStringLiteral("insights")));
  // Qt's accessibility cache owns the returned interfaces, so the test does not delete them.
  QAccessibleInterface* selected = QAccessible::queryAccessibleInterface(tabs->tabs()[2]);
  QAccessibleInterface* other = QAccessible::queryAccessibleInterface(tabs->tabs()[0]);
  ASSERT_NE(selected, nullptr);
  EXPECT_EQ(selected->role(), QAccessible::PageTab);
  EXPECT_EQ(selected->text(QAccessible::Name), QStringLiteral("Insights de mercado"));
  EXPECT_TRUE(selected->state().selected);
  EXPECT_FALSE(other->state().selected);
  // A press from assistive technology must reach the same onChanged callback as a mouse click.
  other->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(ids, QStringList{QStringLiteral("overview")});
}

}  // namespace
}  // namespace qv
