// Keyword discovery as the workspace opens it, over real holders on scripted services: when the
// opener stops before showing anything, the source and explanation lines, the filter form and its
// range hints, paging, the page tick box, the cells, adding with the refresh of the keyword table,
// a load failure with its retry, and the reset after the dialog has gone. Screens go to hDisc in
// the shots folder.
#include "views/keyword_dashboard/keyword_discovery_dialog.h"

#include "services/experience/shared_preferences_experience_preferences_service.h"
#include "state/experience/experience_cubit.h"
#include "state/keywords/keyword_discovery_cubit.h"
#include "state/keywords/keywords_cubit.h"
#include "state/research/app_context_cubit.h"
#include "views/components/qv_button.h"
#include "views/components/qv_checkbox.h"
#include "views/components/qv_dropdown_selector.h"
#include "views/components/qv_icon_button.h"
#include "views/components/qv_modal_presenter.h"
#include "views/components/qv_progress_bar.h"
#include "views/components/qv_theme.h"
#include "views/navigation/view_scope.h"

#include "state/keywords/keyword_discovery_fakes.h"
#include "state/keywords/keywords_builders.h"
#include "state/portfolio/portfolio_cubit_fixture.h"
#include "state/research/analytics_state_fakes.h"
#include "state/research/research_state_fakes.h"
#include "support/async_wait.h"
#include "support/component_environment.h"
#include "support/recording_observability_service.h"
#include "support/screen_shots.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using DiscoveryStatus = KeywordDiscoveryStatus;

// The base fixture supplies the portfolio cubit, the preference store and the clock; this class
// adds the research, keyword and discovery holders that the opener looks up from the window.
class KeywordDiscoveryDialogTest : public PortfolioCubitTest {
 protected:
  KeywordDiscoveryDialogTest() {
    QvTheme::materialTheme().applyTo(*qApp);
    window.resize(1180, 860);
    // App "b" has two markets, the Spanish one first. The source lines expect ES because of that
    // order, and ctx-2 is there for tests that change market midway.
    research->contextsAnswers.insert(
        "b", Success{QList<MarketContextBo>{contextBo("ctx-1", true, 0, std::nullopt, "es"),
                                            contextBo("ctx-2", true, 1, std::nullopt, "us")}});
    // The keyword table stays empty throughout; the tests look at how many times it was asked for,
    // not at its rows.
    research->keywordsAnswer = [](const KeywordPageQuery& query) -> Result<PageBo<TrackedKeywordBo>> {
      return Success{keywordPage({}, 0, query.page, query.pageSize)};
    };
    research->tagsAnswer = Success{QList<UserTagBo>()};
    analytics->dashboardAnswer = [](const QString&) -> Result<KeywordDashboardBo> { return Success{dashboardOf(0)}; };
    insights->answer = [](const SuggestionCall& call) -> Result<SuggestionPageBo> {
      // The default page holds four suggestions, each after the first set up for one case: the
      // second has no popularity or difficulty, the third comes from the title, and the fourth,
      // index 3, is already tracked.
      SuggestionPageBo page = suggestionPage(call.page, 4, 4, {3});
      page.page.items[1].popularity.reset();
      page.page.items[1].difficulty.reset();
      page.page.items[2].sources = {QStringLiteral("title")};
      return Success{page};
    };
  }
  // Dialogs are closed first and their leftovers settled while the cubits still work. Closing the
  // cubits before that would leave an open dialog over closed holders.
  ~KeywordDiscoveryDialogTest() override {
    for (auto* presenter : window.findChildren<QvModalPresenter*>()) presenter->closeModal();
    settle();
    discovery->close();
    keywords->close();
    contexts->close();
  }

