// The discovered-keywords button and sheet over real holders on scripted services: one sheet per
// press, the demo-mode rule, the count line and paging, the cells, everything switched off while a
// keyword is being tracked, a failed load after paging, and when the keyword table is refreshed
// after the sheet has gone. Screens of the states go to hDisc in the shots folder.
#include "views/keywords/discovered_keywords_sheet.h"

#include "services/experience/shared_preferences_experience_preferences_service.h"
#include "services/settings/shared_preferences_desktop_preferences_service.h"
#include "state/experience/experience_cubit.h"
#include "state/keywords/discovered_keywords_cubit.h"
#include "state/keywords/keywords_cubit.h"
#include "views/components/difficulty_progress.h"
#include "views/components/qv_bottom_sheet.h"
#include "views/components/qv_button.h"
#include "views/components/qv_icon_button.h"
#include "views/components/qv_modal_presenter.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_theme.h"
#include "views/navigation/view_scope.h"

#include "bootstrap/session_fixture.h"
#include "state/keywords/keyword_discovery_fakes.h"
#include "state/keywords/keywords_builders.h"
#include "state/research/analytics_state_fakes.h"
#include "state/research/research_state_fakes.h"
#include "support/async_wait.h"
#include "support/component_environment.h"
#include "support/fake_preference_store.h"
#include "support/recording_observability_service.h"
#include "support/screen_shots.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

// Tests a button that opens a sheet of keywords, over real cubits fed by scripted services. open()
// signs the owner in, stores the experience mode, provides the cubits on the window and adds the
// button; a press in normal mode then has the provided source make a new cubit for the sheet.
// Tests set the scripted answers before the step that reads them, act through clicks and keys,
// settle the events and then read widgets or recorded calls. The cubits made are watched through
// weak pointers, which shows whether closing the sheet also ends its cubit.
const QString kSheetOwner = QStringLiteral("ana@example.com");

class DiscoveredKeywordsSheetTest : public ::testing::Test {
 protected:
  // The default answers give an empty keyword table, no tags, one keyword added per write, and
  // discovered pages of 30 rows out of 95, which makes four pages.
  DiscoveredKeywordsSheetTest() {
    QvTheme::materialTheme().applyTo(*qApp);
    window.resize(1280, 860);
    research->keywordsAnswer = [](const KeywordPageQuery& query) -> Result<PageBo<TrackedKeywordBo>> {
      return Success{keywordPage({}, 0, query.page, query.pageSize)};
    };
    research->tagsAnswer = Success{QList<UserTagBo>()};
    research->addAnswer = Success{BatchKeywordResultBo{.added = 1}};
    analytics->dashboardAnswer = [](const QString&) -> Result<KeywordDashboardBo> { return Success{dashboardOf(0)}; };
    discovered->answer = [](int page) -> Result<DiscoveredKeywordPageBo> { return Success{discoveredPage(page, 30, 95)}; };
  }
  // Modals are closed and settled first so that their flows can end while the button and the
  // cubits still exist. The button is a child of the window; deleting it here also takes it off
  // the window's list of children, so it is not deleted a second time.
  ~DiscoveredKeywordsSheetTest() override {
    for (auto* presenter : window.findChildren<QvModalPresenter*>()) presenter->closeModal();
    settle();
    delete button;
    settle();
    keywords->close();
  }

