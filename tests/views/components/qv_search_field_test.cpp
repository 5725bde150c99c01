// QvSearchField: the quiet time before an edit is reported, clearing, text imposed from outside,
// the right-hand control and hint by state, focus and caret, and what happens on disposal.
#include "views/components/qv_search_field.h"
#include "views/components/qv_theme.h"
#include "views/components/qv_tokens.h"

#include "support/component_environment.h"
#include "support/pixel_checks.h"
#include "support/qt_printers.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::colourIs;
using Trailing = QvSearchField::Trailing;

class QvSearchFieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QvTheme::materialTheme().applyTo(*qApp);
    window.resize(500, 120);
    // Somewhere for focus to be that is not the field.
    other = new QLineEdit(&window);
    other->setGeometry(20, 70, 100, 30);
    window.show();
    QApplication::setActiveWindow(&window);
    // Focus starts outside the field, so a field that is only added shows its idle state.
    other->setFocus();
  }

  // Passing the same `value` again counts as no new value from outside, which tests use to change
  // only `loading` or the callback.
  QvSearchField::Params params(const QString& value = {}, bool loading = false) {
    return {.value = value,
            .hint = QStringLiteral("Buscar keyword o nota…"),
            .shortcutLabel = QStringLiteral("Ctrl/⌘ F"),
            .debounce = 300ms,
            .loading = loading,
            .onChanged = [this](const QString& text) { reported << text; }};
  }

  QvSearchField* add(QvSearchField::Params p) {
    auto* field = new QvSearchField(std::move(p), &window);
    field->setGeometry(20, 20, 320, QvSearchField::kHeight);
    field->show();
    return field;
  }

  // Keys go to the inner line edit, which holds the real focus once the field is given it.
  void type(QvSearchField* field, const QString& text) {
    field->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(field->lineEdit(), text);
  }

  // Declared before the window so that the clock is still there while the field is destroyed.
  test::ComponentEnvironment env;
  QWidget window;
  QLineEdit* other = nullptr;
  QStringList reported;
};

// Each key restarts the 300 ms. The keys come at 0, 299 and 598, and the loop ends at 897, one
// short of 598 + 300 = 898. Without the restart "m" would be reported alone at 300.
TEST_F(QvSearchFieldTest, keysWithinTheQuietTimeAreReportedOnceWithTheWholeTextAfterTheLastOne) {
  auto* field = add(params());
  field->setFocus(Qt::OtherFocusReason);
  for (const char* key : {"m", "e", "d"}) {
    QTest::keyClicks(field->lineEdit(), QString::fromLatin1(key));
    env.clock.advance(299ms);
  }
  EXPECT_TRUE(reported.isEmpty());
  EXPECT_TRUE(field->hasPendingChange());
  env.clock.advance(1ms);
  EXPECT_EQ(reported, QStringList{QStringLiteral("med")});
  EXPECT_FALSE(field->hasPendingChange());
  env.clock.advance(2s);
  EXPECT_EQ(reported.size(), 1);
}

// Emptying the box with the keyboard waits like any edit; only the clear button reports the empty
// text at once.
TEST_F(QvSearchFieldTest, deletingTheLastCharacterIsReportedAfterTheQuietTimeLikeAnyEdit) {
  auto* field = add(params(QStringLiteral("a")));
  field->setFocus(Qt::OtherFocusReason);
  QTest::keyClick(field->lineEdit(), Qt::Key_Backspace);
  EXPECT_TRUE(reported.isEmpty());
  env.clock.advance(300ms);
  EXPECT_EQ(reported, QStringList{QString()});
}

TEST_F(QvSearchFieldTest, clearReportsTheEmptyTextAtOnceAndThePendingChangeNeverFires) {
  auto* field = add(params());
  type(field, QStringLiteral("ab"));
  ASSERT_EQ(field->trailing(), Trailing::clearButton);
  QWidget* clear = field->clearButton();
  ASSERT_NE(clear, nullptr);
  EXPECT_EQ(clear->toolTip(), QStringLiteral("Limpiar"));

  QTest::mouseClick(clear, Qt::LeftButton);
  EXPECT_EQ(reported, QStringList{QString()});
  EXPECT_TRUE(field->text().isEmpty());
  EXPECT_EQ(field->clearButton(), nullptr);
  // Well past the 300 ms, so a timer left over from typing "ab" would show up as a second report.
  env.clock.advance(1s);
  EXPECT_EQ(reported, QStringList{QString()});
}