  // The workspace with "b" selected and its first market active; `mode` stored for the guard.
  void open(ExperienceMode mode = ExperienceMode::normal, bool selected = true) {
    PortfolioOverviewBo overview = overviewOf({"a", "b"});
    overview.items[0].storeAppId = QStringLiteral("111");
    overview.items[1].storeAppId = QStringLiteral("222");
    loaded(overview);
    cubit->selectItem("b");
    const bool stored = await(store->setString(QStringLiteral("workspace.ana@example.com.experience-mode"),
                                               mode == ExperienceMode::normal ? QStringLiteral("normal")
                                                                              : QStringLiteral("demo")));
    ASSERT_TRUE(stored);
    experience = provideNow<ExperienceCubit>(
        &window, new ExperienceCubit(std::make_shared<SharedPreferencesExperiencePreferencesService>(store),
                                     RecordingObservabilityService::create(), kOwner));
    experience->initializeFromCache();
    // Without a selection the workspace has no portfolio entry to name.
    provideBorrowed<PortfolioCubit>(&window, selected ? cubit.get() : nullptr);
    provideBorrowed<AppContextCubit>(&window, contexts.get());
    provideBorrowed<KeywordsCubit>(&window, keywords.get());
    provideBorrowed<KeywordDiscoveryCubit>(&window, discovery.get());
    await(contexts->loadFor(portfolioItem("b")));
    ASSERT_TRUE(contexts->state().active);
    // The active market is dereferenced, which the assertion above makes valid. Loading the table
    // now also means that a later refresh shows up as an additional query.
    await(keywords->loadFor(*contexts->state().active, std::nullopt, portfolioItem("b"), std::nullopt));
    window.show();
    settle();
  }

  void settle() {
    test::settleEvents(6);
  }
  void shoot(const QString& name) {
    settle();
    window.grab().save(test::shotPath(QStringLiteral("hDisc"), QStringLiteral("%1.png").arg(name)));
  }
  // Starts the opener without waiting for it, since it can stop at the app picker until a row or
  // Cancel is pressed. Settling brings the test to that point or to the dialog.
  void show(std::optional<QString> name, std::optional<QString> source, std::optional<QString> tracked = std::nullopt) {
    detach(showKeywordDiscoveryDialog(&window, std::move(name), std::move(source), std::move(tracked)));
    settle();
  }
  static void press(QWidget* pressed) { QTest::mouseClick(pressed, Qt::LeftButton); }

  // Looked up afresh on each call and null when none is showing. The visibility check passes over
  // a closed dialog that might still be among the window's children.
  KeywordDiscoveryDialog* dialog() const {
    for (auto* found : window.findChildren<KeywordDiscoveryDialog*>())
      if (found->isVisible()) return found;
    return nullptr;
  }
  QvModalPresenter* shownPresenter() const {
    for (auto* presenter : window.findChildren<QvModalPresenter*>())
      if (!presenter->isClosed()) return presenter;
    return nullptr;
  }

  ComponentEnvironment env;
  std::shared_ptr<ScriptedResearchService> research = ScriptedResearchService::create();
  std::shared_ptr<ScriptedAnalyticsService> analytics = std::make_shared<ScriptedAnalyticsService>(clock);
  std::shared_ptr<ScriptedSuggestionService> insights = ScriptedSuggestionService::create();
  std::unique_ptr<AppContextCubit> contexts = std::make_unique<AppContextCubit>(
      research, ScriptedCatalogService::create(), std::make_shared<SharedPreferencesDesktopPreferencesService>(store),
      kOwner, clock);
  std::unique_ptr<KeywordsCubit> keywords = std::make_unique<KeywordsCubit>(
      research, analytics, std::make_shared<SharedPreferencesDesktopPreferencesService>(store), kOwner, clock, clock);
  std::unique_ptr<KeywordDiscoveryCubit> discovery =
      std::make_unique<KeywordDiscoveryCubit>(insights, research, kOwner);
  ExperienceCubit* experience = nullptr;
  // Declared last, so it is destroyed first, while the cubits it merely borrows still exist.
  QWidget window;
};