  // Signs the owner in, stores the mode, shows the keyword table of "ctx-1" and the button for
  // `context`.
  void open(ExperienceMode mode = ExperienceMode::normal, const QString& context = QStringLiteral("ctx-1")) {
    // The key has to name the same owner as kSheetOwner, because the experience cubit is made for
    // that owner and takes its mode from this store. The write therefore comes before
    // initializeFromCache().
    const bool stored = await(store->setString(QStringLiteral("workspace.ana@example.com.experience-mode"),
                                               mode == ExperienceMode::normal ? QStringLiteral("normal")
                                                                              : QStringLiteral("demo")));
    // A failure here leaves only open(); the test itself would go on with button still null.
    ASSERT_TRUE(stored);
    session.auth->restoreAnswer = Success{std::optional<AuthSessionBo>(sessionFor(kSheetOwner))};
    await(global->initializeSession());
    experience = provideNow<ExperienceCubit>(
        &window, new ExperienceCubit(std::make_shared<SharedPreferencesExperiencePreferencesService>(store),
                                     RecordingObservabilityService::create(), kSheetOwner));
    experience->initializeFromCache();
    // Both are lent to the window: the fixture's own smart pointers keep owning them.
    provideBorrowed<GlobalCubit>(&window, global.get());
    provideBorrowed<KeywordsCubit>(&window, keywords.get());
    // The table shows ctx-1 whatever context the button gets, which lets the last test press a
    // button that belongs to another context.
    await(keywords->loadFor(marketContext("ctx-1"), std::nullopt, publishedApp(), std::nullopt));
    // Each call records what it was asked for and keeps only a weak pointer, so this list does not
    // prolong the life of the cubit handed to the sheet.
    provideNow<DiscoveredKeywordsSource>(&window, new DiscoveredKeywordsSource([this](QString ctx, QString owner) {
      requests << ctx + QLatin1Char(' ') + owner;
      auto made = std::make_shared<DiscoveredKeywordsCubit>(discovered, research, ctx, owner, clock, clock);
      made_ << QPointer<DiscoveredKeywordsCubit>(made.get());
      return made;
    }));
    window.show();
    showButton(context);
  }
  // Replaces the button, so that a test can change the context between rounds. On the first call
  // the deleted pointer is null, which does nothing.
  void showButton(const QString& context) {
    delete button;
    button = new DiscoveredKeywordsButton(context, &window);
    button->move(20, 20);
    button->show();
    settle();
  }

  void settle() {
    test::settleEvents(6);
  }
  void shoot(const QString& name) {
    settle();
    window.grab().save(test::shotPath(QStringLiteral("hDisc"), QStringLiteral("%1.png").arg(name)));
  }
  void pressButton() {
    QTest::mouseClick(button->button(), Qt::LeftButton);
    settle();
  }
  // Sends the click without settling, so the caller has to settle before it reads the result.
  static void press(QvButton* pressed) { QTest::mouseClick(pressed, Qt::LeftButton); }

  // Only a visible sheet counts, so one that is closed but not yet deleted is not taken for an
  // open one. Null when none is shown.
  DiscoveredKeywordsSheet* sheet() const {
    for (auto* found : window.findChildren<DiscoveredKeywordsSheet*>())
      if (found->isVisible()) return found;
    return nullptr;
  }
  // The newest cubit, or null when none was made or when that one has been destroyed.
  DiscoveredKeywordsCubit* holder() const { return made_.isEmpty() ? nullptr : made_.last().data(); }
  // Needs an open sheet, as the result of sheet() is used unchecked.
  QStringList rowLabels() const {
    QStringList labels;
    for (QvButton* row : sheet()->rowButtons()) labels << row->params().label;
    return labels;
  }

  // The order of these members matters: they are built from top to bottom and destroyed in
  // reverse. The clock is there before the services and cubits that take it, and the window with
  // its widgets goes before the cubits lent to it.
  ComponentEnvironment env;
  VirtualClock clock;
  SessionFixture session;
  std::shared_ptr<GlobalCubit> global = session.makeCubit();
  std::shared_ptr<FakePreferenceStore> store = FakePreferenceStore::create();
  std::shared_ptr<ScriptedResearchService> research = ScriptedResearchService::create();
  std::shared_ptr<ScriptedAnalyticsService> analytics = std::make_shared<ScriptedAnalyticsService>(clock);
  std::shared_ptr<ScriptedDiscoveredKeywordService> discovered = ScriptedDiscoveredKeywordService::create();
  std::unique_ptr<KeywordsCubit> keywords = std::make_unique<KeywordsCubit>(
      research, analytics, std::make_shared<SharedPreferencesDesktopPreferencesService>(store), kSheetOwner, clock,
      clock);
  ExperienceCubit* experience = nullptr;
  QWidget window;
  DiscoveredKeywordsButton* button = nullptr;
  QStringList requests;  // "<context> <owner>" per holder made
  QList<QPointer<DiscoveredKeywordsCubit>> made_;
};

