// The sign-in page's components on their own: the digits-only rule, the text field's obscured
// form and focus, the consent row as one checkbox for screen readers, and the mode options.
#include "views/auth/auth_glow.h"
#include "views/auth/auth_mode_option.h"
#include "views/auth/auth_mode_selector.h"
#include "views/auth/auth_text_field.h"
#include "views/auth/digits_only_formatter.h"
#include "views/auth/registration_consent.h"
#include "views/components/qv_checkbox.h"
#include "views/components/qv_tokens.h"

#include "support/component_environment.h"
#include "support/pixel_checks.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <chrono>

namespace qv {
namespace {

using namespace std::chrono_literals;

// The caret column is input only: the expected caret is the length of the kept text. So "a1b2"
// with the caret at 1 gives "12" with the caret at 2, and "123456" with the caret at 2 moves it to
// 6.
TEST(DigitsOnlyFormatter, keepsAsciiDigitsOnlyWithTheCaretAtTheEnd) {
  struct Case {
    const char* typed;
    qsizetype caret;
    const char* kept;
  };
  const Case cases[] = {
      {"12-34-56", 3, "123456"},
      {"a1b2", 1, "12"},
      {"", 0, ""},
      {"١٢٣", 2, ""},  // Arabic-Indic digits are digits, but not ASCII ones
      {" 0 9 ", 2, "09"},
      {"123456", 2, "123456"},
  };
  for (const Case& c : cases) {
    // The literals hold non-ASCII digits, so they must be decoded as UTF-8 to reach the formatter
    // as single characters.
    const AuthInputEdit kept = DigitsOnlyFormatter()({QString::fromUtf8(c.typed), c.caret});
    EXPECT_EQ(kept.text, QString::fromUtf8(c.kept)) << c.typed;
    EXPECT_EQ(kept.caret, kept.text.size()) << c.typed;
  }
}

TEST(AuthTextField, obscuredTextUsesBulletsAndNoInputMethodHelp) {
  test::ComponentEnvironment env;
  AuthTextField field({.placeholder = QStringLiteral("Mínimo 8 caracteres"),
                       .icon = QvIcon::lock,
                       .autofillHints = {QStringLiteral("password")},
                       .obscureText = true});
  QLineEdit* edit = field.lineEdit();
  EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
  const Qt::InputMethodHints hints = edit->inputMethodHints();
  EXPECT_TRUE(hints.testFlag(Qt::ImhSensitiveData));
  EXPECT_TRUE(hints.testFlag(Qt::ImhNoPredictiveText));
  EXPECT_TRUE(hints.testFlag(Qt::ImhNoAutoUppercase));
  // The field was given the hint "password", yet publishes none while the text is obscured. The
  // same hint appears further down, once the text is shown.
  EXPECT_TRUE(edit->property("autofillHints").toStringList().isEmpty());
  // The field is never shown here, so its style is applied by hand before the style is asked for
  // the password character. 0x2022 is the Unicode bullet.
  edit->ensurePolished();
  EXPECT_EQ(edit->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, edit), 0x2022);
  // The focus name is "auth-" followed by the placeholder, so rewording a placeholder also renames
  // its focus node.
  EXPECT_EQ(field.focusNodeName(), QStringLiteral("auth-Mínimo 8 caracteres"));

