// A window with a real KeywordsCubit over scripted research and analytics services, an
// experience holder in normal mode and the Keywords tab (or only its table) under it.
#pragma once

#include "state/experience/experience_cubit.h"
#include "state/keywords/keywords_cubit.h"
#include "views/components/qv_theme.h"
#include "views/keyword_dashboard/keyword_dashboard.h"
#include "views/navigation/view_scope.h"

#include "services/experience/shared_preferences_experience_preferences_service.h"
#include "services/settings/shared_preferences_desktop_preferences_service.h"
#include "state/keywords/keywords_builders.h"
#include "state/research/analytics_state_fakes.h"
#include "state/research/research_state_fakes.h"
#include "support/async_wait.h"
#include "support/component_environment.h"
#include "support/fake_preference_store.h"
#include "support/recording_observability_service.h"
#include "support/screen_shots.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDir>
#include <QLabel>
#include <QPointer>

#include <gtest/gtest.h>

namespace qv::test {

// The constructor spells this owner out by hand inside the preference key it stores, so a change
// here must be made there too.
inline const QString kDashboardOwner = QStringLiteral("ana@example.com");

class KeywordDashboardFixture : public ::testing::Test {
 protected:
  // Both cubits are provided on the window before a test builds the dashboard, which is then
  // created as a child of that same window.
  KeywordDashboardFixture() {
    QvTheme::materialTheme().applyTo(*qApp);
    window.resize(1280, 900);
    cubit = provideNow<KeywordsCubit>(
        &window, new KeywordsCubit(research, analytics,
                                   std::make_shared<SharedPreferencesDesktopPreferencesService>(store), kDashboardOwner));
    experience = provideNow<ExperienceCubit>(
        &window, new ExperienceCubit(std::make_shared<SharedPreferencesExperiencePreferencesService>(store),
                                     RecordingObservabilityService::create(), kDashboardOwner));
    // The write has to finish before initializeFromCache runs, since the mode is read back from
    // this store.
    EXPECT_TRUE(await(store->setString(QStringLiteral("workspace.ana@example.com.experience-mode"), QStringLiteral("normal"))));
    experience->initializeFromCache();
    layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    research->tagsAnswer = Success{QList<UserTagBo>{}};
  }
  // While a derived fixture's scripted answers and members still exist: settling may ask them.
  void TearDown() override {
    // The QPointer is null when a test built no dashboard, and deleting null does nothing.
    // Deleting here, ahead of the window's own destruction, lets the settling below run whatever
    // the dashboard left queued while the scripted services are still alive.
    delete dashboard.data();
    settle();
  }

  void showDashboard(const PortfolioItemBo& item = publishedApp(), bool paused = false) {
    buildDashboard(item, paused);
    window.show();
    settle();
  }
  // The tab in the window, not shown yet.
  void buildDashboard(const PortfolioItemBo& item = publishedApp(), bool paused = false) {
    // The callbacks write to members of this fixture through `this`, so the dashboard must not
    // outlive it; TearDown sees to that.
    dashboard = new KeywordDashboard({.onAddKeywords = [this] { ++addRequests; },
                                      .onOpenKeyword = [this](const TrackedKeywordBo& k) { opened << k.uuid; },
                                      .onKeywordMenu = [this](const TrackedKeywordBo& k) { menus << k.uuid; },
                                      .item = item,
                                      .paused = paused},
                                     &window);
    layout->addWidget(dashboard);
  }
  void answerRows(QList<TrackedKeywordBo> rows, int count = -1) {
    // The rows are copied into the answer, which stays in place for later loads until a test
    // replaces it. The count travels apart from the rows, so five rows can stand for a total of
    // 120.
    research->keywordsAnswer = [rows, count](const KeywordPageQuery& q) -> Result<PageBo<TrackedKeywordBo>> {
      return Success{keywordPage(rows, count, q.page, q.pageSize)};
    };
  }
  void load(const PortfolioItemBo& item = publishedApp()) {
    // Going back 29 days from noon gives a period of 30 days with both ends counted; the tests
    // that go back 6 days ask for 7 in the same way.
    await(cubit->loadFor(marketContext("c1"), kKeywordsNoon - std::chrono::hours(24 * 29), item, kKeywordsNoon));
    settle();
  }
  static void settle() {
    test::settleEvents(4);
  }
  void shoot(const QString& name) {
    settle();
    window.grab().save(test::shotPath(QStringLiteral("hK1"), QStringLiteral("%1.png").arg(name)));
  }
  QStringList texts(QWidget* under) const {
    // Visibility is judged relative to the window, so labels inside hidden panels are left out
    // even while the window itself is not shown.
    QStringList all;
    for (QLabel* label : under->findChildren<QLabel*>())
      if (label->isVisibleTo(&window) && !label->text().isEmpty()) all << label->text();
    return all;
  }

  ComponentEnvironment env;
  // The services and the store are declared before the window, so they are destroyed after it and
  // after the widgets it owns.
  std::shared_ptr<ScriptedResearchService> research = ScriptedResearchService::create();
  std::shared_ptr<ScriptedAnalyticsService> analytics = ScriptedAnalyticsService::create();
  std::shared_ptr<FakePreferenceStore> store = FakePreferenceStore::create();
  QWidget window;
  QVBoxLayout* layout = nullptr;
  KeywordsCubit* cubit = nullptr;
  ExperienceCubit* experience = nullptr;
  QPointer<KeywordDashboard> dashboard;
  int addRequests = 0;
  QStringList opened, menus;
};

}  // namespace qv::test
