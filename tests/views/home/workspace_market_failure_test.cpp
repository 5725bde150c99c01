// The workspace when the market of the app the header names fails to load: for every tab that
// shows a market's data and every way the load fails (the contexts refused, the app deleted
// elsewhere, the activation of the chosen market refused), the pane shows that failure with its
// retry and nothing of the app or market shown before, the holders forget that market, and every
// write offered lands on the market the screen names or is not offered at all.
#include "home_fixture.h"

#include "state/research/app_overview_cubit.h"
#include "views/components/async_state_panel.h"
#include "views/components/qv_button.h"
#include "views/data/data_portability_dialog.h"
#include "views/home/app_context_header.h"
#include "views/home/workspace_content.h"
#include "views/keyword_dashboard/keyword_dashboard.h"
#include "support/screen_shots.h"

#include <QTest>

#include <cctype>
#include <string>

namespace qv {
namespace {

using test::HomeFixture;
using test::ModeServices;

AppError failureOf(AppErrorCode code, const char* message) { return AppError(code, QString::fromUtf8(message), true); }

MarketContextBo marketOf(const QString& item, const QString& storefront) {
  MarketContextBo context = test::contextBo(QStringLiteral("ctx-") + item + QLatin1Char('-') + storefront, true,
                                            storefront == QStringLiteral("us") ? 0 : 1, std::nullopt, storefront);
  context.ownerUuid = item;
  return context;
}

class WorkspaceMarketFailureTest : public HomeFixture {
 protected:
  WorkspaceMarketFailureTest() {
    // Two apps, "Ritmo" (a) and "Sueño" (b), each with a US and an ES market. Every market's table
    // has one row named after it, so a row on screen tells whose it is.
    PortfolioItemBo ritmo = test::portfolioItem(QStringLiteral("a"));
    ritmo.name = QStringLiteral("Ritmo Diario");
    PortfolioItemBo sueno = test::portfolioItem(QStringLiteral("b"));
    sueno.name = QStringLiteral("Sueño (pruebas)");
    normal().portfolio->refreshAnswer = Success{PortfolioOverviewBo{.items = {ritmo, sueno}}};
    for (const char* item : {"a", "b"})
      answerMarkets(item);
    normal().research->keywordsAnswer = [](const test::KeywordPageQuery& query) -> Result<PageBo<TrackedKeywordBo>> {
      return Success{test::keywordPage({test::keywordRow(QStringLiteral("row-") + query.contextUuid)}, 1, query.page,
                                       query.pageSize)};
    };
  }

