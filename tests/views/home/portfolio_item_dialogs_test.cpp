// The portfolio dialogs as plain views: the name field's limit and what the forms submit, and
// the remove dialog's failure without an error of its own.
#include "l10n/app_localizations.h"
#include "state/portfolio/portfolio_state.h"
#include "views/components/async_state_panel.h"
#include "views/components/qv_button.h"
#include "views/home/portfolio_item_dialogs.h"

#include "support/component_environment.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

// Builds the forms without a home page and records what their callbacks report: each submitted
// text in submitted, each cancel in cancels. The environment is declared before the form, so it is
// set up first and outlives it.
class PortfolioItemDialogsTest : public ::testing::Test {
 protected:
  // The fixture owns the form and the caller gets a plain pointer. A second call in the same test
  // replaces the form and leaves the earlier pointer dangling.
  NameForm* nameForm(bool acceptsBlank, QString initial = {}) {
    form = std::make_unique<NameForm>(NameForm::Params{.title = QStringLiteral("Renombrar"),
                                                       .initialText = std::move(initial),
                                                       .submitLabel = QStringLiteral("Guardar"),
                                                       .acceptsBlank = acceptsBlank,
                                                       .onCancel = [this] { ++cancels; },
                                                       .onSubmit = [this](QString text) { submitted << text; }});
    return form.get();
  }
  // Runs the button's callback without a mouse event. The callback is copied first, so it stays
  // valid if the call changes the button's params. A failed assertion leaves this helper but not
  // the test that called it.
  static void press(QvButton* button) {
    ASSERT_TRUE(button->isActive());
    const auto onPressed = button->params().onPressed;
    onPressed();
  }

  test::ComponentEnvironment env;
  std::unique_ptr<NameForm> form;
  QStringList submitted;
  int cancels = 0;
};

TEST_F(PortfolioItemDialogsTest, aNameFieldTakesAtMost128CharactersAndCountsThem) {
  NameForm* names = nameForm(true, QStringLiteral("Juegos"));
  // The counter starts from the initial text, not from zero: "Juegos" has 6 letters.
  EXPECT_EQ(names->counterLabel()->text(), QStringLiteral("6/128"));
  names->field()->clear();
  // One key more than the limit: the first 128 are taken and the 129th is dropped, without
  // clearing or refusing the rest.
  QTest::keyClicks(names->field(), QString(129, QLatin1Char('a')));
  EXPECT_EQ(names->field()->text(), QString(128, QLatin1Char('a')));
  EXPECT_EQ(names->counterLabel()->text(), QStringLiteral("128/128"));
  QTest::keyClick(names->field(), Qt::Key_B);
  EXPECT_EQ(names->field()->text().size(), 128);
}

// One text and whether the form takes it. The flag submits stands for two things at once: the
// button being enabled, and the Return key sending the text.
struct NameSubmitCase {
  const char* name;
  bool acceptsBlank;
  const char* typed;
  bool submits;  // as typed, untrimmed
};
void PrintTo(const NameSubmitCase& c, std::ostream* os) { *os << c.name; }

class NameFormSubmit : public PortfolioItemDialogsTest, public ::testing::WithParamInterface<NameSubmitCase> {};