TEST_F(QvSearchFieldTest, clearButtonWorksFromTheKeyboardAndLeavesFocusInTheBox) {
  auto* field = add(params());
  type(field, QStringLiteral("ab"));
  QTest::keyClick(field->lineEdit(), Qt::Key_Tab);
  // Must stop the test on failure, as the next line sends a key to this button.
  ASSERT_EQ(QApplication::focusWidget(), field->clearButton());
  QTest::keyClick(field->clearButton(), Qt::Key_Space);
  EXPECT_EQ(reported, QStringList{QString()});
  // The button goes away with the text, so focus has to move back to the box or the user could not
  // type on.
  EXPECT_EQ(QApplication::focusWidget(), field->lineEdit());
}

// Each case starts from value "" with "ab" typed and not yet reported.
struct OutsideValueCase {
  const char* name;
  QString value;  // passed in while "ab" typed over an initial "" is pending
  QString shownText;
  QStringList reportedAfterQuietTime;
};

class QvSearchFieldOutsideValueTest : public QvSearchFieldTest,
                                      public ::testing::WithParamInterface<OutsideValueCase> {};

// The new value is compared with both the previous value and the text in the box. "" equals the
// previous value, so "ab" stays; "ab" is new but equals the text, so it stays too and its report
// still comes. Only "xyz" differs from both, so it replaces the text and cancels the pending
// report.
TEST_P(QvSearchFieldOutsideValueTest, replacesTheTextOnlyWhenTheValueIsNewAndDiffersFromIt) {
  const OutsideValueCase& c = GetParam();
  auto* field = add(params());
  type(field, QStringLiteral("ab"));
  auto next = params(c.value, true);
  field->setParams(std::move(next));
  EXPECT_EQ(field->text(), c.shownText);
  EXPECT_TRUE(reported.isEmpty()) << "an outside value is never reported back";
  // The caret is checked only where the text was replaced; in the other cases typing goes on
  // undisturbed.
  if (c.shownText != QStringLiteral("ab")) {
    EXPECT_EQ(field->lineEdit()->cursorPosition(), c.shownText.size()) << "the caret goes to the end";
    EXPECT_FALSE(field->lineEdit()->hasSelectedText());
  }
  env.clock.advance(1s);
  EXPECT_EQ(reported, c.reportedAfterQuietTime);
}

