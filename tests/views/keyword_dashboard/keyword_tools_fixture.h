// A window that provides what the keyword table's controls find above them: a real keyword holder
// over the scripted research and analytics services on a virtual clock, the experience holder (in
// normal mode unless a test asks for demo) and the overlay host for toasts and menus. Dialogs open
// in the window's overlay layer, so `find` reaches them too. Snapshots go under hK2 in the shots
// folder.
#pragma once

#include "services/experience/shared_preferences_experience_preferences_service.h"
#include "services/settings/shared_preferences_desktop_preferences_service.h"
#include "state/experience/experience_cubit.h"
#include "state/keywords/keywords_cubit.h"
#include "views/components/qv_button.h"
#include "views/components/qv_modal_presenter.h"
#include "views/components/qv_theme.h"
#include "views/components/qv_tokens.h"
#include "views/navigation/view_scope.h"
#include "views/shell/global_overlay_host.h"

#include "state/keywords/keywords_builders.h"
#include "state/research/analytics_state_fakes.h"
#include "state/research/research_state_fakes.h"
#include "support/async_wait.h"
#include "support/component_environment.h"
#include "support/fake_preference_store.h"
#include "support/qt_printers.h"
#include "support/recording_observability_service.h"
#include "support/screen_shots.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace qv::test {

// Sets up one window per test and hands the holders to it, so that controls built inside find them
// through their parents. The constructor prepares answers, providers and layout; a test then
// usually calls `load`, acts through `press` or the holder, and reads the holder's state or the
// widgets. Actions end in `settle`, which lets queued work and deferred deletes finish before the
// next check. TearDown closes in the opposite direction: dialogs first, then the keyword holder.
inline const QString kKeywordToolsOwner = QStringLiteral("ana@example.com");

// Colour and count have defaults, since most tests care only for the id and the name.
inline UserTagBo keywordTag(QString uuid, QString name, QString color = QStringLiteral("chart.blue"), int count = 0) {
  return {.uuid = std::move(uuid), .name = std::move(name), .color = std::move(color), .keywordCount = count};
}