TEST_F(KeywordDiscoveryDialogTest, fromTheToolbarThePickedAppBecomesTheSourceAndACancelOpensNothing) {
  open();
  // With neither a name nor a source the opener has to ask, so the app picker comes up before the
  // dialog.
  show(std::nullopt, std::nullopt);
  auto* row = window.findChild<QWidget*>(QStringLiteral("pickerTrackedRow"));
  ASSERT_TRUE(row);
  press(window.findChild<QvButton*>(QStringLiteral("pickerCancel")));
  settle();
  EXPECT_FALSE(dialog());
  EXPECT_TRUE(insights->calls.isEmpty());
  // The cancel must leave no trace: no request sent and a discovery state equal to a fresh one.
  EXPECT_EQ(discovery->state(), KeywordDiscoveryState{});

  show(std::nullopt, std::nullopt);
  const auto rows = window.findChildren<QWidget*>(QStringLiteral("pickerTrackedRow"));
  // One row for each of the two portfolio apps. The exact count also shows that the cancelled
  // picker's rows are gone.
  ASSERT_EQ(rows.size(), 2);
  press(rows[0]);  // "App a"
  settle();

  ASSERT_TRUE(dialog());
  // The line reads from the picked app to the workspace's selected app, then the market. The
  // request checked below carries the same pair: source "a" and context ctx-1.
  EXPECT_EQ(dialog()->sourceLabel()->text(), "Fuente: App a → App b · ES");
  ASSERT_EQ(insights->calls.size(), 1);
  EXPECT_EQ(insights->calls[0].kind, "suggestions");
  EXPECT_EQ(insights->calls[0].contextUuid, "ctx-1");
  EXPECT_EQ(insights->calls[0].sourceUuid, "a");
  shoot("discovery_dialog");
}

TEST_F(KeywordDiscoveryDialogTest, aSourceWithoutNameIsAPublishedAppAndTheExplanationFollowsTheKind) {
  // Nothing is selected in the portfolio here, so the target half of the source line falls back to
  // the word for research, just as the unnamed source falls back to a published app.
  open(ExperienceMode::normal, false);
  show(std::nullopt, QStringLiteral("app-9"));
  ASSERT_TRUE(dialog());
  EXPECT_EQ(dialog()->sourceLabel()->text(), "Fuente: App publicada → Investigación · ES");
  EXPECT_EQ(dialog()->findChild<QLabel*>(QStringLiteral("keyword-discovery-explanation"))->text(),
            "Keywords observadas en la SERP de la app fuente. Se usa un catálogo acotado, no todas las keywords de "
            "App Store.");
  press(dialog()->closeButton());
  settle();
  EXPECT_FALSE(dialog());
  EXPECT_EQ(discovery->state(), KeywordDiscoveryState{}) << "reset once the dialog went";

  // The third argument names a tracked app. It switches the request from suggestions to extract,
  // and with it the explanation and the default ordering.
  show(QStringLiteral("Rival"), QStringLiteral("app-9"), QStringLiteral("tk-1"));
  ASSERT_TRUE(dialog());
  EXPECT_EQ(dialog()->findChild<QLabel*>(QStringLiteral("keyword-discovery-explanation"))->text(),
            "Coincidencias en título/descripción. No implican que la app esté posicionada para esos términos.");
  EXPECT_EQ(insights->calls.last().kind, "extract");
  EXPECT_EQ(dialog()->chosenOrdering(), "-frequency");
  EXPECT_TRUE(dialog()->popularityField()->text().isEmpty());
}

TEST_F(KeywordDiscoveryDialogTest, nothingOpensInDemoModeOrWhenTheMarketChangedMeanwhile) {
  open(ExperienceMode::demo);
  show(QStringLiteral("Rival"), QStringLiteral("app-9"));
  EXPECT_FALSE(dialog());
  // The demo attempt opens nothing but leaves the mode at normal. The second half of the test
  // relies on that to reach the picker at all.
  EXPECT_EQ(experience->state().mode, ExperienceMode::normal);
  EXPECT_TRUE(insights->calls.isEmpty());

  show(std::nullopt, std::nullopt);
  const auto rows = window.findChildren<QWidget*>(QStringLiteral("pickerTrackedRow"));
  ASSERT_FALSE(rows.isEmpty());
  // The market changes while the picker is open. The row pressed next was offered for ctx-1, so
  // the opener gives up without a dialog or a request.
  await(contexts->selectContext("ctx-2"));
  press(rows[0]);
  settle();
  EXPECT_FALSE(dialog());
  EXPECT_TRUE(insights->calls.isEmpty());
}

