// The data-update dialog: the scopes offered and which starts chosen, what reaches the holder for
// each answer, and the paused-app question that only "Continuar" gets past.
#include "views/keyword_dashboard/keyword_update_dialog.h"

#include "keyword_dialogs_fixture.h"

#include <QLabel>
#include <QRadioButton>
#include <QTest>

namespace qv::test {
namespace {

// Runs the update dialog as a task: open() starts the flow and lets it reach the scope dialog, a
// test presses widgets, and finish() awaits the end before the recorded requests are read. The
// constructor queues one accepted job and one finished poll answer, so a flow that does request an
// update can run to its end. Each run has to be finished before the next open(), because they
// share the one flow member and the dialog is looked up by type alone.
class KeywordUpdateDialogTest : public KeywordDialogsTest {
 protected:
  KeywordUpdateDialogTest() {
    analytics->updateAnswers.push_back(Success{UpdateJobBo{.uuid = "job-1", .status = "queued"}});
    // The job poll answers a finished job at once.
    analytics->jobAnswers.push_back(Success{UpdateJobBo{.uuid = "job-1", .status = "completed"}});
  }

  // Opens the flow and waits for the scope dialog.
  KeywordUpdateDialog* open(bool paused, bool temporary) {
    // The selection has to be made before this call, since the starting scope follows from the
    // state passed here.
    flow.emplace(showKeywordUpdateDialog(&window, cubit->state(), paused, temporary));
    settle();
    return window.findChild<KeywordUpdateDialog*>();
  }
  KeywordConfirmationForm* question() const { return window.findChild<KeywordConfirmationForm*>(); }
  // A failed ASSERT leaves only this helper, so the calling test goes on. Moving the task out
  // leaves the optional filled with a spent task, which reset() clears.
  void finish() {
    settle();
    ASSERT_TRUE(flow);
    test::await(std::move(*flow));
    flow.reset();
  }
  // An entry lists context, scope, selected keywords and a closing 1 or 0. Without keywords their
  // place stays empty, hence the two spaces in "update c1 ratings  0".
  QStringList requests() const { return analytics->callsOf(QStringLiteral("update")); }

