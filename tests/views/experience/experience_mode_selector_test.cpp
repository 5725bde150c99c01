// The experience-mode switch: which option is highlighted, what taps and keys report, what
// screen readers hear, and the 100 ms fade when the mode changes.
#include "views/experience/experience_mode_selector.h"

#include "views/components/qv_theme.h"
#include "views/components/qv_tokens.h"
#include "views/experience/mode_option.h"

#include "support/component_environment.h"
#include "support/pixel_checks.h"
#include "support/qt_printers.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

using namespace std::chrono_literals;

// The sampled fills are opaque; a little blending at the edges of a fade is allowed.
constexpr int kTolerance = 2;

// The fill of an option, left of its label.
QColor fillOf(ModeOption* option) {
  const QImage image = test::snapshot(*option);
  // Eight pixels in from the left edge at half height, which is inside the pill but before the
  // text starts.
  return image.pixelColor(8, image.height() / 2);
}

// Puts one selector in an active window, starting in demo mode. Its callback only records the
// reported mode and leaves the selector as it is, so the highlight moves only when a test calls
// showMode(), as an owner would do.
class ExperienceModeSelectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QvTheme::materialTheme().applyTo(*qApp);
    window.resize(300, 100);
    window.show();
    QApplication::setActiveWindow(&window);
    // Added to a window that is already active, so nothing takes the focus on its own.
    selector = new ExperienceModeSelector({.mode = ExperienceMode::demo,
                                           .onChanged = [this](ExperienceMode mode) { chosen.push_back(mode); }},
                                          &window);
    selector->move(20, 30);
    // No layout manages the selector, so it has to be given its preferred size by hand.
    selector->resize(selector->sizeHint());
    selector->show();
  }

  // setParams() takes the complete parameters, so the recording callback has to be passed again
  // along with the mode.
  void showMode(ExperienceMode mode) {
    selector->setParams({.mode = mode, .onChanged = [this](ExperienceMode m) { chosen.push_back(m); }});
  }

  test::ComponentEnvironment env;
  QWidget window;
  // Created with the window as its parent, which deletes it.
  ExperienceModeSelector* selector = nullptr;
  std::vector<ExperienceMode> chosen;
};

TEST_F(ExperienceModeSelectorTest, aPillOfTwoOptionsWithTheCurrentModeFilledWithTheAccent) {
  EXPECT_EQ(selector->height(), 34);
  ModeOption* demo = selector->option(ExperienceMode::demo);
  ModeOption* normal = selector->option(ExperienceMode::normal);
  EXPECT_EQ(demo->params().label, QStringLiteral("DEMO"));
  EXPECT_EQ(normal->params().label, QStringLiteral("NORMAL"));
  EXPECT_EQ(demo->width(), normal->width());
  EXPECT_LT(demo->geometry().right(), normal->geometry().left()) << "side by side";
  // Together with the check above, this keeps the second option from spilling over the pill's
  // right edge.
  EXPECT_TRUE(selector->rect().contains(normal->geometry()));
  EXPECT_TRUE(test::near(fillOf(demo), tokens::primary, kTolerance));
  // The option that is not current must differ from the accent by more than the tolerance,
  // otherwise a pill filled all over would pass.
  EXPECT_FALSE(test::near(fillOf(normal), tokens::primary, kTolerance));

  showMode(ExperienceMode::normal);
  EXPECT_TRUE(test::near(fillOf(normal), tokens::primary, kTolerance));
  EXPECT_FALSE(test::near(fillOf(demo), tokens::primary, kTolerance));
}

TEST_F(ExperienceModeSelectorTest, everyTapReportsItsOptionsModeEvenTheCurrentOne) {
  // The selector stays in demo mode all through the loop, since the callback does not change it.
  // The first tap is therefore the one on the current option, and the repeated normal shows that
  // equal reports are not merged.
  for (auto mode : {ExperienceMode::demo, ExperienceMode::normal, ExperienceMode::normal}) {
    ModeOption* option = selector->option(mode);
    QTest::mouseClick(option, Qt::LeftButton, {}, option->rect().center());
  }
  EXPECT_EQ(chosen, (std::vector{ExperienceMode::demo, ExperienceMode::normal, ExperienceMode::normal}));
  // Nothing had the focus before the taps, so a null focus widget means that none of them took it.
  EXPECT_EQ(QApplication::focusWidget(), nullptr) << "a tap takes no focus";
}

