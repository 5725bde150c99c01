// QvCheckbox: the next state each press reports, a disabled box that does not react, what it
// draws in each state and what screen readers see.
#include "views/components/qv_checkbox.h"
#include "views/components/qv_tokens.h"

#include "support/component_environment.h"
#include "support/pixel_checks.h"
#include "support/qt_printers.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::colourIs;

// Each test hosts its boxes in one shown window and collects what they report. `env` is declared
// before `window`, so it is built first and is still alive while the window destroys the boxes
// left in it.
class QvCheckboxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(200, 100);
    window.show();
    // Qt gives keyboard focus only inside the active window, which the key presses in these tests
    // rely on.
    QApplication::setActiveWindow(&window);
  }

  // Builds a box owned by `window`. The callback only records the reported state and never passes
  // it back through setParams, so a press leaves the box's own value alone. Successive boxes land
  // on the same spot.
  QvCheckbox* add(std::optional<bool> value, bool enabled = true) {
    auto* box = new QvCheckbox({.value = value, .enabled = enabled, .onChanged = [this](std::optional<bool> v) {
                                  reported.push_back(v);
                                }},
                               &window);
    box->move(10, 10);
    box->resize(box->sizeHint());
    box->show();
    return box;
  }

  test::ComponentEnvironment env;
  QWidget window;
  std::vector<std::optional<bool>> reported;
};

TEST_F(QvCheckboxTest, eachPressReportsTheNextStateOfTheCycle) {
  struct Step {
    std::optional<bool> value;
    std::optional<bool> next;
  };
  // The cycle runs false, true, mixed (nullopt) and back to false.
  const Step steps[] = {{false, true}, {true, std::nullopt}, {std::nullopt, false}};
  for (const auto& step : steps) {
    reported.clear();
    QvCheckbox* box = add(step.value);
    QTest::mouseClick(box, Qt::LeftButton);
    box->setFocus(Qt::TabFocusReason);
    QTest::keyClick(box, Qt::Key_Space);
    // Mouse and Space start from the same value, so both must report the same state. From true the
    // list is nullopt twice, not nullopt followed by false.
    EXPECT_EQ(reported, (std::vector<std::optional<bool>>{step.next, step.next}))
        << "the box reports and keeps showing its value until the caller passes the next one";
    EXPECT_EQ(box->params().value, step.value);
    // The next step puts its box at the same place, so this one goes first.
    delete box;
  }
}

TEST_F(QvCheckboxTest, aDisabledBoxDoesNotReact) {
  QvCheckbox* box = add(false, false);
  QTest::mouseClick(box, Qt::LeftButton);
  QTest::keyClick(box, Qt::Key_Space);
  // A screen reader's press does not come as a mouse or key event, so it needs its own check
  // against the disabled state.
  QAccessible::queryAccessibleInterface(box)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_TRUE(reported.empty());
  EXPECT_FALSE(box->isEnabled());

  // The same box reacts once enabled, which shows that the silence above came from its state and
  // not from a missing callback.
  box->setParams({.value = false, .enabled = true, .onChanged = [this](std::optional<bool> v) { reported.push_back(v); }});
  QTest::mouseClick(box, Qt::LeftButton);
  EXPECT_EQ(reported.size(), 1u);
}

TEST_F(QvCheckboxTest, drawsAnOutlinedBoxUntickedAndAPrimaryFillOtherwise) {
  const QPoint centre(QvCheckbox::kSize / 2, QvCheckbox::kSize / 2);
  // Inside the 18 px box, clear of the glyph.
  const QPoint nearCorner = centre + QPoint(-7, -7);
  // Half of 18 is 9, so this point lies on the outermost column of the box, where the outline is
  // drawn.
  const QPoint edge = centre + QPoint(-9, 0);

  const QImage unticked = test::snapshot(*add(false));
  EXPECT_TRUE(colourIs(unticked.pixelColor(nearCorner), tokens::white));
  EXPECT_TRUE(colourIs(unticked.pixelColor(edge), tokens::strongBorder));

  const QImage ticked = test::snapshot(*add(true));
  EXPECT_TRUE(colourIs(ticked.pixelColor(nearCorner), tokens::primary));
  EXPECT_TRUE(test::containsColour(ticked, tokens::white)) << "the check mark";

  const QImage mixed = test::snapshot(*add(std::nullopt));
  EXPECT_TRUE(colourIs(mixed.pixelColor(nearCorner), tokens::primary));
  EXPECT_TRUE(colourIs(mixed.pixelColor(centre), tokens::white)) << "the dash";
}

TEST_F(QvCheckboxTest, screenReadersSeeACheckboxWithItsThreeStates) {
  QAccessibleInterface* ticked = QAccessible::queryAccessibleInterface(add(true));
  EXPECT_EQ(ticked->role(), QAccessible::CheckBox);
  EXPECT_TRUE(ticked->state().checkable);
  EXPECT_TRUE(ticked->state().checked);
  EXPECT_FALSE(ticked->state().checkStateMixed);

  // Mixed is a state of its own: `checked` must stay false, or a reader would announce the box as
  // ticked.
  QAccessibleInterface* mixed = QAccessible::queryAccessibleInterface(add(std::nullopt));
  EXPECT_FALSE(mixed->state().checked);
  EXPECT_TRUE(mixed->state().checkStateMixed);

  QAccessibleInterface* unticked = QAccessible::queryAccessibleInterface(add(false));
  EXPECT_FALSE(unticked->state().checked);
  // The accessible press follows the same cycle as a click, so an unticked box reports true.
  unticked->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(reported, (std::vector<std::optional<bool>>{true}));
}

}  // namespace
}  // namespace qv