class KeywordToolsTest : public ::testing::Test {
 protected:
  KeywordToolsTest() {
    QvTheme::materialTheme().applyTo(*qApp);
    // The window paints the page colour itself, so snapshots show the controls on the ground they
    // normally have.
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, tokens::pageBackground);
    window.setPalette(palette);
    // The default answer: the same three rows for whatever is asked, with page and size echoed
    // from the query. A test that needs other rows replaces the function before it loads.
    research->keywordsAnswer = [](const KeywordPageQuery& q) -> Result<PageBo<TrackedKeywordBo>> {
      return Success{keywordPage({keywordRow("k1"), keywordRow("k2"), keywordRow("k3")}, -1, q.page, q.pageSize)};
    };
    research->tagsAnswer = Success{QList<UserTagBo>{keywordTag("t1", "Brand", "chart.blue", 4)}};
    research->contextsAnswers.insert("app-1", Success{QList<MarketContextBo>{marketContext("c1", "us"),
                                                                             marketContext("c2", "es")}});
    // The window only lends the keyword holder to its children and does not own it, which is why
    // TearDown deletes it.
    provideBorrowed<KeywordsCubit>(&window, cubit.data());
    overlay = new GlobalOverlayHost({.scheduler = &clock}, &window);
    provideBorrowed<GlobalOverlayHost>(&window, overlay.data());
    // Done here, before a derived fixture builds its controls, so they find an experience holder
    // from the start.
    setMode(ExperienceMode::normal);
    layout = new QVBoxLayout(&window);
    layout->setContentsMargins(16, 16, 16, 16);
    window.resize(1280, 720);
  }
  // Before a derived fixture's members go: a dialog that closes here resumes whoever awaited it.
  void TearDown() override {
    closeModals();
    // The pointer clears itself when the holder is gone, so a test may delete the holder on its
    // own. Closing comes before deleting, to end its work while the services still exist.
    if (cubit) {
      cubit->close();
      delete cubit.data();
    }
    // Deleting one object can queue the deletion of another, so a single round might leave some
    // behind.
    for (int round = 0; round < 3; ++round) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Replaces the experience holder; the controls find the new one.
  void setMode(ExperienceMode mode) {
    // The mode is stored first, because the new holder reads it from the store in
    // initializeFromCache. The key contains the owner's name and must match the owner given to the
    // holder below.
    const bool stored = await(preferenceStore->setString(
        QStringLiteral("workspace.ana@example.com.experience-mode"),
        mode == ExperienceMode::demo ? QStringLiteral("demo") : QStringLiteral("normal")));
    EXPECT_TRUE(stored);
    // The former holder is not deleted here. Only the pointer and the provided holder change, so a
    // reference a test kept to the old one shows the old mode.
    experience = new ExperienceCubit(std::make_shared<SharedPreferencesExperiencePreferencesService>(preferenceStore),
                                     observability, kKeywordToolsOwner, &window);
    experience->initializeFromCache();
    provideBorrowed<ExperienceCubit>(&window, experience.data());
  }

  void load(const PortfolioItemBo& item = publishedApp()) {
    // The period starts 24 * 29 = 696 hours, or 29 days, before the fixed noon. With fixed times
    // the results do not depend on the day the tests run.
    await(cubit->loadFor(marketContext("c1", "us"), kKeywordsNoon - std::chrono::hours(24 * 29), item, kKeywordsNoon));
    settle();
  }
  void select(const QStringList& uuids) {
    for (const QString& uuid : uuids) cubit->toggleSelection(uuid);
  }

  // Queued work, then what went with deleteLater.
  static void settle() {
    // processEvents does not reliably run deferred deletes outside an event loop, so they are sent
    // explicitly. Either step can queue work for the other, hence the three rounds.
    for (int round = 0; round < 3; ++round) {
      QApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }

  template <typename T = QWidget>
  T* find(const QString& name) const {
    // Searches all levels below the window and gives null when nothing has that name and type.
    return window.findChild<T*>(name);
  }
  // The open modal whose content has that object name, or null.
  template <typename T = QWidget>
  T* dialog(const QString& name) const {
    for (QvModalPresenter* presenter : window.findChildren<QvModalPresenter*>()) {
      // A closed presenter can still be a child of the window until its deletion runs; its content
      // must not count as open.
      if (presenter->isClosed()) continue;
      if (T* found = presenter->findChild<T*>(name)) return found;
    }
    return nullptr;
  }
  int openModals() const {
    int open = 0;
    for (QvModalPresenter* presenter : window.findChildren<QvModalPresenter*>()) open += presenter->isClosed() ? 0 : 1;
    return open;
  }
  void closeModals() {
    for (QvModalPresenter* presenter : window.findChildren<QvModalPresenter*>()) presenter->closeModal();
    settle();
  }
  // The topmost open modal.
  QvModalPresenter* topModal() const {
    QvModalPresenter* top = nullptr;
    // The last open one in child order wins, as a modal opened later is added after the earlier
    // ones. Null when none is open.
    for (QvModalPresenter* presenter : window.findChildren<QvModalPresenter*>())
      if (!presenter->isClosed()) top = presenter;
    return top;
  }

  void press(QWidget* widget) {
    // An assert here leaves only this method: the test is marked as failed but goes on with its
    // next line.
    ASSERT_TRUE(widget);
    ASSERT_TRUE(widget->isVisible()) << widget->objectName().toStdString();
    // A real click at the centre, so a disabled control does not react, just as for a user.
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    settle();
  }
  void pressNamed(const QString& name) { press(find(name)); }
  void escape() {
    QvModalPresenter* top = topModal();
    ASSERT_TRUE(top);
    QWidget* focus = QApplication::focusWidget();
    // The key goes to the focused widget when that is inside the top modal, and otherwise to the
    // modal itself, so a focus left behind in the window cannot swallow it.
    QTest::keyClick(focus && top->isAncestorOf(focus) ? focus : static_cast<QWidget*>(top), Qt::Key_Escape);
    settle();
  }
  // A press on the dimmed backdrop, in the window's corner.
  void pressBackdrop() {
    QvModalPresenter* top = topModal();
    ASSERT_TRUE(top);
    // The corner at (4, 4) lies outside a centred dialog, so the presenter itself gets the press.
    QTest::mouseClick(top, Qt::LeftButton, {}, QPoint(4, 4));
    settle();
  }

  void shoot(const QString& name) {
    settle();
    window.grab().save(test::shotPath(QStringLiteral("hK2"), QStringLiteral("%1.png").arg(name)));
  }

  ComponentEnvironment env;
  // Separate from the clock inside `env`: this one drives the keyword holder and the analytics
  // service. It is declared before both, because their initializers take it.
  VirtualClock clock;
  std::shared_ptr<ScriptedResearchService> research = ScriptedResearchService::create();
  std::shared_ptr<ScriptedAnalyticsService> analytics = std::make_shared<ScriptedAnalyticsService>(clock);
  std::shared_ptr<FakePreferenceStore> preferenceStore = FakePreferenceStore::create();
  std::shared_ptr<SharedPreferencesDesktopPreferencesService> preferences =
      std::make_shared<SharedPreferencesDesktopPreferencesService>(preferenceStore);
  std::shared_ptr<RecordingObservabilityService> observability = RecordingObservabilityService::create();
  // Made without a parent, after the services and the clock it is given. Moving it above them
  // would hand it members that are not yet constructed.
  QPointer<KeywordsCubit> cubit = new KeywordsCubit(research, analytics, preferences, kKeywordToolsOwner, clock, clock);
  // Declared after the services, so it is destroyed before them, and its child widgets and holders
  // go while the services are still there.
  QWidget window;
  QVBoxLayout* layout = nullptr;
  QPointer<GlobalOverlayHost> overlay;
  QPointer<ExperienceCubit> experience;
};

}  // namespace qv::test