TEST_F(ExperienceModeSelectorTest, theKeyboardReachesAndChoosesEachOption) {
  // The window starts without a focus widget, so the first Tab has to land on the first option and
  // the second Tab on the next one.
  QTest::keyClick(&window, Qt::Key_Tab);
  ModeOption* demo = selector->option(ExperienceMode::demo);
  ASSERT_EQ(QApplication::focusWidget(), demo);
  EXPECT_TRUE(demo->showsFocusRing());
  QTest::keyClick(&window, Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), selector->option(ExperienceMode::normal));
  // Space and Return each choose the option once, which gives the two equal entries checked below.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(chosen, (std::vector{ExperienceMode::normal, ExperienceMode::normal}));
}

TEST_F(ExperienceModeSelectorTest, screenReadersHearTheCurrentModeAndSelectedButtons) {
  QAccessibleInterface* pill = QAccessible::queryAccessibleInterface(selector);
  ASSERT_NE(pill, nullptr);
  EXPECT_EQ(pill->role(), QAccessible::Grouping);
  // The group's name carries the current mode in words, so it can be heard without visiting the
  // options.
  EXPECT_EQ(pill->text(QAccessible::Name), QStringLiteral("Modo actual: Demo"));

  QAccessibleInterface* normal = QAccessible::queryAccessibleInterface(selector->option(ExperienceMode::normal));
  ASSERT_NE(normal, nullptr);
  EXPECT_EQ(normal->role(), QAccessible::Button);
  EXPECT_EQ(normal->text(QAccessible::Name), QStringLiteral("NORMAL"));
  QAccessibleInterface* demo = QAccessible::queryAccessibleInterface(selector->option(ExperienceMode::demo));
  EXPECT_TRUE(demo->state().selected);
  EXPECT_FALSE(normal->state().selected);
  // An option is not a toggle: it never reads as "checked".
  EXPECT_FALSE(demo->state().checkable);
  EXPECT_FALSE(demo->state().checked);
  ASSERT_NE(normal->actionInterface(), nullptr);
  // Pressing through the accessibility interface must report in the same way as a tap.
  normal->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(chosen, std::vector{ExperienceMode::normal});

  showMode(ExperienceMode::normal);
  // The interfaces fetched before the change are used again here, so the name and the selected
  // state have to be read live and not stored when the interface was made.
  EXPECT_EQ(pill->text(QAccessible::Name), QStringLiteral("Modo actual: Normal"));
  EXPECT_TRUE(normal->state().selected);
  EXPECT_FALSE(demo->state().selected);
}

TEST_F(ExperienceModeSelectorTest, theHighlightFadesOverOneHundredMillisecondsWhenAnimationsAreOn) {
  // Clears the environment's flags so that the fade really runs; the other tests expect the new
  // fill at once.
  env.setFlags({});
  ModeOption* normal = selector->option(ExperienceMode::normal);
  const QColor before = fillOf(normal);
  showMode(ExperienceMode::normal);
  // Half of the 100 ms. The colour must have left its starting value without having reached the
  // accent, which rules out both a jump and a late start.
  env.clock.advance(50ms);
  const QColor halfway = fillOf(normal);
  EXPECT_FALSE(test::near(halfway, before, kTolerance));
  EXPECT_FALSE(test::near(halfway, tokens::primary, kTolerance));
  // Completes exactly 100 ms, and the fade has to be finished by then.
  env.clock.advance(50ms);
  EXPECT_TRUE(test::near(fillOf(normal), tokens::primary, kTolerance));
}

// The callback calls showMode(), which replaces the very callback that is running. The tap must
// get through that without using anything that was replaced.
TEST_F(ExperienceModeSelectorTest, aTapMayRebuildTheSwitch) {
  selector->setParams({.mode = ExperienceMode::demo, .onChanged = [this](ExperienceMode mode) {
                         chosen.push_back(mode);
                         showMode(mode);
                       }});
  ModeOption* normal = selector->option(ExperienceMode::normal);
  QTest::mouseClick(normal, Qt::LeftButton, {}, normal->rect().center());
  EXPECT_EQ(chosen, std::vector{ExperienceMode::normal});
  // The pointer was taken before the tap, so the rebuild has to update the existing option and not
  // create a new one.
  EXPECT_TRUE(normal->params().selected);
  // The rebuilt switch reports through its new callback.
  QTest::mouseClick(normal, Qt::LeftButton, {}, normal->rect().center());
  // The second entry comes from the callback set by showMode(), which only records, so one tap
  // adds exactly one report.
  EXPECT_EQ(chosen, (std::vector{ExperienceMode::normal, ExperienceMode::normal}));
}

}  // namespace
}  // namespace qv