TEST_F(DiscoveredKeywordsSheetTest, aPressOpensOneSheetOverANewHolderForTheContextAndOwner) {
  open();
  EXPECT_EQ(button->button()->params().tooltip, "Ver keywords descubiertas");
  EXPECT_EQ(button->button()->params().icon, QvIcon::listBulleted);

  // Both openings are started before any events are settled, so the second meets one that is still
  // under way. A single entry in requests and a single page load show that it made no cubit of its
  // own.
  detach(button->openSheet());
  detach(button->openSheet());
  settle();

  EXPECT_EQ(requests, (QStringList{"ctx-1 ana@example.com"}));
  ASSERT_TRUE(sheet());
  EXPECT_FALSE(button->button()->isEnabled());
  auto* bottom = window.findChild<QvBottomSheet*>(QStringLiteral("discoveredKeywordsSheet"));
  ASSERT_TRUE(bottom);
  EXPECT_EQ(bottom->params().title, "Palabras clave descubiertas");
  EXPECT_EQ(bottom->params().width, 1120);
  EXPECT_EQ(discovered->calls.size(), 1);
  // The line counts the whole result, 95, while the page holds 30 rows.
  EXPECT_EQ(sheet()->countLabel()->text(), "95 keywords · Datos al 2023-11-14 UTC");
  EXPECT_EQ(sheet()->rowButtons().size(), 30);
  shoot("discovered_sheet");

  press(sheet()->closeButton());
  settle();
  EXPECT_FALSE(sheet());
  EXPECT_TRUE(button->button()->isEnabled());
  // Closing may already have destroyed the cubit, which leaves the pointer null. If something
  // still holds it, it must at least be closed.
  EXPECT_TRUE(!holder() || holder()->isClosed());
}

TEST_F(DiscoveredKeywordsSheetTest, inTheDemoWorkspaceAPressSwitchesToNormalAndOpensNothing) {
  open(ExperienceMode::demo);
  // Makes sure the stored mode was picked up; otherwise finding normal mode after the press would
  // prove nothing.
  ASSERT_EQ(experience->state().mode, ExperienceMode::demo);

  pressButton();

  EXPECT_EQ(experience->state().mode, ExperienceMode::normal);
  // An empty list shows that no cubit was made, which is more than the sheet being out of sight.
  EXPECT_TRUE(requests.isEmpty());
  EXPECT_FALSE(sheet());
  EXPECT_TRUE(button->button()->isEnabled());
}

// The number of pages is the total divided by 30 and rounded up, but at least 1: 0 gives 1, 31
// gives 2 and 95 gives 4. "Previous" is off on the first page and "next" on the last.
TEST_F(DiscoveredKeywordsSheetTest, pagesCountThirtyAKeywordAndThePagerFollowsThem) {
  struct Case {
    int count;
    int page;
    QString label;
    bool previous;
    bool next;
  };
  open();
  for (const Case& c : QList<Case>{{0, 1, "Página 1 de 1", false, false},
                                  {31, 1, "Página 1 de 2", false, true},
                                  {31, 2, "Página 2 de 2", true, false},
                                  {95, 2, "Página 2 de 4", true, true}}) {
    // At most three rows come back whatever the total, so the page count has to come from the
    // total: 31 keywords make two pages although three rows arrive. The case is copied into the
    // lambda because the answer stays installed after this round.
    discovered->answer = [c](int page) -> Result<DiscoveredKeywordPageBo> {
      return Success{discoveredPage(page, c.count == 0 ? 0 : 3, c.count)};
    };
    pressButton();
    ASSERT_TRUE(sheet());
    if (c.page != 1) {
      // The page is loaded through the cubit and not with the pager, which shows that the label
      // and the buttons follow the state.
      await(holder()->load(c.page));
      settle();
    }
    EXPECT_EQ(sheet()->pageLabel()->text(), c.label) << c.count;
    EXPECT_TRUE(sheet()->pageLabel()->isVisible());
    EXPECT_EQ(sheet()->previousButton()->isActive(), c.previous) << c.count << " " << c.page;
    EXPECT_EQ(sheet()->nextButton()->isActive(), c.next) << c.count << " " << c.page;
    if (c.count == 0) {
      auto* empty = sheet()->findChild<QLabel*>(QStringLiteral("discovered-keywords-empty"));
      EXPECT_TRUE(empty && empty->isVisible());
      EXPECT_EQ(empty->text(), "No hay keywords descubiertas para este mercado.");
    }
    // Closed in each round, so that the next press opens a new sheet that reads the next answer.
    press(sheet()->closeButton());
    settle();
  }
  // Exact multiples must not add an empty page: 30 divided by 30 plus one would give 2 here, and 3
  // for a total of 60.
  EXPECT_EQ(DiscoveredKeywordsSheet::pageCount(30), 1);
  EXPECT_EQ(DiscoveredKeywordsSheet::pageCount(60), 2);
}

