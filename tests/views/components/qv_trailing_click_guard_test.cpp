// A double-click whose first click closed a dialog: its second click reaches nothing beneath,
// while the user's next own click, a double-click made with no dialog closing, and a dialog closed
// from the keyboard leave the window's clicks as they were. The clicks go through the window
// system, which turns a quick second press into a double-click event for what is under the
// pointer then.
#include "views/components/qv_trailing_click_guard.h"

#include "views/components/qv_button.h"
#include "views/components/qv_modal_presenter.h"

#include "support/component_environment.h"
#include "support/qt_printers.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qv {
namespace {

class QvTrailingClickGuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(600, 400);
    beneath = new QvButton({.label = QStringLiteral("Debajo"),
                            .tone = QvButtonTone::danger,
                            .size = QvButtonSize::large,
                            .variant = QvButtonVariant::text,
                            .onPressed = [this] { ++beneathPresses; }},
                           &window);
    beneath->setGeometry(0, 0, 600, 400);  // wherever the dialog's button stands, this lies under it
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }

  // A dialog whose only button closes it, and the point of the window at that button.
  QPoint openDialog() {
    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    auto* close = new QvButton({.label = QStringLiteral("Borrar"),
                                .tone = QvButtonTone::danger,
                                .size = QvButtonSize::medium,
                                .variant = QvButtonVariant::text},
                               content);
    column->addWidget(close);
    dialog = QvModalPresenter::present(&window, {.content = content, .width = 300});
    QvButton::Params params = close->params();
    params.onPressed = [this] {
      ++dialogPresses;
      if (dialog) dialog->closeModal();
    };
    close->setParams(std::move(params));
    settle();
    return close->mapTo(&window, close->rect().center());
  }
  void doubleClick(QPoint at) {
    QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {}, at);
    settle();
  }
  void click(QPoint at) {
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, at);
    settle();
  }
  static void settle() {
    for (int round = 0; round < 3; ++round) {
      QApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }

  test::ComponentEnvironment env;
  QWidget window;
  QvButton* beneath = nullptr;
  QPointer<QvModalPresenter> dialog;
  int beneathPresses = 0;
  int dialogPresses = 0;
};

TEST_F(QvTrailingClickGuardTest, theSecondClickOfADoubleClickThatClosedADialogReachesNothing) {
  const QPoint at = openDialog();
  doubleClick(at);
  EXPECT_TRUE(!dialog || dialog->isClosed());
  EXPECT_EQ(dialogPresses, 1);
  EXPECT_EQ(beneathPresses, 0);

  // The user's next click is theirs.
  click(at);
  EXPECT_EQ(beneathPresses, 1);
  // So is a double-click made with no dialog closing: both of its clicks count, as always.
  click(QPoint(1, 1));  // far from `at`, so the next press starts a double-click of its own
  beneathPresses = 0;
  doubleClick(at);
  EXPECT_EQ(beneathPresses, 2);
}

TEST_F(QvTrailingClickGuardTest, aDialogClosedFromTheKeyboardLeavesTheNextDoubleClickWhole) {
  const QPoint at = openDialog();
  dialog->closeModal();  // as Escape closes it
  settle();
  doubleClick(at);
  EXPECT_EQ(beneathPresses, 2);
  EXPECT_EQ(dialogPresses, 0);
}

}  // namespace
}  // namespace qv