  ModeServices& normal() { return services(ExperienceMode::normal); }
  WorkspaceContent& content() const { return *page()->workspaceContent(); }
  void answerMarkets(const QString& item) {
    normal().research->contextsAnswers.insert(item, Success{QList<MarketContextBo>{marketOf(item, QStringLiteral("us")),
                                                                                   marketOf(item, QStringLiteral("es"))}});
  }
  AsyncStatePanel* marketPanel() const {
    QWidget* pane = content().paneWidget();
    return pane ? pane->findChild<AsyncStatePanel*>(QStringLiteral("marketStatePanel")) : nullptr;
  }
  // Every keyword row any table of the window shows.
  QStringList rowsOnScreen() const {
    QStringList rows;
    if (const auto* dashboard = content().findChild<KeywordDashboard*>(); dashboard && dashboard->isVisible()) {
      const KeywordsState& state = holder<KeywordsCubit>().state();
      if (state.page)
        for (const TrackedKeywordBo& row : state.page->items) rows << row.uuid;
    }
    return rows;
  }
  void settleAll() {
    settle();
    test::deleteRetiredWidgets();
    settle();
  }
};

// --- panes × failing loads ---

enum class LoadFailure { contexts503, contextsTimeout, appDeleted404, activation503, marketChoice503 };

struct PaneCase {
  const char* tab;  // the route's tab
  LoadFailure failure;
};

std::string paneCaseName(const ::testing::TestParamInfo<PaneCase>& info) {
  static const char* failures[] = {"contexts503", "contextsTimeout", "appDeleted404", "activation503", "marketChoice503"};
  return std::string(info.param.tab) + "_" + failures[int(info.param.failure)];
}

class WorkspaceMarketFailurePane : public WorkspaceMarketFailureTest, public ::testing::WithParamInterface<PaneCase> {};

TEST_P(WorkspaceMarketFailurePane, showsTheFailureWithItsRetryNeverThePreviousMarketsData) {
  const PaneCase& c = GetParam();
  const QString tab = QString::fromLatin1(c.tab);
  open(ExperienceMode::normal, QStringLiteral("/workspace/apps/a/") + tab);
  settleAll();
  ASSERT_EQ(holder<AppContextCubit>().state().active->uuid, QStringLiteral("ctx-a-us"));
  ASSERT_EQ(holder<KeywordsCubit>().state().contextUuid, QStringLiteral("ctx-a-us"));
  const std::optional<WorkspacePaneKind> shownBefore = content().pane();
  ASSERT_NE(shownBefore, WorkspacePaneKind::marketState);

  // One transient failure while switching app or market.
  const bool sameApp = c.failure == LoadFailure::marketChoice503;
  const QString expectedApp = sameApp ? QStringLiteral("a") : QStringLiteral("b");
  switch (c.failure) {
    case LoadFailure::contexts503:
      normal().research->contextsAnswers.insert(QStringLiteral("b"), Failure{failureOf(AppErrorCode::serviceUnavailable, "503")});
      break;
    case LoadFailure::contextsTimeout:
      normal().research->contextsAnswers.insert(QStringLiteral("b"), Failure{failureOf(AppErrorCode::offline, "Tiempo agotado")});
      break;
    case LoadFailure::appDeleted404:
      normal().research->contextsAnswers.insert(QStringLiteral("b"), Failure{failureOf(AppErrorCode::notFound, "No existe")});
      break;
    case LoadFailure::activation503:
    case LoadFailure::marketChoice503:
      normal().research->selectAnswer = [](const QString&) -> Result<MarketContextBo> {
        return Failure{failureOf(AppErrorCode::serviceUnavailable, "503")};
      };
      break;
  }
  if (sameApp) detach(holder<AppContextCubit>().selectContext(QStringLiteral("ctx-a-es")));
  else page()->selectPortfolioItem(QStringLiteral("b"));
  settleAll();

  // The header names the app chosen; the pane shows its market's failure, with a retry.
  EXPECT_EQ(content().header()->params().app.uuid, expectedApp);
  ASSERT_EQ(holder<AppContextCubit>().state().status, AppContextStatus::error);
  EXPECT_EQ(content().pane(), WorkspacePaneKind::marketState);
  AsyncStatePanel* panel = marketPanel();
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->params().state, QvAsyncState::error);
  // An app the backend no longer has is read again in the portfolio (which lists it here still).
  EXPECT_EQ(panel->titleLabel()->text(), c.failure == LoadFailure::appDeleted404
                                             ? QStringLiteral("Esta app ya no está en tu portfolio")
                                             : QStringLiteral("No se pudo cargar el mercado"));
  ASSERT_TRUE(panel->params().action);
  EXPECT_EQ(panel->params().action->label, QStringLiteral("Reintentar"));
  // Nothing of the market shown before, on screen or in the holders the panes and dialogs read.
  EXPECT_FALSE(content().findChild<KeywordDashboard*>());
  EXPECT_TRUE(rowsOnScreen().isEmpty());
  EXPECT_FALSE(holder<KeywordsCubit>().state().contextUuid);
  EXPECT_FALSE(holder<KeywordsCubit>().state().page);
  EXPECT_FALSE(holder<KeywordsCubit>().state().dashboard);
  EXPECT_FALSE(holder<AppOverviewCubit>().state().contextUuid);
  if (c.failure == LoadFailure::contexts503 || c.failure == LoadFailure::marketChoice503)
    window.grab().save(test::shotPath(QStringLiteral("hPanes"),
                                      QString::fromStdString(paneCaseName(::testing::TestParamInfo<PaneCase>(c, 0))) +
                                          QStringLiteral(".png")));