TEST_F(KeywordDiscoveryDialogTest, theFormRefusesOutOfRangeTextAndSendsTheRest) {
  open();
  show(QStringLiteral("Rival"), QStringLiteral("app-9"));
  ASSERT_TRUE(dialog());
  // Opening the dialog has already asked for a page, so the list is emptied to count just what the
  // Apply button sends.
  insights->calls.clear();

  // The same text goes into both fields to show that their rules differ: 7.5 is refused as a
  // popularity and accepted as a difficulty. One bad field is enough to hold back the whole
  // request.
  dialog()->popularityField()->setText("7.5");
  dialog()->difficultyField()->setText("7.5");
  press(dialog()->applyButton());
  settle();
  EXPECT_TRUE(dialog()->popularityHint()->isVisible());
  EXPECT_EQ(dialog()->popularityHint()->text(), "0–100");
  EXPECT_FALSE(dialog()->difficultyHint()->isVisible());
  EXPECT_TRUE(insights->calls.isEmpty());
  shoot("discovery_form_invalid");

  dialog()->popularityField()->setText("100");
  // The choice is made through the selector's callback, which spares the test from opening its
  // menu. The callback is copied so it outlives a change of params.
  const auto choose = dialog()->orderingSelector()->params().onChanged;
  choose(QStringLiteral("keyword"));
  press(dialog()->applyButton());
  settle();
  ASSERT_EQ(insights->calls.size(), 1);
  // The refused popularity has been corrected, so both filters go out together in one request:
  // 100, and the 7.5 left in the other field.
  EXPECT_EQ(insights->calls[0].minPopularity, 100);
  EXPECT_EQ(insights->calls[0].maxDifficulty, 7.5);
  EXPECT_EQ(insights->calls[0].ordering, "keyword");
  EXPECT_EQ(dialog()->orderingSelector()->shownText(), "Keyword A–Z");

  struct Case {
    QString text;
    bool popularity;
    bool difficulty;
  };
  for (const Case& c : QList<Case>{{"", true, true},
                                  {" 0 ", true, true},
                                  {"100", true, true},
                                  {"7.5", false, true},
                                  {"101", false, false},
                                  {"-0.5", false, false},
                                  {"nan", false, false},
                                  {"abc", false, false}}) {
    EXPECT_EQ(KeywordDiscoveryDialog::validPopularity(c.text), c.popularity) << c.text.toStdString();
    EXPECT_EQ(KeywordDiscoveryDialog::validDifficulty(c.text), c.difficulty) << c.text.toStdString();
  }
}

TEST_F(KeywordDiscoveryDialogTest, pagingFollowsTheCountAndThePageSize) {
  struct Case {
    int count;
    int page;
    bool previous;
    bool next;
  };
  open();
  // The cases fit 50 results to a page: 12 need one page, so neither button works, and 120 need
  // three. Page 1 of 120 can only go forward, page 2 both ways, and page 3, with the last 20, only
  // back.
  for (const Case& c : QList<Case>{{12, 1, false, false}, {120, 1, false, true}, {120, 2, true, true},
                                  {120, 3, true, false}}) {
    // The case is captured by value, as the answer stays with the service after this round ends.
    // Four rows are enough, since the buttons follow the count.
    insights->answer = [c](const SuggestionCall& call) -> Result<SuggestionPageBo> {
      return Success{suggestionPage(call.page, 4, c.count)};
    };
    show(QStringLiteral("Rival"), QStringLiteral("app-9"));
    ASSERT_TRUE(dialog());
    // Opening loads page 1 by itself, so just the later pages have to be asked for.
    if (c.page > 1) {
      await(discovery->loadPage(c.page));
      settle();
    }
    EXPECT_EQ(dialog()->pageLabel()->text(), QStringLiteral("%1 resultados · Página %2. Selección por página.")
                                                 .arg(c.count)
                                                 .arg(c.page));
    EXPECT_EQ(dialog()->previousButton()->isActive(), c.previous) << c.count << "/" << c.page;
    EXPECT_EQ(dialog()->nextButton()->isActive(), c.next) << c.count << "/" << c.page;
    // Closing before the next round makes each case start from a newly opened dialog on page 1.
    press(dialog()->closeButton());
    settle();
  }
}

TEST_F(KeywordDiscoveryDialogTest, cellsAndTheTickBoxesFollowThePage) {
  open();
  show(QStringLiteral("Rival"), QStringLiteral("app-9"));
  ASSERT_TRUE(dialog());
  const auto rows = dialog()->findChildren<QWidget*>(QStringLiteral("keyword-discovery-row"));
  ASSERT_EQ(rows.size(), 4);
  // Unlike a check of what is on screen, this collects hidden labels too, so a row's cells must be
  // the only labels it holds.
  const auto texts = [](QWidget* row) {
    QStringList all;
    for (QLabel* label : row->findChildren<QLabel*>()) all << label->text();
    return all;
  };
  EXPECT_EQ(texts(rows[0]), (QStringList{"word s1-0", "40", "12.3", "3 · SERP"}));
  // This is the row whose popularity and difficulty were cleared in the constructor; a missing
  // figure reads N/D, not 0.
  EXPECT_EQ(texts(rows[1]), (QStringList{"word s1-1", "N/D", "N/D", "3 · SERP"}));
  EXPECT_EQ(texts(rows[2]).last(), "3 · Metadata");
  const QList<QvCheckbox*> ticks = dialog()->rowCheckboxes();
  ASSERT_EQ(ticks.size(), 4);
  EXPECT_FALSE(ticks[3]->params().enabled) << "already tracked";
  EXPECT_EQ(dialog()->addButton()->params().label, "Añadir seleccionadas (0)");
  EXPECT_FALSE(dialog()->addButton()->isActive());

  press(dialog()->headerCheckbox());
  settle();
  // The header tick takes the three free suggestions and leaves out s1-3, which is already
  // tracked. The button's count follows the selection, not the number of rows.
  EXPECT_EQ(discovery->state().selected, (QList<QString>{"s1-0", "s1-1", "s1-2"}));
  EXPECT_EQ(dialog()->addButton()->params().label, "Añadir seleccionadas (3)");
  EXPECT_TRUE(dialog()->addButton()->isActive());
  // The boxes are fetched again instead of reusing `ticks`, because the selection may have rebuilt
  // the rows.
  press(dialog()->rowCheckboxes()[1]);
  settle();
  EXPECT_EQ(discovery->state().selected, (QList<QString>{"s1-0", "s1-2"}));
  // With two of the three free rows ticked the header is neither on nor off, and the empty value
  // stands for that mixed state.
  EXPECT_EQ(dialog()->headerCheckbox()->params().value, std::nullopt);
  shoot("discovery_selected");
}

TEST_F(KeywordDiscoveryDialogTest, onAPageOfTrackedSuggestionsTheHeaderTickSelectsNothing) {
  // All three indexes are marked as tracked, so the header tick has nothing it may select and the
  // add button must stay inactive.
  insights->answer = [](const SuggestionCall& call) -> Result<SuggestionPageBo> {
    return Success{suggestionPage(call.page, 3, 3, {0, 1, 2})};
  };
  open();
  show(QStringLiteral("Rival"), QStringLiteral("app-9"));
  press(dialog()->headerCheckbox());
  settle();
  EXPECT_TRUE(discovery->state().selected.isEmpty());
  EXPECT_EQ(dialog()->addButton()->params().label, "Añadir seleccionadas (0)");
  EXPECT_FALSE(dialog()->addButton()->isActive());
}