INSTANTIATE_TEST_SUITE_P(
    Values, QvSearchFieldOutsideValueTest,
    ::testing::Values(
        // The caller rebuilds with the value it had (say, to show the spinner): typing goes on.
        OutsideValueCase{"unchangedValueKeepsTheTypedText", QString(), QStringLiteral("ab"), {QStringLiteral("ab")}},
        OutsideValueCase{"newValueEqualToTheTextKeepsThePendingChange", QStringLiteral("ab"), QStringLiteral("ab"),
                         {QStringLiteral("ab")}},
        OutsideValueCase{"differentValueReplacesTheTextAndDropsTheChange", QStringLiteral("xyz"),
                         QStringLiteral("xyz"), {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The first three inputs are `loading`, `text` and `focused`; `trailing` and `hint` are the
// expected results.
struct TrailingCase {
  const char* name;
  bool loading;
  QString text;
  bool focused;
  Trailing trailing;
  QString hint;
};

class QvSearchFieldTrailingTest : public QvSearchFieldTest, public ::testing::WithParamInterface<TrailingCase> {};

// The order is spinner while loading, then the clear button if there is text, then the shortcut if
// the box has no focus, then nothing. Loading with text "a" thus shows the spinner. The hint
// follows focus alone, whatever the control on the right is.
TEST_P(QvSearchFieldTrailingTest, showsTheFirstRightHandControlThatAppliesAndTheHintForFocus) {
  const TrailingCase& c = GetParam();
  auto* field = add(params(c.text, c.loading));
  if (c.focused) field->setFocus(Qt::OtherFocusReason);
  EXPECT_EQ(field->trailing(), c.trailing);
  EXPECT_EQ(field->shownHint(), c.hint);
  EXPECT_EQ(field->lineEdit()->placeholderText(), c.hint);
  // clearButton() is null and shortcutHintRect() is empty whenever another control takes the
  // place, so callers must check before using them.
  EXPECT_EQ(field->clearButton() != nullptr, c.trailing == Trailing::clearButton);
  EXPECT_EQ(field->shortcutHintRect().isEmpty(), c.trailing != Trailing::shortcutHint);
  if (c.trailing == Trailing::clearButton) {
    EXPECT_TRUE(field->clearButton()->isVisible());
  }
}

// Must match the hint given in params(); the typing hint is not passed in and comes from the field
// itself.
const QString kIdleHint = QStringLiteral("Buscar keyword o nota…");
const QString kTypingHint = QStringLiteral("Escribe para buscar…");

INSTANTIATE_TEST_SUITE_P(
    States, QvSearchFieldTrailingTest,
    ::testing::Values(
        TrailingCase{"emptyIdleShowsTheShortcut", false, QString(), false, Trailing::shortcutHint, kIdleHint},
        TrailingCase{"emptyFocusedShowsNothing", false, QString(), true, Trailing::nothing, kTypingHint},
        TrailingCase{"textShowsTheClearButton", false, QStringLiteral("a"), false, Trailing::clearButton, kIdleHint},
        TrailingCase{"textFocusedShowsTheClearButton", false, QStringLiteral("a"), true, Trailing::clearButton,
                     kTypingHint},
        TrailingCase{"loadingReplacesTheClearButton", true, QStringLiteral("a"), false, Trailing::spinner, kIdleHint},
        TrailingCase{"loadingReplacesTheShortcut", true, QString(), false, Trailing::spinner, kIdleHint}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QvSearchFieldTest, tappingTheShortcutHintFocusesTheBox) {
  auto* field = add(params());
  const QRect hint = field->shortcutHintRect();
  ASSERT_FALSE(hint.isEmpty());
  // QRect::right() is the last pixel inside, x + width - 1, hence the extra 1: in a 320 wide field
  // a right() of 312 leaves 320 - 312 - 1 = 7.
  EXPECT_EQ(field->width() - hint.right() - 1, 7) << "7 from the right edge";
  QTest::mouseClick(field, Qt::LeftButton, {}, hint.center());
  EXPECT_EQ(QApplication::focusWidget(), field->lineEdit());
  EXPECT_EQ(field->trailing(), Trailing::nothing);
}

TEST_F(QvSearchFieldTest, firstKeyboardFocusPutsTheCaretAtTheEndWithoutSelecting) {
  auto* field = add(params(QStringLiteral("meditación")));
  // Starts the caret at 0 so that finding it at 10, the length of the word, proves it was moved. A
  // plain QLineEdit selects its whole text when Tab brings focus, which would let the next key
  // wipe it.
  field->lineEdit()->setCursorPosition(0);
  field->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(field->lineEdit()->cursorPosition(), 10);
  EXPECT_FALSE(field->lineEdit()->hasSelectedText());
}

TEST_F(QvSearchFieldTest, drawsTheFocusBorderAndAPrimaryCaretOnlyWhileFocused) {
  auto* field = add(params(QStringLiteral("ab")));
  QImage idle = test::snapshot(*field);
  // x = 0 at half of the 36 px height is on the left border, away from the corners.
  EXPECT_TRUE(colourIs(idle.pixelColor(0, 18), tokens::border));
  EXPECT_FALSE(test::containsColour(idle, tokens::primary));

  field->setFocus(Qt::OtherFocusReason);
  QImage focused = test::snapshot(*field);
  EXPECT_TRUE(colourIs(focused.pixelColor(0, 18), tokens::focus));
  EXPECT_TRUE(colourIs(focused.pixelColor(1, 18), tokens::focus)) << "2 px wide";
  EXPECT_TRUE(test::containsColour(focused, tokens::primary)) << "the caret";
  EXPECT_EQ(field->height(), 36);
}

// The clock outlives the field, so a timer not cancelled on deletion would fire into a destroyed
// object.
TEST_F(QvSearchFieldTest, disposalDropsThePendingChange) {
  auto* field = add(params());
  type(field, QStringLiteral("ab"));
  delete field;
  env.clock.advance(1s);
  EXPECT_TRUE(reported.isEmpty());
}

// Covers both ways a report is made, the end of the quiet time and the clear button. After calling
// onChanged the field must not touch its own members, as it may already be gone.
TEST_F(QvSearchFieldTest, aCallbackMayDeleteTheField) {
  QPointer<QvSearchField> field = add(params());
  auto p = params();
  p.onChanged = [&](const QString& text) {
    reported << text;
    delete field.data();
  };
  // The value is still "", so this swaps only the callback.
  field->setParams(std::move(p));
  type(field, QStringLiteral("ab"));
  env.clock.advance(300ms);
  EXPECT_TRUE(field.isNull());
  EXPECT_EQ(reported, QStringList{QStringLiteral("ab")});

  field = add(params(QStringLiteral("x")));
  auto q = params(QStringLiteral("x"));
  q.onChanged = [&](const QString& text) {
    reported << text;
    delete field.data();
  };
  // Passing "x" again keeps the text, and with it the clear button that is clicked next. The field
  // is then deleted while that click is still being handled.
  field->setParams(std::move(q));
  QTest::mouseClick(field->clearButton(), Qt::LeftButton);
  EXPECT_TRUE(field.isNull());
}

}  // namespace
}  // namespace qv