  // Shown, the same field helps again and publishes its hints.
  AuthTextField::Params shown = field.params();
  // setParams takes the complete set, so the test changes one value in a copy of the current one.
  // A set built from scratch would lose the autofill hints checked below.
  shown.obscureText = false;
  field.setParams(shown);
  EXPECT_EQ(edit->echoMode(), QLineEdit::Normal);
  EXPECT_FALSE(edit->inputMethodHints().testFlag(Qt::ImhSensitiveData));
  EXPECT_EQ(edit->property("autofillHints").toStringList(), QStringList{QStringLiteral("password")});
}

TEST(AuthTextField, aFocusedFieldGivesUpTheFocusWhenDisabledAndDrawsItsState) {
  test::ComponentEnvironment env;
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* field = new AuthTextField({.placeholder = QStringLiteral("Contraseña"), .icon = QvIcon::lock}, &window);
  layout->addWidget(field);
  // A second focusable widget gives the focus somewhere to go when the field is disabled.
  layout->addWidget(new QPushButton(QStringLiteral("Otro"), &window));
  window.show();
  field->lineEdit()->setFocus();
  // A focus request on a window that has just been shown takes effect once the window is
  // activated, which needs the pending events to run first.
  QApplication::processEvents();
  ASSERT_TRUE(field->isFocused());
  EXPECT_TRUE(test::containsColour(test::snapshot(*field), tokens::primary));

  AuthTextField::Params disabled = field->params();
  disabled.enabled = false;
  field->setParams(disabled);
  QApplication::processEvents();
  EXPECT_FALSE(field->lineEdit()->hasFocus());
  EXPECT_FALSE(field->isFocused());
  // A disabled field is grey.
  const QImage image = test::snapshot(*field);
  // A single pixel is read, at half the width and six pixels above the lower edge. A change to the
  // field's height or padding can put something other than the fill under it.
  EXPECT_TRUE(test::colourIs(image.pixelColor(image.width() / 2, image.height() - 6), tokens::disabledFill));
}

// The order matters: cutting "1-2-3-4-5-6-7" to six characters first would leave "1-2-3-" and so
// "123". Filtering first gives "1234567", which is then cut to "123456".
TEST(AuthTextField, aLengthLimitAppliesAfterTheRulesAndAnUnchangedResultReportsNothing) {
  test::ComponentEnvironment env;
  QStringList reported;
  AuthTextField field({.placeholder = QStringLiteral("000000"),
                       .icon = QvIcon::numbers,
                       .maxLength = 6,
                       .inputFormatters = {DigitsOnlyFormatter()},
                       .onChanged = [&](const QString& text) { reported << text; }});
  field.lineEdit()->insert(QStringLiteral("1-2-3-4-5-6-7"));
  EXPECT_EQ(field.text(), QStringLiteral("123456"));
  // The two edits fail for different reasons: "8" is a digit but exceeds the limit, while "x" is
  // removed by the formatter. Both end in the text that was already there, so onChanged stays
  // silent and the list keeps its single entry.
  field.lineEdit()->insert(QStringLiteral("8"));
  field.lineEdit()->insert(QStringLiteral("x"));
  EXPECT_EQ(field.text(), QStringLiteral("123456"));
  EXPECT_EQ(reported, QStringList{QStringLiteral("123456")});
}

TEST(RegistrationConsent, isOneCheckboxNamedByItsTextAndTogglesFromAnywhereOnTheRow) {
  test::ComponentEnvironment env;
  std::vector<bool> reported;
  RegistrationConsent row({.value = false,
                           .enabled = true,
                           .text = QStringLiteral("Acepto las condiciones."),
                           .onChanged = [&](bool value) { reported.push_back(value); }});
  row.resize(360, 40);
  row.show();

  // This interface is fetched once and read again after setParams, so it has to answer from the
  // row's current parameters and not from a copy made here.
  QAccessibleInterface* view = QAccessible::queryAccessibleInterface(&row);
  ASSERT_TRUE(view);
  EXPECT_EQ(view->role(), QAccessible::CheckBox);
  EXPECT_EQ(view->text(QAccessible::Name), QStringLiteral("Acepto las condiciones. Obligatorio."));
  EXPECT_TRUE(view->state().checkable);
  EXPECT_FALSE(view->state().checked);
  // The inner checkbox is a real widget that can be clicked, but it is not exposed as a child.
  // Otherwise a screen reader would meet two checkboxes for one consent.
  EXPECT_EQ(view->childCount(), 0);

  QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(300, 20));
  QTest::mouseClick(row.checkbox(), Qt::LeftButton);
  // Both clicks report true because the row does not flip its own value. It reports the opposite
  // of the value it was given, which stays false until setParams brings a new one.
  EXPECT_EQ(reported, (std::vector<bool>{true, true}));

