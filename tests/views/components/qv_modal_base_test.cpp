// QvModalBase: the card's width and 700 limit, focus taken on showing, Tab and Shift+Tab kept
// inside the frame, and Escape asking for dismissal once.
#include "views/components/qv_modal_base.h"
#include "views/components/qv_button.h"
#include "views/components/qv_overlay_layer.h"
#include "views/components/qv_select.h"
#include "views/components/qv_tokens.h"

#include "support/component_environment.h"
#include "support/pixel_checks.h"
#include "support/qt_printers.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qv {
namespace {

// Puts two line edits in a window outside the modal and gives focus to the first, so a modal that
// fails to take focus, or lets Tab escape, is noticed.
class QvModalBaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Large enough for the tallest frame: placed at y 100 with a height of 700, it ends exactly at
    // the window's 800.
    window.resize(900, 800);
    auto* layout = new QVBoxLayout(&window);
    before = new QLineEdit(&window);
    after = new QLineEdit(&window);
    layout->addWidget(before);
    layout->addWidget(after);
    window.show();
    // Keyboard focus belongs to the active window, so the window is activated before the line edit
    // asks for focus.
    QApplication::setActiveWindow(&window);
    before->setFocus();
  }

  // A dialog body: a line edit, a disabled button, a select and an active button.
  QWidget* body() {
    // Created without a parent, because the modal receives it as its child. The pointers name,
    // select and create refer to the latest body and are valid only while that body lives.
    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    name = new QLineEdit(content);
    // Having no onPressed is what disables this button. It sits between name and select so that
    // the Tab order has something to skip.
    auto* disabled = new QvButton({.label = QStringLiteral("Nada"),
                                   .tone = QvButtonTone::secondary,
                                   .size = QvButtonSize::medium,
                                   .variant = QvButtonVariant::text},
                                  content);
    select = new QvSelect<int>({.value = 1,
                                .options = {{1, QStringLiteral("Uno"), true}, {2, QStringLiteral("Dos"), true}},
                                .onChanged = [](int) {}},
                               content);
    create = new QvButton({.label = QStringLiteral("Crear"),
                           .tone = QvButtonTone::primary,
                           .size = QvButtonSize::medium,
                           .variant = QvButtonVariant::text,
                           .onPressed = [] {}},
                          content);
    column->addWidget(name);
    column->addWidget(disabled);
    column->addWidget(select);
    column->addWidget(create);
    return content;
  }

  QvModalBase* show(QWidget* child) {
    // The callback only counts and does not close anything, so the modal stays open and a test can
    // press Escape again.
    auto* modal = new QvModalBase({.child = child, .width = 420, .onDismiss = [this] { ++dismissed; }});
    modal->setGeometry(QRect(QPoint(200, 100), modal->sizeHint()));
    QvOverlayLayer::of(&window)->addEntry(modal, modal->entryOptions());
    return modal;
  }

  // Members are destroyed in reverse order, so declaring the environment before the window keeps
  // it in place until the window and its children are gone.
  test::ComponentEnvironment env;
  QWidget window;
  QLineEdit* before = nullptr;
  QLineEdit* after = nullptr;
  QLineEdit* name = nullptr;
  QvSelect<int>* select = nullptr;
  QvButton* create = nullptr;
  int dismissed = 0;
};

TEST_F(QvModalBaseTest, takesFocusWhenShownAndTabCyclesTheContentBothWays) {
  QvModalBase* modal = show(body());
  EXPECT_EQ(QApplication::focusWidget(), modal) << "focus starts inside the frame";

  // Focus starts on the frame itself, so the first Tab enters at name. The closing name proves the
  // wrap from create back to the start, without a stop at the disabled button or at the fields
  // behind the modal.
  const QList<QWidget*> forward{name, select, create, name};
  for (QWidget* expected : forward) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), expected);
  }
  // Continues from name, where the forward round ended, so the first step back must wrap to
  // create.
  const QList<QWidget*> backward{create, select, name, create};
  for (QWidget* expected : backward) {
    // Qt reports Shift+Tab as Key_Backtab.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), expected);
  }
  EXPECT_EQ(dismissed, 0);
}