TEST_F(KeywordDiscoveryDialogTest, anAddReportsItsCountsAndRefreshesTheTableOnlyForTheSameMarket) {
  open();
  // Both rounds run the same add. They differ in whether the active market changes while the write
  // is still on its way.
  for (const bool sameMarket : {true, false}) {
    show(QStringLiteral("Rival"), QStringLiteral("app-9"));
    ASSERT_TRUE(dialog());
    // The row is ticked through the cubit, since this test is about the adding and not about the
    // boxes.
    discovery->select("s1-0", true);
    settle();
    research->addAnswer = Success{BatchKeywordResultBo{.added = 1, .duplicate = 0, .rejected = 0}};
    // Holding the write keeps the dialog in its saving state long enough to check that it cannot
    // be closed and shows its progress.
    research->writeGate.hold(true);

    press(dialog()->addButton());
    settle();
    EXPECT_FALSE(dialog()->closeButton()->isActive());
    EXPECT_TRUE(dialog()->addButton()->params().loading);
    EXPECT_TRUE(dialog()->progressBar()->isVisible());
    QTest::keyClick(dialog(), Qt::Key_Escape);
    settle();
    ASSERT_TRUE(dialog()) << "Escape does not close it while adding";
    shoot("discovery_saving");

    if (!sameMarket) await(contexts->selectContext("ctx-2"));
    // Counted after the market change and just before the write is let go, so reads caused by
    // changing market are not mistaken for the refresh after the add.
    const qsizetype reads = research->keywordQueries.size();
    research->writeGate.hold(false);
    settle();

    // The keywords go to ctx-1 in both rounds: the add belongs to the market the dialog was opened
    // for, even when another one is active by the time it ends.
    EXPECT_EQ(research->writes.last(), "add ctx-1 word s1-0 ana@example.com");
    EXPECT_EQ(dialog()->noticeLabel()->text(), "1 añadidas; 0 existentes; 0 rechazadas.");
    EXPECT_TRUE(dialog()->noticeLabel()->isVisible());
    // In the second round the table no longer shows the market that received the keywords, so no
    // query may follow. The result notice above appears either way.
    EXPECT_EQ(research->keywordQueries.size() > reads, sameMarket);
    EXPECT_TRUE(dialog()->closeButton()->isActive());
    press(dialog()->closeButton());
    settle();
    EXPECT_EQ(discovery->state(), KeywordDiscoveryState{});
  }
}

TEST_F(KeywordDiscoveryDialogTest, aFailedLoadShowsTheErrorWithARetryOfThatPage) {
  open();
  const AppError failure(AppErrorCode::offline, QStringLiteral("Sin conexión."), true);
  insights->answer = [failure](const SuggestionCall&) -> Result<SuggestionPageBo> { return Failure{failure}; };
  show(QStringLiteral("Rival"), QStringLiteral("app-9"));
  ASSERT_TRUE(dialog());
  EXPECT_EQ(discovery->state().status, DiscoveryStatus::error);
  EXPECT_EQ(dialog()->errorLabel()->text(), "Sin conexión.");
  EXPECT_TRUE(dialog()->retryButton()->isVisible());
  // A failed first load leaves no rows, so the results area shows its usual empty text together
  // with the error.
  EXPECT_EQ(dialog()->resultsMessage()->text(), "No hay sugerencias con estos filtros y datos disponibles.");
  shoot("discovery_error");

  // The script is changed before the button is pressed, so the retry meets a service that answers.
  insights->answer = [](const SuggestionCall& call) -> Result<SuggestionPageBo> {
    return Success{suggestionPage(call.page, 2, 2)};
  };
  press(dialog()->retryButton());
  settle();
  // The retry asks for the page that failed, here the first.
  EXPECT_EQ(insights->calls.last().page, 1);
  EXPECT_EQ(discovery->state().status, DiscoveryStatus::loaded);
  EXPECT_FALSE(dialog()->retryButton()->isVisible());
  EXPECT_FALSE(dialog()->errorLabel()->isVisible());
}

}  // namespace
}  // namespace qv::test