  std::optional<Task<void>> flow;
};

TEST_F(KeywordUpdateDialogTest, theScopesOfferedDependOnTheAppAndTheSelection) {
  showContext();
  const struct {
    bool temporary;
    QStringList selected;
    QStringList labels;
    bool keywordsEnabled;
    UpdateScopeBo chosen;
  } cases[] = {
      {false, {}, {"Contexto activo", "Keywords seleccionadas (0)", "Toda la app", "Valoraciones de la app"}, false,
       UpdateScopeBo::context},
      {false, {"k1", "k3"}, {"Contexto activo", "Keywords seleccionadas (2)", "Toda la app", "Valoraciones de la app"},
       true, UpdateScopeBo::keywords},
      {true, {"k2"}, {"Contexto activo", "Keywords seleccionadas (1)"}, true, UpdateScopeBo::keywords},
      {true, {}, {"Contexto activo", "Keywords seleccionadas (0)"}, false, UpdateScopeBo::context},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.labels.join('|').toStdString());
    // The cubit lives through all the rows. Without this, k1 and k3 of the second row would still
    // be selected in the third, and its label would count 3 instead of 1.
    cubit->clearSelection();
    for (const QString& uuid : c.selected) cubit->toggleSelection(uuid);
    KeywordUpdateDialog* dialog = open(false, c.temporary);
    ASSERT_TRUE(dialog);
    QStringList labels;
    // Labels are gathered in the order the scopes are offered, so the comparison checks the order
    // too.
    for (const UpdateScopeBo scope : offeredUpdateScopes(c.temporary)) labels << dialog->choice(scope)->text();
    EXPECT_EQ(labels, c.labels);
    EXPECT_EQ(dialog->choice(UpdateScopeBo::keywords)->isEnabled(), c.keywordsEnabled);
    EXPECT_EQ(dialog->chosen(), c.chosen);
    EXPECT_TRUE(dialog->choice(c.chosen)->isChecked());
    // A temporary app must have no widget at all for this scope, not just a disabled one; for the
    // others the widget must exist.
    EXPECT_EQ(dialog->choice(UpdateScopeBo::app) == nullptr, c.temporary);
    if (!c.temporary && c.selected.isEmpty()) shoot(QStringLiteral("update_dialog"));
    press(dialog->cancelButton());
    finish();
  }
  EXPECT_TRUE(requests().isEmpty());
}

TEST_F(KeywordUpdateDialogTest, theChosenScopeIsRequestedWithoutPausedConfirmationForAnAppThatRuns) {
  showContext();
  cubit->toggleSelection(QStringLiteral("k2"));
  KeywordUpdateDialog* dialog = open(false, false);
  dialog->choice(UpdateScopeBo::ratings)->click();
  EXPECT_EQ(dialog->chosen(), UpdateScopeBo::ratings);
  press(dialog->requestButton());
  // Checked before finish(), because once the flow has ended a missing form would no longer tell
  // whether the question had been asked.
  EXPECT_FALSE(question());
  finish();
  EXPECT_EQ(requests(), QStringList(QStringLiteral("update c1 ratings  0")));

  // The selection's scope sends the selected keywords (the reload after the finished job let go of
  // the selection).
  analytics->updateAnswers.push_back(Success{UpdateJobBo{.uuid = "job-2", .status = "queued"}});
  // Toggling a k2 that is still selected would drop it, so this is done only when nothing is
  // selected.
  if (cubit->state().selectedIds.isEmpty()) cubit->toggleSelection(QStringLiteral("k2"));
  dialog = open(false, false);
  EXPECT_EQ(dialog->chosen(), UpdateScopeBo::keywords);
  press(dialog->requestButton());
  finish();
  EXPECT_EQ(requests().last(), QStringLiteral("update c1 keywords k2 0"));
}

TEST_F(KeywordUpdateDialogTest, aPausedAppAsksOnceMoreAndOnlyContinuarRequests) {
  showContext();
  const struct {
    const char* answer;  // how the question is answered
    // The refusals come first because the requests add up over the rows: with "continue" in front,
    // the later rows would find 1 where they expect 0.
    bool requested;
  } cases[] = {{"cancel", false}, {"escape", false}, {"backdrop", false}, {"continue", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    KeywordUpdateDialog* dialog = open(true, false);
    press(dialog->requestButton());
    KeywordConfirmationForm* form = question();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("keywordConfirmationTitle"))->text(),
              QStringLiteral("La app está pausada"));
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("keywordConfirmationMessage"))->text(),
              QStringLiteral("Esta solicitud reactivará la medición seleccionada. ¿Quieres continuar?"));
    EXPECT_EQ(form->confirmButton()->params().label, QStringLiteral("Continuar"));
    const QString answer = QString::fromLatin1(c.answer);
    if (answer == QLatin1String("continue")) shoot(QStringLiteral("update_paused_question"));
    if (answer == QLatin1String("cancel")) press(form->cancelButton());
    if (answer == QLatin1String("continue")) press(form->confirmButton());
    if (answer == QLatin1String("escape")) {
      QTest::keyClick(form, Qt::Key_Escape);
      settle();
    }
    if (answer == QLatin1String("backdrop")) pressBackdrop(topModal());
    finish();
    EXPECT_EQ(requests().size(), c.requested ? 1 : 0);
  }
  // The closing 1 marks a request made after the paused question; for the app that runs it was 0.
  EXPECT_EQ(requests(), QStringList(QStringLiteral("update c1 context  1")));
}

TEST_F(KeywordUpdateDialogTest, aClickOutsideTheScopeDialogAndAViewThatWentRequestNothing) {
  showContext();
  open(false, false);
  pressBackdrop(topModal());
  finish();
  EXPECT_TRUE(requests().isEmpty());

  // The view that opened it goes while the dialog is open.
  auto* anchor = new QWidget(&window);
  anchor->show();
  // Started without open(), which always anchors the flow on the window; this run needs an anchor
  // that can be deleted by itself.
  flow.emplace(showKeywordUpdateDialog(anchor, cubit->state(), false, false));
  settle();
  KeywordUpdateDialog* dialog = window.findChild<KeywordUpdateDialog*>();
  ASSERT_TRUE(dialog);
  // The dialog is pressed after this, so it must outlive its anchor, and the flow must then end
  // without a request.
  delete anchor;
  press(dialog->requestButton());
  finish();
  EXPECT_TRUE(requests().isEmpty());
}

}  // namespace
}  // namespace qv::test