TEST_F(QvModalBaseTest, escapeAnywhereInsideDismissesOncePerPress) {
  QvModalBase* modal = show(body());
  QTest::keyClick(modal, Qt::Key_Escape);
  EXPECT_EQ(dismissed, 1);

  // The key now goes to a child, so it has to reach the frame from there.
  name->setFocus();
  QTest::keyClick(name, Qt::Key_Escape);
  EXPECT_EQ(dismissed, 2) << "from a control inside";

  // Held down, the key repeats; only the first press counts.
  QTest::keyPress(name, Qt::Key_Escape);
  // The last argument marks the event as an auto-repeat, which QTest::keyPress does not do. Press,
  // repeat and release together raise the count only from 2 to 3.
  QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(), true);
  QApplication::sendEvent(name, &repeat);
  QTest::keyRelease(name, Qt::Key_Escape);
  EXPECT_EQ(dismissed, 3);
}

TEST_F(QvModalBaseTest, escapeInAnOpenSelectClosesItsMenuFirst) {
  show(body());
  select->setFocus(Qt::TabFocusReason);
  // Down opens the menu. If it did not, the Escape checks below would prove nothing, hence the
  // ASSERT.
  QTest::keyClick(select, Qt::Key_Down);
  ASSERT_NE(select->menu(), nullptr);
  // The open menu uses up this Escape, so the count stays at 0. With the menu closed, the same key
  // on the same widget reaches the frame.
  QTest::keyClick(select, Qt::Key_Escape);
  EXPECT_EQ(select->menu(), nullptr);
  EXPECT_EQ(dismissed, 0);
  QTest::keyClick(select, Qt::Key_Escape);
  EXPECT_EQ(dismissed, 1);
}

TEST_F(QvModalBaseTest, isTheGivenWidthAndAtMostSevenHundredHighWithTwentyAround) {
  auto* small = new QWidget();
  small->setFixedHeight(100);
  QvModalBase* modal = show(small);
  // The height is 100 for the content plus 20 above and below, and the content keeps 420 - 2 * 20
  // = 380 of the width.
  EXPECT_EQ(modal->size(), QSize(420, 140));
  EXPECT_EQ(small->geometry(), QRect(20, 20, 380, 100));

  auto* tall = new QWidget();
  tall->setMinimumHeight(1500);
  // Clears itself when the widget is deleted, so the check below never touches a dangling pointer.
  QPointer<QWidget> replaced = small;
  modal->setParams({.child = tall, .width = 560, .onDismiss = [] {}});
  EXPECT_EQ(modal->sizeHint(), QSize(560, 700));
  // Asks for more than the limit, to show that the frame itself is capped and not just its size
  // hint.
  modal->resize(560, 1000);
  EXPECT_EQ(modal->height(), 700);
  // Deferred deletion waits for an event loop, and none runs here, so the pending deletions are
  // carried out by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(replaced.isNull()) << "the old content goes";

  const QImage image = test::snapshot(window);
  EXPECT_TRUE(test::colourIs(image.pixelColor(modal->geometry().center()), tokens::white));
  EXPECT_EQ(modal->entryOptions().radius, 12);
  EXPECT_EQ(modal->entryOptions().shadow->blur, tokens::shadowLarge.blur);
}

TEST_F(QvModalBaseTest, anEmptyFrameKeepsFocusOnTab) {
  QvModalBase* modal = show(new QWidget());
  // With nothing focusable inside, Tab must not fall through to the line edits in the window
  // behind.
  QTest::keyClick(modal, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), modal);
}

TEST_F(QvModalBaseTest, dismissingMayDeleteTheFrame) {
  // Declared before the modal is built because the callback captures it by reference and reads it
  // only when Escape is pressed.
  QPointer<QvModalBase> modal;
  modal = new QvModalBase({.child = body(), .width = 420, .onDismiss = [&] { delete modal.data(); }});
  QvOverlayLayer::of(&window)->addEntry(modal, modal->entryOptions());
  // Only a press: keyClick would go on to send the release to a widget that the callback has
  // already deleted.
  QTest::keyPress(modal, Qt::Key_Escape);
  EXPECT_TRUE(modal.isNull());
}

}  // namespace
}  // namespace qv