  // The retry loads what failed; then the tab's own pane shows the market the header names.
  normal().research->selectAnswer = nullptr;
  answerMarkets(QStringLiteral("b"));
  panel->params().onAction();
  settleAll();
  ASSERT_EQ(holder<AppContextCubit>().state().status, AppContextStatus::loaded);
  const QString expectedMarket = sameApp ? QStringLiteral("ctx-a-es") : QStringLiteral("ctx-b-us");
  EXPECT_EQ(holder<AppContextCubit>().state().active->uuid, expectedMarket);
  EXPECT_EQ(content().pane(), shownBefore);
  EXPECT_EQ(holder<KeywordsCubit>().state().contextUuid, expectedMarket);
  if (content().pane() == WorkspacePaneKind::keywordDashboard)
    EXPECT_EQ(rowsOnScreen(), QStringList{QStringLiteral("row-") + expectedMarket});
}

std::vector<PaneCase> paneCases() {
  std::vector<PaneCase> cases;
  for (const char* tab : {"overview", "keywords", "rankings", "competitors", "ratings"})
    for (const LoadFailure failure : {LoadFailure::contexts503, LoadFailure::contextsTimeout, LoadFailure::appDeleted404,
                                  LoadFailure::activation503, LoadFailure::marketChoice503})
      cases.push_back({tab, failure});
  // The store listing has no draft of another market to show either.
  cases.push_back({"appStore", LoadFailure::contexts503});
  cases.push_back({"appStore", LoadFailure::marketChoice503});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Tabs, WorkspaceMarketFailurePane, ::testing::ValuesIn(paneCases()), paneCaseName);

// Choosing the app again after its markets failed to load loads them again, and so does the
// header's refresh; choosing it again once loaded, or any other change, asks for nothing.
TEST_F(WorkspaceMarketFailureTest, choosingTheSameAppAgainAfterAFailureRetriesItsLoad) {
  open(ExperienceMode::normal, QStringLiteral("/workspace/apps/a/keywords"));
  settleAll();
  normal().research->contextsAnswers.insert(QStringLiteral("b"), Failure{failureOf(AppErrorCode::serviceUnavailable, "503")});
  page()->selectPortfolioItem(QStringLiteral("b"));
  settleAll();
  ASSERT_EQ(holder<AppContextCubit>().state().status, AppContextStatus::error);
  const auto loadsOfB = [this] { return int(normal().research->calls.count(QStringLiteral("contexts tracked b"))); };
  ASSERT_EQ(loadsOfB(), 1);
  // Another change of the portfolio repeats nothing on its own.
  portfolio().toggleFolder(QStringLiteral("f"));
  settleAll();
  EXPECT_EQ(loadsOfB(), 1);
  // The header's "Actualizar" over the failure renews the market (failing once more here).
  content().header()->params().onRefresh();
  settleAll();
  EXPECT_EQ(loadsOfB(), 2);
  EXPECT_EQ(content().pane(), WorkspacePaneKind::marketState);

  answerMarkets(QStringLiteral("b"));
  page()->selectPortfolioItem(QStringLiteral("b"));
  settleAll();
  EXPECT_EQ(loadsOfB(), 3);
  ASSERT_EQ(holder<AppContextCubit>().state().status, AppContextStatus::loaded);
  EXPECT_EQ(content().pane(), WorkspacePaneKind::keywordDashboard);
  EXPECT_EQ(rowsOnScreen(), QStringList{QStringLiteral("row-ctx-b-us")});

  page()->selectPortfolioItem(QStringLiteral("b"));
  settleAll();
  EXPECT_EQ(loadsOfB(), 3);
}

// An app removed on another device, still in the sidebar: its markets answer "not found". The
// portfolio is read again instead of the failure being shown: the app leaves the sidebar, the
// selection moves as for any app gone, and nothing is reported, then or at any retry.
TEST_F(WorkspaceMarketFailureTest, anAppRemovedElsewhereLeavesTheSidebarWithoutAReport) {
  open(ExperienceMode::normal, QStringLiteral("/workspace/apps/a/keywords"));
  settleAll();
  const int reads = normal().portfolio->count(QStringLiteral("refresh "));
  normal().research->contextsAnswers.insert(QStringLiteral("b"),
                                            Failure{failureOf(AppErrorCode::notFound, "No existe esa app.")});
  PortfolioOverviewBo remaining = portfolio().state().overview;
  remaining.items.removeIf([](const PortfolioItemBo& item) { return item.uuid == QStringLiteral("b"); });
  normal().portfolio->refreshAnswer = Success{remaining};

  page()->selectPortfolioItem(QStringLiteral("b"));
  settleAll();

  EXPECT_EQ(normal().portfolio->count(QStringLiteral("refresh ")), reads + 1);
  EXPECT_EQ(test::itemUuids(portfolio().state().overview), QStringList{QStringLiteral("a")});
  EXPECT_EQ(portfolio().state().selectedItemUuid, QStringLiteral("a"));
  EXPECT_EQ(content().header()->params().app.uuid, QStringLiteral("a"));
  ASSERT_EQ(holder<AppContextCubit>().state().status, AppContextStatus::loaded);
  EXPECT_EQ(holder<AppContextCubit>().state().active->uuid, QStringLiteral("ctx-a-us"));
  EXPECT_EQ(content().pane(), WorkspacePaneKind::keywordDashboard);
  EXPECT_EQ(rowsOnScreen(), QStringList{QStringLiteral("row-ctx-a-us")});
  for (const QString& id : host().toastIds()) EXPECT_FALSE(id.startsWith(QStringLiteral("error-"))) << id.toStdString();
  EXPECT_TRUE(reportingService->reported.isEmpty());

  // Where the portfolio still lists it (read before the removal reached it), the card says so and
  // each retry reads the portfolio again, never filing a report.
  normal().portfolio->refreshAnswer = Success{PortfolioOverviewBo{.items = {portfolio().state().overview.items[0],
                                                                            test::portfolioItem(QStringLiteral("b"))}}};
  test::await(portfolio().refresh());
  page()->selectPortfolioItem(QStringLiteral("b"));
  settleAll();
  for (int retry = 0; retry < 2; ++retry) {
    AsyncStatePanel* panel = marketPanel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->titleLabel()->text(), QStringLiteral("Esta app ya no está en tu portfolio"));
    const int before = normal().portfolio->count(QStringLiteral("refresh "));
    panel->params().onAction();
    settleAll();
    EXPECT_EQ(normal().portfolio->count(QStringLiteral("refresh ")), before + 1);
  }
  EXPECT_TRUE(reportingService->reported.isEmpty());
}