TEST_P(NameFormSubmit, submitsTheTextAsTypedUnlessABlankNameIsRefused) {
  const NameSubmitCase& c = GetParam();
  NameForm* names = nameForm(c.acceptsBlank);
  names->field()->setText(QString::fromLatin1(c.typed));
  EXPECT_EQ(names->submitButton()->params().enabled, c.submits);
  // Return is pressed in the refused cases too, since a disabled button alone would not prove that
  // the keyboard is held back.
  QTest::keyClick(names->field(), Qt::Key_Return);
  if (c.submits) {
    EXPECT_EQ(submitted, QStringList{QString::fromLatin1(c.typed)});
    press(names->submitButton());
    // One text came from Return and one from the button. The second is accepted because the form
    // is not busy: that state is set from outside, through setBusy.
    EXPECT_EQ(submitted.size(), 2);
  } else {
    EXPECT_TRUE(submitted.isEmpty());
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, NameFormSubmit,
                         ::testing::Values(NameSubmitCase{"a_name_with_spaces_as_typed", false, "  Juegos ", true},
                                           NameSubmitCase{"blank_refused", false, "   ", false},
                                           NameSubmitCase{"empty_refused", false, "", false},
                                           NameSubmitCase{"blank_accepted", true, "  ", true},
                                           NameSubmitCase{"empty_accepted", true, "", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PortfolioItemDialogsTest, whileBusyTheNameFormSubmitsNothingAndCancelStillWorks) {
  // Blank names are accepted and the text is a valid one, so the busy state is the one thing left
  // that can stop the submit.
  NameForm* names = nameForm(true, QStringLiteral("Juegos"));
  names->setBusy(true);
  EXPECT_TRUE(names->submitButton()->params().loading);
  QTest::keyClick(names->field(), Qt::Key_Return);
  EXPECT_TRUE(submitted.isEmpty());
  press(names->cancelButton());
  EXPECT_EQ(cancels, 1);
}

TEST_F(PortfolioItemDialogsTest, aTemporaryAppsNameHasNoLimit) {
  // Declared before the form, whose callback writes into it by reference, so it is still alive
  // whenever the form calls back.
  std::vector<std::pair<QString, std::optional<QString>>> created;
  TemporaryAppForm temporary(
      {.folders = {}, .onCancel = {}, .onSubmit = [&created](QString name, std::optional<QString> folder) {
         created.emplace_back(name, folder);
       }});
  // 300 characters are well past the 128 a name form takes, and every one of them must arrive.
  // With no folder picked, the second value stays empty.
  QTest::keyClicks(temporary.nameField(), QString(300, QLatin1Char('x')));
  press(temporary.submitButton());
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0].first.size(), 300);
  EXPECT_FALSE(created[0].second);
}

TEST_F(PortfolioItemDialogsTest, anImpactFailureWithoutAnErrorShowsTheGenericPanel) {
  QWidget window;
  AppLocalizations::setScope(&window, AppLocale(QStringLiteral("es")));
  // The window is the dialog's parent and deletes it, so nothing here frees it. The Spanish scope
  // is set on that window before the dialog is made.
  auto* shown = new DeleteAppDialog({.item = PortfolioItemBo{.uuid = QStringLiteral("a"), .name = QStringLiteral("App a")},
                                     .onCancel = {},
                                     .onConfirm = {}},
                                    &window);
  DeleteAppDialog& dialog = *shown;
  // The status says error but the state carries no error object, so the panel has to fall back to
  // its general title.
  dialog.showState(PortfolioState().copyWith({.deleteImpactStatus = PortfolioOperationStatus::error}));
  ASSERT_TRUE(dialog.errorPanel());
  EXPECT_EQ(dialog.errorPanel()->params().title, QStringLiteral("No se ha podido completar"));
  EXPECT_FALSE(dialog.removeButton()->params().enabled);
  EXPECT_TRUE(dialog.cancelButton()->params().enabled);

  // A later answer replaces the panel with the counts.
  dialog.showState(PortfolioState().copyWith(
      {.deleteImpact = TrackedAppDeleteImpactBo{.drafts = 2}, .deleteImpactStatus = PortfolioOperationStatus::loaded}));
  // The panel is hidden rather than dropped, which is why it can still be asked for after the
  // counts arrive.
  EXPECT_TRUE(dialog.errorPanel()->isHidden());
  ASSERT_EQ(dialog.impactLines().size(), 5);
  // The lines run contexts, keywords, tag relations, drafts, total, so index 3 holds the 2 drafts.
  // No strong confirmation is asked for, hence the remove button works at once.
  EXPECT_EQ(dialog.impactLines()[3]->countLabel()->text(), QStringLiteral("2"));
  EXPECT_TRUE(dialog.removeButton()->params().enabled);
}

}  // namespace
}  // namespace qv