  row.setParams({.value = true, .enabled = true, .text = row.params().text, .onChanged = row.params().onChanged});
  EXPECT_TRUE(view->state().checked);
  EXPECT_TRUE(row.checkbox()->params().value.value_or(false));
  QTest::mouseClick(row.checkbox(), Qt::LeftButton);
  EXPECT_EQ(reported.back(), false);

  // Disabled, the row keeps its callback, so the unchanged count shows that the enabled flag alone
  // stops the click. The three reports are two true and one false from the clicks above.
  row.setParams({.value = true, .enabled = false, .text = row.params().text, .onChanged = row.params().onChanged});
  QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(300, 20));
  EXPECT_EQ(reported.size(), 3u);
}

TEST(AuthModeSelector, reportsEveryPressAndScreenReadersSeeSelectedButtons) {
  // Animations are switched on explicitly because the colour halfway through the change is checked
  // below.
  test::ComponentEnvironment env({.disableAnimations = false});
  std::vector<AuthMode> chosen;
  AuthModeSelector selector(
      {.mode = AuthMode::login, .enabled = true, .onChanged = [&](AuthMode m) { chosen.push_back(m); }});
  selector.resize(360, 46);
  selector.show();
  EXPECT_EQ(selector.loginOption()->width(), selector.registerOption()->width());

  QTest::mouseClick(selector.registerOption(), Qt::LeftButton);
  QTest::mouseClick(selector.loginOption(), Qt::LeftButton);
  // The selector does not change its mode by itself: it is still on login after the first click.
  // The second click therefore presses the option already selected, and is reported all the same.
  EXPECT_EQ(chosen, (std::vector<AuthMode>{AuthMode::register_, AuthMode::login}));

  QAccessibleInterface* login = QAccessible::queryAccessibleInterface(selector.loginOption());
  EXPECT_EQ(login->role(), QAccessible::Button);
  EXPECT_EQ(login->text(QAccessible::Name), QStringLiteral("Iniciar sesión"));
  EXPECT_TRUE(login->state().checked);

  // The fill moves over 180 ms.
  selector.setParams({.mode = AuthMode::register_, .enabled = true, .onChanged = selector.params().onChanged});
  // The test clock is moved by hand, so 90 of the 180 ms is exactly halfway and the fill must be
  // neither fully transparent nor fully opaque, however slow the machine is.
  env.clock.advance(90ms);
  const QColor halfway = selector.registerOption()->currentFill();
  EXPECT_GT(halfway.alpha(), 0);
  EXPECT_LT(halfway.alpha(), 255);
  env.clock.advance(90ms);
  EXPECT_EQ(selector.registerOption()->currentFill(), tokens::primary);
  EXPECT_FALSE(login->state().checked);

  // Disabled: no callback, nothing reported, and screen readers see it disabled.
  selector.setParams({.mode = AuthMode::register_, .enabled = false});
  QTest::mouseClick(selector.loginOption(), Qt::LeftButton);
  // The count still stands at the two presses made before the selector was disabled.
  EXPECT_EQ(chosen.size(), 2u);
  EXPECT_TRUE(login->state().disabled);
}

TEST(AuthGlow, isHiddenFromScreenReadersAndFromThePointer) {
  test::ComponentEnvironment env;
  AuthGlow glow({.diameter = 120, .color = QColor(47, 97, 243, 20)});
  // The size comes from the diameter alone, without a layout or a call to show.
  EXPECT_EQ(glow.size(), QSize(120, 120));
  EXPECT_TRUE(glow.testAttribute(Qt::WA_TransparentForMouseEvents));
  QAccessibleInterface* view = QAccessible::queryAccessibleInterface(&glow);
  ASSERT_TRUE(view);
  // The glow still has an accessible interface; it is hidden by reporting itself invisible and
  // nameless, so readers pass over it.
  EXPECT_TRUE(view->state().invisible);
  EXPECT_TRUE(view->text(QAccessible::Name).isEmpty());
}

}  // namespace
}  // namespace qv