// --- writes × stale selection ---

enum class Write { dataUpdate, trackOpportunity, addKeywords, dataDialog };

struct WriteCase {
  const char* name;
  Write write;
};

class WorkspaceMarketFailureWrite : public WorkspaceMarketFailureTest, public ::testing::WithParamInterface<WriteCase> {
 protected:
  // Runs the write as the screen offers it; answers the market it reached, none when refused.
  std::optional<QString> run(Write write) {
    normal().analytics->calls.clear();
    normal().research->writes.clear();
    pickerRequests.clear();
    switch (write) {
      case Write::dataUpdate:
        detach(holder<KeywordsCubit>().requestDataUpdate(UpdateScopeBo::context, false));
        settleAll();
        for (const QString& call : normal().analytics->calls)
          if (call.startsWith(QStringLiteral("update "))) return call.section(QLatin1Char(' '), 1, 1);
        return std::nullopt;
      case Write::trackOpportunity: {
        // The overview's "Rastrear keyword" names the market the overview was loaded for.
        const std::optional<QString> shown = holder<AppOverviewCubit>().state().contextUuid;
        detach(holder<KeywordsCubit>().trackOpportunity(shown.value_or(QStringLiteral("ctx-a-us")), QStringLiteral("clima pro")));
        settleAll();
        for (const QString& call : normal().research->writes)
          if (call.startsWith(QStringLiteral("add "))) return call.section(QLatin1Char(' '), 1, 1);
        return std::nullopt;
      }
      case Write::addKeywords: {
        const auto add = content().params().onAddKeywords;
        add();
        settleAll();
        if (auto* sheet = page()->keywordBatchSheet()) sheet->closeModal();
        settleAll();
        if (pickerRequests.isEmpty()) return std::nullopt;
        return pickerRequests.first().section(QLatin1Char(' '), 0, 0);
      }
      case Write::dataDialog: {
        // "Datos" › import CSV: the file goes to the market the dialog was opened for.
        const auto data = content().params().onDataPortability;
        data();
        settleAll();
        QvModalPresenter* modal = host().modal();
        auto* dialog = modal ? modal->findChild<DataPortabilityDialog*>() : nullptr;
        if (!dialog) return std::nullopt;
        normal().data->calls.clear();
        dialog->pickCsvButton()->params().onPressed();
        settleAll();
        const QString picked = normal().data->calls.isEmpty() ? QString() : normal().data->calls.last();
        dialog->closeButton()->params().onPressed();
        settleAll();
        if (!picked.startsWith(QStringLiteral("pickCsv "))) return std::nullopt;
        return picked.section(QLatin1Char(' '), 1, 1);
      }
    }
    return std::nullopt;
  }
};

