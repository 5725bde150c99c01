// A window that provides a real KeywordsCubit over the scripted research and analytics services,
// showing market context "c1" of a published app, for the keyword dialogs' tests; with helpers to
// press buttons, let the event loop settle and save screens under hK3 in the shots folder.
#pragma once

#include "services/settings/shared_preferences_desktop_preferences_service.h"
#include "state/keywords/keywords_cubit.h"
#include "views/components/qv_button.h"
#include "views/components/qv_modal_presenter.h"
#include "views/components/qv_theme.h"
#include "views/components/qv_tokens.h"
#include "views/navigation/view_scope.h"

#include "state/keywords/keywords_builders.h"
#include "state/research/analytics_state_fakes.h"
#include "state/research/research_state_fakes.h"
#include "support/async_wait.h"
#include "support/component_environment.h"
#include "support/fake_preference_store.h"
#include "support/screen_shots.h"

#include <QApplication>
#include <QDir>
#include <QPointer>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace qv::test {

class KeywordDialogsTest : public ::testing::Test {
 protected:
  KeywordDialogsTest() {
    QvTheme::materialTheme().applyTo(*qApp);
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, tokens::pageBackground);
    window.setPalette(palette);
    cubit = new KeywordsCubit(research, analytics, preferences, QStringLiteral("ana@example.com"), env.clock, env.clock);
    provideBorrowed<KeywordsCubit>(&window, cubit.data());
    research->keywordsAnswer = [](const KeywordPageQuery& q) -> Result<PageBo<TrackedKeywordBo>> {
      return Success{keywordPage({keywordRow("k1"), keywordRow("k2"), keywordRow("k3")}, -1, q.page, q.pageSize)};
    };
    window.resize(1200, 800);
    window.show();
  }
  // While a derived fixture's members still exist: released writes and closed dialogs resume their
  // awaiters, and settling runs what they queued.
  void TearDown() override {
    research->writeGate.hold(false);
    for (auto* presenter : window.findChildren<QvModalPresenter*>()) presenter->closeModal();
    settle();
    cubit->close();
    delete cubit.data();
  }

  void showContext(const QString& context = QStringLiteral("c1"), const PortfolioItemBo& item = publishedApp()) {
    using namespace std::chrono_literals;
    test::await(cubit->loadFor(marketContext(context), kKeywordsNoon - 24h * 29, item, kKeywordsNoon));
  }
  static void settle() {
    test::settleEvents(3);
  }
  void shoot(const QString& name) {
    settle();
    window.grab().save(test::shotPath(QStringLiteral("hK3"), QStringLiteral("%1.png").arg(name)));
  }
  static void press(QvButton* button) {
    ASSERT_TRUE(button);
    ASSERT_TRUE(button->isActive());
    const auto onPressed = button->params().onPressed;
    onPressed();
    settle();
  }
  // The modal shown on top, or null.
  QvModalPresenter* topModal() const {
    QvModalPresenter* top = nullptr;
    for (auto* presenter : window.findChildren<QvModalPresenter*>())
      if (!presenter->isClosed()) top = presenter;
    return top;
  }
  // A press on the dimmed backdrop, away from the dialog.
  void pressBackdrop(QvModalPresenter* presenter) {
    QMouseEvent down(QEvent::MouseButtonPress, QPointF(4, 4), presenter->mapToGlobal(QPointF(4, 4)), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(presenter, &down);
    settle();
  }

  ComponentEnvironment env;
  QWidget window;
  std::shared_ptr<ScriptedResearchService> research = ScriptedResearchService::create();
  std::shared_ptr<ScriptedAnalyticsService> analytics = std::make_shared<ScriptedAnalyticsService>(env.clock);
  std::shared_ptr<FakePreferenceStore> store = FakePreferenceStore::create();
  std::shared_ptr<SharedPreferencesDesktopPreferencesService> preferences =
      std::make_shared<SharedPreferencesDesktopPreferencesService>(store);
  QPointer<KeywordsCubit> cubit;
};

}  // namespace qv::test