TEST_F(DiscoveredKeywordsSheetTest, cellsShowRankPopularityAndDifficultyOrThatTheyAreNotCalculated) {
  discovered->answer = [](int page) -> Result<DiscoveredKeywordPageBo> {
    DiscoveredKeywordPageBo shown = discoveredPage(page, 2, 2);
    // Without these two values the row must show the "not calculated" text twice and no difficulty
    // bar.
    shown.items[1].popularity.reset();
    shown.items[1].difficulty.reset();
    shown.items[1].alreadyTracked = true;
    // The tags have to appear as typed, and the length is more than the column can show, so the
    // tooltip carries the whole keyword.
    shown.items[0].keyword = QStringLiteral("<b>editor</b> de fotos con filtros y efectos para retratos nocturnos");
    return Success{shown};
  };
  open();
  pressButton();
  ASSERT_TRUE(sheet());

  const auto rows = sheet()->findChildren<QWidget*>(QStringLiteral("discovered-keywords-row"));
  ASSERT_EQ(rows.size(), 2);
  QStringList first;
  for (QLabel* label : rows[0]->findChildren<QLabel*>()) first << label->text();
  // contains() compares whole entries, so this needs a label that reads exactly "1", not one that
  // merely has the digit in it.
  EXPECT_TRUE(first.contains("1")) << first.join('|').toStdString();
  EXPECT_TRUE(first.contains("35"));
  EXPECT_EQ(rows[0]->findChildren<DifficultyProgress*>().size(), 1);
  auto* keyword = rows[0]->findChild<QLabel*>(QStringLiteral("discovered-keywords-keyword"));
  // QLabel guesses the format by default and would render the tags as bold text.
  EXPECT_EQ(keyword->textFormat(), Qt::PlainText);
  // A tooltip has no format setting and Qt also guesses there whether a text is rich, so the plain
  // text has to pass through the helper.
  EXPECT_EQ(keyword->toolTip(),
            qvPlainToolTip(QStringLiteral("<b>editor</b> de fotos con filtros y efectos para retratos nocturnos")));
  // The width stays fixed, so a long keyword cannot push the other columns aside.
  EXPECT_EQ(keyword->width(), DiscoveredKeywordsSheet::kKeywordWidth);
  QStringList second;
  for (QLabel* label : rows[1]->findChildren<QLabel*>()) second << label->text();
  EXPECT_EQ(second.count("Aún no calculada"), 2);
  EXPECT_EQ(rows[1]->findChildren<DifficultyProgress*>().size(), 0);
  EXPECT_EQ(rowLabels(), (QStringList{"Rastrear", "Ya rastreada"}));
  EXPECT_FALSE(sheet()->rowButtons()[1]->isActive());
  EXPECT_EQ(sheet()->rowButtons()[1]->params().icon, QvIcon::check);
  EXPECT_EQ(sheet()->rowButtons()[0]->params().icon, QvIcon::add);
}