TEST_P(WorkspaceMarketFailureWrite, landsOnTheMarketTheScreenNamesOrIsNotSent) {
  const Write write = GetParam().write;
  open(ExperienceMode::normal, QStringLiteral("/workspace/apps/a/overview"));
  settleAll();
  ASSERT_EQ(holder<AppContextCubit>().state().active->uuid, QStringLiteral("ctx-a-us"));

  // Sueño's markets fail: its header stands over no market, and nothing writes to Ritmo's.
  normal().research->contextsAnswers.insert(QStringLiteral("b"), Failure{failureOf(AppErrorCode::serviceUnavailable, "503")});
  page()->selectPortfolioItem(QStringLiteral("b"));
  settleAll();
  ASSERT_EQ(content().header()->params().app.uuid, QStringLiteral("b"));
  EXPECT_EQ(run(write), std::nullopt);
  EXPECT_TRUE(normal().research->writes.filter(QStringLiteral("ctx-a")).isEmpty());

  // Once Sueño's market loads, the write lands there.
  answerMarkets(QStringLiteral("b"));
  page()->selectPortfolioItem(QStringLiteral("b"));
  settleAll();
  ASSERT_EQ(holder<AppContextCubit>().state().active->uuid, QStringLiteral("ctx-b-us"));
  if (write == Write::trackOpportunity) detach(holder<AppOverviewCubit>().refresh());
  settleAll();
  EXPECT_EQ(run(write), QStringLiteral("ctx-b-us"));
}

INSTANTIATE_TEST_SUITE_P(Writes, WorkspaceMarketFailureWrite,
                         ::testing::Values(WriteCase{"updateJob", Write::dataUpdate},
                                           WriteCase{"trackFromTheOverview", Write::trackOpportunity},
                                           WriteCase{"addKeywords", Write::addKeywords},
                                           WriteCase{"dataDialog", Write::dataDialog}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv
