// The migration dialog over a real keyword holder showing a temporary app: the preview's rows and
// which start ticked, the copy and its finished and failed states, creating a missing market,
// retrying a failed preview, a preview for another destination, and what a running step locks.
#include "views/keyword_dashboard/keyword_migration_dialog.h"

#include "views/components/qv_checkbox.h"
#include "views/components/qv_progress_bar.h"
#include "views/keyword_dashboard/keyword_update_dialog.h"

#include "keyword_dialogs_fixture.h"
#include "state/portfolio/portfolio_cubit_fixture.h"
#include "state/research/app_context_cubit.h"

#include <QLabel>
#include <QTest>

#include <memory>

namespace qv::test {
namespace {

// Its uuid is the default destination of migrationPreview(), so a preview built without a second
// argument matches this app, and "Foto Pro" is the name the title and question texts expect.
const PortfolioItemBo kMigrationDestination{.uuid = "app-9", .type = PortfolioItemType::tracked, .name = "Foto Pro",
                                            .platform = "ios", .storeAppId = QStringLiteral("999")};

// The ids are derived from the storefront, and tests look rows up by them: ("mx", 3, false) gives
// source "src-mx" and no destination id, while a compatible "us" gets "dst-us" as well.
MigrationContextPreviewBo migrationContext(QString storefront, int keywords, bool compatible) {
  return {.sourceContextUuid = "src-" + storefront,
          .storefront = storefront,
          .platform = "ios",
          .keywordCount = keywords,
          .destinationContextUuid = compatible ? std::optional<QString>("dst-" + storefront) : std::nullopt,
          .compatible = compatible};
}

// Passing another `destination` makes a preview that succeeds but belongs to a different app,
// which previewMatches() must reject.
KeywordMigrationPreviewBo migrationPreview(QList<MigrationContextPreviewBo> contexts, QString destination = "app-9") {
  return {.temporaryAppUuid = "idea-1", .destinationTrackedAppUuid = std::move(destination), .contexts = std::move(contexts)};
}

// Builds the dialog directly, without the opener and its app picker. A test queues its preview
// answers on the scripted service first, then calls open().
class KeywordMigrationDialogTest : public KeywordDialogsTest {
 protected:
  KeywordMigrationDialogTest() { showContext(QStringLiteral("c1"), temporaryApp()); }

  // Asks for the preview as the opener does and shows the dialog for kMigrationDestination.
  MigrationDialog* open() {
    // Not awaited: the dialog is built right after the request starts, and the settle() below lets
    // the answer arrive. The answer must therefore be queued before open() is called.
    detach(cubit->previewMigration(kMigrationDestination.uuid));
    // The callback reads the `presenter` member when it runs, not now, because the presenter is
    // only assigned further down. The null check covers a presenter that has already been deleted.
    dialog = new MigrationDialog({.destination = kMigrationDestination, .source = temporaryApp(), .onClose = [this] {
                                    if (presenter) presenter->closeModal();
                                  }},
                                 cubit);
    // A guarded pointer of its own, captured by value: a later open() reassigns the `dialog`
    // member, but canDismiss must keep asking about the dialog it was made for. Once that dialog
    // is gone, dismissing is allowed.
    const QPointer<MigrationDialog> shown(dialog);
    presenter = QvModalPresenter::present(&window, {.content = dialog,
                                                    .width = MigrationDialog::kModalWidth,
                                                    .canDismiss = [shown] { return !shown || !shown->loading(); }});
    settle();
    return dialog;
  }
  QString title(QWidget* row) const { return row->findChild<QLabel*>(QStringLiteral("migrationContextTitle"))->text(); }
  // Titles come in row order, so comparing the list also checks the order of the markets.
  QStringList titles() const {
    QStringList found;
    for (QWidget* row : dialog->contextRows()) found << title(row);
    return found;
  }
  // Also false when the market has no checkbox at all, as for an incompatible one. Tests that care
  // about the difference check contextCheckbox() for null themselves.
  bool ticked(const QString& storefront) const {
    QvCheckbox* box = dialog->contextCheckbox("src-" + storefront);
    return box && box->params().value == true;
  }
  // Toggles rather than sets: the callback receives the opposite of the current value, with an
  // unset value counting as unticked. Calling it on a box that starts ticked therefore unticks it.
  static void tick(QvCheckbox* box) {
    ASSERT_TRUE(box);
    // Copied before the call, so the callable stays alive even if handling the change replaces the
    // box's params.
    const auto onChanged = box->params().onChanged;
    onChanged(!box->params().value.value_or(false));
    settle();
  }
  // isVisibleTo() asks whether the button is hidden within the dialog, so the result does not
  // depend on the window itself being on screen.
  bool shownAndActive(QvButton* button) const { return button->isVisibleTo(dialog) && button->isActive(); }

  // Becomes null when the presenter is deleted, which is why the tests accept either null or
  // isClosed() as closed.
  QPointer<QvModalPresenter> presenter;
  QPointer<MigrationDialog> dialog;
};

TEST_F(KeywordMigrationDialogTest, thePreviewListsEachMarketTicksTheCompatibleOnesAndOffersToCreateTheOthers) {
  // One market of each kind: "us" exists at the destination and gets a checkbox, while "mx" does
  // not and gets a create button instead.
  research->previewAnswers.push_back(
      Success{migrationPreview({migrationContext("us", 12, true), migrationContext("mx", 3, false)})});
  open();
  EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("migrationApps"))->text(), QStringLiteral("Idea → Foto Pro"));
  EXPECT_EQ(titles(), QStringList({"US · 12 keywords", "MX · 3 keywords"}));
  EXPECT_TRUE(ticked("us"));
  EXPECT_FALSE(dialog->contextCheckbox("src-mx"));
  QWidget* mx = dialog->contextRows().at(1);
  EXPECT_EQ(mx->findChild<QLabel*>(QStringLiteral("migrationContextSubtitle"))->text(),
            QStringLiteral("Este mercado aún no existe en el destino."));
  EXPECT_TRUE(dialog->createMarketButton("src-mx")->isActive());
  EXPECT_FALSE(dialog->createMarketButton("src-us"));
  EXPECT_FALSE(dialog->retryButton()->isVisibleTo(dialog));
  EXPECT_TRUE(shownAndActive(dialog->copyButton()));
  EXPECT_EQ(dialog->closeButton()->params().label, QStringLiteral("Cancelar"));
  shoot(QStringLiteral("migration_preview"));

  // Unticking every compatible market leaves nothing to copy.
  tick(dialog->contextCheckbox("src-us"));
  EXPECT_FALSE(ticked("us"));
  // "mx" has no checkbox, so with "us" unticked the selection is empty and copying is off.
  EXPECT_FALSE(dialog->copyButton()->isActive());
  tick(dialog->contextCheckbox("src-us"));
  EXPECT_TRUE(dialog->copyButton()->isActive());
}

TEST_F(KeywordMigrationDialogTest, aCopyShowsTheResultAndLeavesOnlyCerrar) {
  // "us" and "gb" start ticked and "mx" cannot be. Unticking "gb" leaves one of three markets, so
  // the copy has to send exactly one mapping.
  research->previewAnswers.push_back(Success{migrationPreview(
      {migrationContext("us", 12, true), migrationContext("gb", 4, true), migrationContext("mx", 3, false)})});
  research->migrateAnswer = Success{KeywordMigrationResultBo{.added = 14, .duplicate = 2, .rejected = 0}};
  open();
  tick(dialog->contextCheckbox("src-gb"));
  // The tags box starts ticked, so this turns copying of tags off.
  tick(dialog->tagsCheckbox());
  EXPECT_EQ(dialog->choices().selected, QSet<QString>{"src-us"});
  EXPECT_FALSE(dialog->choices().copyTags);

  // Held before the press so that the migration stays pending and the running state can be
  // inspected. Releasing the gate and settling then lets the same copy finish.
  research->writeGate.hold(true);
  press(dialog->copyButton());
  // Running: everything is off and Escape does not close the dialog.
  EXPECT_TRUE(dialog->loading());
  EXPECT_TRUE(dialog->progressBar()->isVisibleTo(dialog));
  EXPECT_FALSE(dialog->closeButton()->isActive());
  EXPECT_FALSE(dialog->copyButton()->isActive());
  EXPECT_FALSE(dialog->contextCheckbox("src-us")->isEnabled());
  // canDismiss in open() answers false while loading() is true, so the key must leave the
  // presenter open.
  QTest::keyClick(dialog, Qt::Key_Escape);
  settle();
  EXPECT_FALSE(presenter->isClosed());
  research->writeGate.hold(false);
  settle();

  EXPECT_EQ(research->writes.last(), QStringLiteral("migrate idea-1 app-9 ana@example.com 10"));
  ASSERT_EQ(research->migrationMappings.size(), 1);
  EXPECT_EQ(research->migrationMappings[0].sourceContextUuid, QStringLiteral("src-us"));
  // The three counts come from migrateAnswer above: 14 added, 2 duplicate, 0 rejected.
  EXPECT_EQ(dialog->statusLabel()->text(),
            QStringLiteral("14 keywords migradas; 2 ya existían; 0 rechazadas. La app temporal se conserva."));
  EXPECT_TRUE(dialog->statusLabel()->isVisibleTo(dialog));
  // Hidden now, whereas during the run the button was only inactive.
  EXPECT_FALSE(dialog->copyButton()->isVisibleTo(dialog));
  EXPECT_FALSE(dialog->retryButton()->isVisibleTo(dialog));
  EXPECT_EQ(dialog->closeButton()->params().label, QStringLiteral("Cerrar"));
  // No step is running any more, yet the choices stay disabled: a finished copy cannot be changed
  // or repeated from this dialog.
  EXPECT_FALSE(dialog->contextCheckbox("src-us")->isEnabled());
  EXPECT_FALSE(dialog->notesCheckbox()->isEnabled());
  EXPECT_FALSE(dialog->createMarketButton("src-mx")->isActive());
  shoot(QStringLiteral("migration_finished"));
  press(dialog->closeButton());
  EXPECT_TRUE(presenter.isNull() || presenter->isClosed());
}

TEST_F(KeywordMigrationDialogTest, aFailedCopyKeepsTheChoicesForAnotherAttempt) {
  research->previewAnswers.push_back(Success{migrationPreview({migrationContext("us", 12, true)})});
  research->migrateAnswer = Failure{AppError(AppErrorCode::permission, "Los datos Demo son de solo lectura.", false)};
  open();
  // Unticks the notes box, which starts ticked, so that a reset to the defaults after the failure
  // would show up in copyNotes.
  tick(dialog->notesCheckbox());
  press(dialog->copyButton());
  EXPECT_EQ(dialog->statusLabel()->text(), QStringLiteral("Los datos Demo son de solo lectura."));
  EXPECT_TRUE(ticked("us"));
  EXPECT_FALSE(dialog->choices().copyNotes);
  EXPECT_TRUE(shownAndActive(dialog->copyButton()));
  EXPECT_FALSE(dialog->retryButton()->isVisibleTo(dialog));  // the preview still matches
  shoot(QStringLiteral("migration_failed_copy"));
}

TEST_F(KeywordMigrationDialogTest, creatingAMissingMarketTicksItAndKeepsWhatTheUserUnticked) {
  // Two previews are queued in the order they are used: the first for open(), the second for the
  // refresh after the market is created, in which "mx" has become compatible.
  research->previewAnswers.push_back(
      Success{migrationPreview({migrationContext("us", 12, true), migrationContext("mx", 3, false)})});
  research->previewAnswers.push_back(
      Success{migrationPreview({migrationContext("us", 12, true), migrationContext("mx", 3, true)})});
  // The created context's id, "dst-mx", is the one migrationContext() derives for a compatible
  // "mx".
  research->createAnswers.push_back(Success{marketContext("dst-mx", "mx")});
  open();
  // Unticked before the market is created: the refreshed preview lists "us" as compatible again,
  // and applying the starting ticks anew would wrongly bring it back.
  tick(dialog->contextCheckbox("src-us"));
  EXPECT_FALSE(dialog->copyButton()->isActive());

  press(dialog->createMarketButton("src-mx"));
  // The button only asks. The form is searched for under the window, and the create call is
  // expected once its confirm button is pressed.
  auto* question = window.findChild<KeywordConfirmationForm*>();
  ASSERT_TRUE(question);
  EXPECT_EQ(question->findChild<QLabel*>(QStringLiteral("keywordConfirmationTitle"))->text(),
            QStringLiteral("Añadir mercado al destino"));
  EXPECT_EQ(question->findChild<QLabel*>(QStringLiteral("keywordConfirmationMessage"))->text(),
            QStringLiteral("¿Añadir MX a Foto Pro? Aún no se copiarán keywords."));
  shoot(QStringLiteral("migration_create_market"));
  press(question->confirmButton());
  settle();

  EXPECT_TRUE(research->calls.contains(QStringLiteral("create tracked app-9 mx")));
  EXPECT_TRUE(ticked("mx"));
  EXPECT_FALSE(ticked("us"));
  EXPECT_FALSE(dialog->createMarketButton("src-mx"));
  EXPECT_TRUE(dialog->copyButton()->isActive());
}

TEST_F(KeywordMigrationDialogTest, withoutACompatibleMarketNothingCanBeCopiedAndACancelledQuestionCreatesNothing) {
  research->previewAnswers.push_back(Success{migrationPreview({migrationContext("mx", 3, false)})});
  open();
  EXPECT_EQ(dialog->choices().selected, QSet<QString>());
  EXPECT_FALSE(dialog->copyButton()->isActive());
  press(dialog->createMarketButton("src-mx"));
  auto* question = window.findChild<KeywordConfirmationForm*>();
  ASSERT_TRUE(question);
  press(question->cancelButton());
  // The calls are joined into one string because QStringList::contains() matches whole entries,
  // while this has to find "create" inside any of them.
  EXPECT_FALSE(research->calls.join('|').contains(QStringLiteral("create")));
  EXPECT_TRUE(dialog->createMarketButton("src-mx")->isActive());
}

TEST_F(KeywordMigrationDialogTest, aFailedOrForeignPreviewShowsNoRowsAndOffersReintentar) {
  const struct {
    const char* name;
    Result<KeywordMigrationPreviewBo> answer;
    // An empty status marks the foreign preview: it is no error, so the label stays hidden and
    // only the missing rows and the retry button show that something is off.
    QString status;
  } cases[] = {
      {"failed", Failure{AppError(AppErrorCode::serviceUnavailable, "El servicio no responde.", true)},
       QStringLiteral("El servicio no responde.")},
      {"foreign", Success{migrationPreview({migrationContext("us", 12, true)}, "app-other")}, QString()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Replaces the whole queue, so no answer left from the previous case can serve this one.
    research->previewAnswers = {c.answer};
    open();
    EXPECT_FALSE(dialog->previewMatches());
    EXPECT_TRUE(dialog->contextRows().isEmpty());
    EXPECT_EQ(dialog->statusLabel()->isVisibleTo(dialog), !c.status.isEmpty());
    if (!c.status.isEmpty()) {
      EXPECT_EQ(dialog->statusLabel()->text(), c.status);
    }
    EXPECT_TRUE(shownAndActive(dialog->retryButton()));
    EXPECT_FALSE(dialog->copyButton()->isActive());
    // The foreign case stops here with its dialog still open, and TearDown closes it. It is the
    // last case, so no further open() follows.
    if (c.status.isEmpty()) continue;
    shoot(QStringLiteral("migration_failed_preview"));

    // "Reintentar" asks again; the new preview ticks its compatible markets.
    research->previewAnswers = {Success{migrationPreview({migrationContext("us", 12, true)})}};
    press(dialog->retryButton());
    EXPECT_TRUE(dialog->previewMatches());
    EXPECT_TRUE(ticked("us"));
    EXPECT_FALSE(dialog->retryButton()->isVisibleTo(dialog));
    // Closes this dialog before the next case opens another one.
    press(dialog->closeButton());
  }
}

TEST_F(KeywordMigrationDialogTest, theOpenerStopsWithoutAnActiveMarketContext) {
  // Nothing above the window provides the app's market contexts.
  Task<void> opening = showKeywordMigrationDialog(&window, temporaryApp());
  // Completes without any click, which shows that the opener returned before waiting on a picker.
  test::await(std::move(opening));
  EXPECT_FALSE(window.findChild<MigrationDialog*>());
  EXPECT_FALSE(research->writes.join('|').contains(QStringLiteral("preview")));
}

// The whole opening: the active market of the app's contexts, the published-app picker over the
// portfolio, then the preview and the dialog.
class KeywordMigrationOpenerTest : public KeywordDialogsTest {
 protected:
  // Each scripted answer is set before the load that asks for it, and both holders are provided on
  // the window, where the opener looks them up. The portfolio holds only "app-9", hence the single
  // picker row.
  KeywordMigrationOpenerTest() {
    showContext(QStringLiteral("c1"), temporaryApp());
    portfolioService->refreshAnswer = Success{overviewOf({"app-9"})};
    portfolio = std::make_unique<TestablePortfolioCubit>(
        portfolioService, preferences, nullptr, QStringLiteral("ana@example.com"),
        std::make_shared<PreferencesAppSearchHistoryService>(store), env.clock, env.clock);
    test::await(portfolio->load());
    provideBorrowed<PortfolioCubit>(&window, portfolio.get());
    research->contextsAnswers.insert("idea-1", Success{QList<MarketContextBo>{marketContext("c1")}});
    contexts = new AppContextCubit(research, catalog, preferences, QStringLiteral("ana@example.com"), env.clock);
    test::await(contexts->loadFor(temporaryApp()));
    provideBorrowed<AppContextCubit>(&window, contexts.data());
    research->previewAnswers.push_back(Success{migrationPreview({migrationContext("us", 12, true)})});
  }
  // Dialogs are closed and their pending work settled while the holders they use still exist. Then
  // the contexts and portfolio close, and the base closes the keyword holder last.
  void TearDown() override {
    for (auto* presenter : window.findChildren<QvModalPresenter*>()) presenter->closeModal();
    settle();
    contexts->close();
    // Created with plain new and watched only by a QPointer, so it needs an explicit delete. The
    // portfolio is freed by its unique_ptr.
    delete contexts.data();
    portfolio->close();
    KeywordDialogsTest::TearDown();
  }

  // Starts the opening and picks the published app of the portfolio (or cancels the picker).
  void openAndPick(bool pick) {
    // Kept in a member because the task is still unfinished when this method returns, and the test
    // awaits it later.
    opening.emplace(showKeywordMigrationDialog(&window, temporaryApp()));
    settle();
    const auto rows = window.findChildren<QWidget*>(QStringLiteral("pickerTrackedRow"));
    ASSERT_EQ(rows.size(), 1);
    if (pick) QTest::mouseClick(rows.first(), Qt::LeftButton);
    else QTest::mouseClick(window.findChild<QvButton*>(QStringLiteral("pickerCancel")), Qt::LeftButton);
    settle();
  }
  bool previewed() const { return research->writes.contains(QStringLiteral("preview idea-1 app-9")); }

  std::shared_ptr<ScriptedPortfolioService> portfolioService = std::make_shared<ScriptedPortfolioService>();
  std::unique_ptr<TestablePortfolioCubit> portfolio;
  std::shared_ptr<ScriptedCatalogService> catalog = ScriptedCatalogService::create();
  QPointer<AppContextCubit> contexts;
  std::optional<Task<void>> opening;
};

TEST_F(KeywordMigrationOpenerTest, aPickedAppIsPreviewedAndTheDialogStaysUntilClosed) {
  // The active context has to be the one the keyword holder shows, "c1" from the constructor. The
  // next test covers the two differing.
  ASSERT_EQ(contexts->state().active->uuid, QStringLiteral("c1"));
  openAndPick(true);
  EXPECT_TRUE(previewed());
  MigrationDialog* dialog = window.findChild<MigrationDialog*>();
  ASSERT_TRUE(dialog);
  EXPECT_TRUE(dialog->previewMatches());
  // The opener's task lasts as long as the dialog and can be awaited only after closing it.
  EXPECT_FALSE(opening->isReady());
  // A click outside does not close it; "Cancelar" does.
  pressBackdrop(topModal());
  EXPECT_TRUE(window.findChild<MigrationDialog*>());
  press(dialog->closeButton());
  test::await(std::move(*opening));
}

TEST_F(KeywordMigrationOpenerTest, aCancelledPickerOrAnotherContextShownMeanwhileOpensNothing) {
  openAndPick(false);
  test::await(std::move(*opening));
  EXPECT_FALSE(window.findChild<MigrationDialog*>());

  // The keyword table moves to another market while the picker is open.
  opening.emplace(showKeywordMigrationDialog(&window, temporaryApp()));
  settle();
  // Only the keyword holder moves to "c2"; the app's contexts still have "c1" active, so the two
  // disagree when the row is clicked.
  showContext(QStringLiteral("c2"), temporaryApp());
  const auto rows = window.findChildren<QWidget*>(QStringLiteral("pickerTrackedRow"));
  // Exactly one row also shows that the picker cancelled earlier is gone, since its row would be
  // found as well.
  ASSERT_EQ(rows.size(), 1);
  QTest::mouseClick(rows.first(), Qt::LeftButton);
  settle();
  test::await(std::move(*opening));
  EXPECT_FALSE(window.findChild<MigrationDialog*>());
  // No preview was even requested, so the mismatch is noticed after the pick but before the
  // service is asked.
  EXPECT_FALSE(previewed());
}

}  // namespace
}  // namespace qv::test