TEST_F(DiscoveredKeywordsSheetTest, whileAKeywordIsTrackedEverythingElseIsOffAndTheSheetStays) {
  open();
  pressButton();
  // With the gate held the write gets no answer, which keeps the sheet in its tracking state until
  // the gate is opened again below.
  research->writeGate.hold(true);

  press(sheet()->rowButtons()[2]);
  settle();

  const QList<QvButton*> rows = sheet()->rowButtons();
  // The pressed row is switched off like the others, but it alone shows the loading state.
  for (int i = 0; i < rows.size(); ++i) {
    EXPECT_FALSE(rows[i]->isActive()) << i;
    EXPECT_EQ(rows[i]->params().loading, i == 2) << i;
  }
  EXPECT_FALSE(sheet()->nextButton()->isActive());
  EXPECT_FALSE(sheet()->previousButton()->isActive());
  EXPECT_FALSE(sheet()->closeButton()->isActive());
  shoot("discovered_tracking");
  QTest::keyClick(window.findChild<QvBottomSheet*>(QStringLiteral("discoveredKeywordsSheet")), Qt::Key_Escape);
  settle();
  ASSERT_TRUE(sheet()) << "Escape does not close it while tracking";

  research->writeGate.hold(false);
  settle();
  // One write, for the keyword of the row at index 2.
  EXPECT_EQ(research->writes, (QStringList{"add ctx-1 kw d1-2 ana@example.com"}));
  EXPECT_EQ(rowLabels()[2], "Ya rastreada");
  EXPECT_TRUE(sheet()->closeButton()->isActive());

  // Tracked from the sheet stays tracked on the way back.
  press(sheet()->nextButton());
  settle();
  press(sheet()->previousButton());
  settle();
  // The scripted page is the same before and after the write, so the label must come from what the
  // cubit remembers. The neighbouring row shows that the mark did not spread.
  EXPECT_EQ(rowLabels()[2], "Ya rastreada");
  EXPECT_EQ(rowLabels()[1], "Rastrear");
}

TEST_F(DiscoveredKeywordsSheetTest, aFailedLoadAfterPagingKeepsTheCountLineAndOffersARetry) {
  open();
  pressButton();
  const AppError failure(AppErrorCode::offline, QStringLiteral("Sin conexión con el servidor."), true);
  // Set after page 1 has loaded, so only the next load fails. This list takes the place of the
  // standing answer until it is cleared further down.
  discovered->answers = {Failure{failure}};

  press(sheet()->nextButton());
  settle();

  EXPECT_EQ(sheet()->countLabel()->text(), "95 keywords · Datos al 2023-11-14 UTC");
  EXPECT_TRUE(sheet()->errorLabel()->isVisible());
  EXPECT_EQ(sheet()->errorLabel()->text(), "Sin conexión con el servidor.");
  // The rows of page 1 must go, or they could be taken for those of the page that failed.
  EXPECT_TRUE(sheet()->rowButtons().isEmpty());
  auto* retry = sheet()->findChild<QvButton*>(QStringLiteral("discovered-keywords-retry"));
  ASSERT_TRUE(retry && retry->isVisible() && retry->isActive());
  shoot("discovered_error");

  discovered->answers.clear();
  press(retry);
  settle();
  // The retry asks again for page 2, the one that failed, and does not fall back to page 1, the
  // last that loaded.
  EXPECT_EQ(discovered->calls.last().second, 2);
  EXPECT_EQ(sheet()->pageLabel()->text(), "Página 2 de 4");
  EXPECT_FALSE(sheet()->errorLabel()->isVisible());
}

TEST_F(DiscoveredKeywordsSheetTest, theKeywordTableIsRefreshedOnlyAfterTrackingForItsOwnContext) {
  struct Case {
    const char* name;
    QString buttonContext;
    bool track;
    bool refreshed;
  };
  open();
  // A refresh needs both conditions, so each of the last two rows differs from the one before it
  // in a single value.
  for (const Case& c : QList<Case>{{"nothing tracked", "ctx-1", false, false},
                                  {"tracked, same context", "ctx-1", true, true},
                                  {"tracked, other context", "ctx-2", true, false}}) {
    showButton(c.buttonContext);
    pressButton();
    ASSERT_TRUE(sheet()) << c.name;
    if (c.track) {
      press(sheet()->rowButtons()[0]);
      settle();
    }
    // Counted after tracking and before closing, so only reads set off by the closing sheet make a
    // difference.
    const qsizetype reads = research->keywordQueries.size();

    press(sheet()->closeButton());
    settle();

    // Compared with "greater than", since a refresh may take more than one read.
    EXPECT_EQ(research->keywordQueries.size() > reads, c.refreshed) << c.name;
    EXPECT_TRUE(!holder() || holder()->isClosed()) << c.name;
    EXPECT_FALSE(button->isOpening()) << c.name;
  }
}

}  // namespace
}  // namespace qv::test
