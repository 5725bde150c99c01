// The settings page over real holders and scripted services: the section list, the general
// section's catalogue and locking while a save runs, the update channel, the MCP section through
// the demo write guard, the privacy and about sections, the update row by status, the clipboard
// texts, and a PNG of every section under hB in the shots folder.
#include "views/settings/settings_page.h"

#include "platform/platform_plugins.h"
#include "services/experience/shared_preferences_experience_preferences_service.h"
#include "services/settings/shared_preferences_desktop_preferences_service.h"
#include "services/update/desktop_update_gate_service.h"
#include "state/experience/experience_cubit.h"
#include "state/mcp/mcp_cubit.h"
#include "state/settings/settings_cubit.h"
#include "state/update/update_cubit.h"
#include "views/components/qv_button.h"
#include "views/components/qv_dropdown_selector.h"
#include "views/components/qv_progress_bar.h"
#include "views/components/qv_switch.h"
#include "views/components/qv_theme.h"
#include "views/navigation/view_scope.h"
#include "views/settings/settings_row.h"

#include "state/mcp/mcp_fakes.h"
#include "state/research/research_state_fakes.h"
#include "state/settings/settings_fakes.h"
#include "state/update/update_state_fakes.h"
#include "support/async_wait.h"
#include "support/component_environment.h"
#include "support/fake_package_info.h"
#include "support/fake_preference_store.h"
#include "support/null_local_cache_service.h"
#include "support/qt_printers.h"
#include "support/recording_observability_service.h"
#include "support/reserved_port.h"
#include "support/screen_shots.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTcpSocket>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qv {
namespace {

// The experience-mode keys written in this file spell this owner out, so the constant and those
// strings have to change together. The diagnostics test also searches the copied text for it.
const QString kSettingsOwner = QStringLiteral("ana@example.com");

// All three markets fit on page 1, so a complete load of the catalogue is a single request. "us"
// has to be among them, because the tests expect it as the market selected by default.
PageBo<CatalogStorefrontBo> settingsStorefronts() {
  PageBo<CatalogStorefrontBo> page{.count = 3, .page = 1, .pageSize = 100};
  page.items = {{QStringLiteral("es"), QStringLiteral("España")},
                {QStringLiteral("mx"), QStringLiteral("México")},
                {QStringLiteral("us"), QStringLiteral("Estados Unidos")}};
  return page;
}

// Picks a value as the control itself does: through a copy of its handler, which may replace it.
template <typename Control, typename Value>
void choose(Control* control, Value value) {
  // ASSERT_TRUE returns from this helper only, and needs it to return void. After a failure here
  // the calling test continues with its next line.
  ASSERT_TRUE(control);
  const auto handler = control->params().onChanged;
  handler(value);
}

// Builds the real holders over scripted services, hangs them on the window and puts a real page
// below it, which finds them through the view scope. The tests act on the page's controls and read
// the outcome from the holders, the fakes' records and the texts on screen, with settle() in
// between.
class SettingsPageTest : public ::testing::Test {
 protected:
  SettingsPageTest() {
    // The registry is global state that points at a member of this fixture. It is filled before
    // the page is built, since the about section reads the installed version from it, and the
    // destructor has to clear it.
    registry.publish<PackageInfoPlugin>(std::make_shared<test::FakePackageInfo>());
    setPlatformRegistry(&registry);
    QvTheme::materialTheme().applyTo(*qApp);
    window.resize(1180, 860);
    // The market answer has to be scripted before the holder and the page exist, as the first load
    // takes it. Preferences are then loaded to the end, so the page starts out with settled
    // values.
    catalog->answer(1, Success{settingsStorefronts()});
    settings = provideNow<SettingsCubit>(&window, new SettingsCubit(settingsService, catalog, kSettingsOwner));
    test::await(settings->load());
    mcp = provideNow<McpCubit>(&window, new McpCubit(mcpServer, preferences, true, kSettingsOwner));
    update = provideNow<UpdateCubit>(
        &window, new UpdateCubit(updateService, gate, test::RecordingObservabilityService::create(), clock));
    experience = provideNow<ExperienceCubit>(
        &window, new ExperienceCubit(std::make_shared<SharedPreferencesExperiencePreferencesService>(store),
                                     test::RecordingObservabilityService::create(), kSettingsOwner));
    // The mode must be in the store before initializeFromCache() reads it. With "normal" the write
    // guard lets the MCP actions through; in demo mode they would switch the workspace instead, as
    // a later test shows.
    const bool stored = test::await(
        store->setString(QStringLiteral("workspace.ana@example.com.experience-mode"), QStringLiteral("normal")));
    EXPECT_TRUE(stored);
    experience->initializeFromCache();
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    // Created last, once the four holders can be found from the window.
    page = new SettingsPage(params(SettingsSectionBo::general), &window);
    layout->addWidget(page);
    window.show();
    settle();
  }
  ~SettingsPageTest() override {
    // The page goes first, while the holders it listens to are still alive. Deleting one object
    // can queue the deletion of others, so the queue is flushed three times before the registry
    // pointer is cleared.
    delete page;
    for (int round = 0; round < 3; ++round) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    setPlatformRegistry(nullptr);
  }

  // Plays the part of the page's owner. A click on a section only reports the choice; the page
  // moves on because the callback hands it new parameters with that section. The other callbacks
  // just leave a word in opened for the tests to compare.
  SettingsPage::Params params(SettingsSectionBo section) {
    return {.section = section,
            .onSectionSelected = [this](SettingsSectionBo chosen) {
              selected.push_back(chosen);
              page->setParams(params(chosen));
            },
            .onOpenDocumentation = [this] { opened << QStringLiteral("documentation"); },
            .onOpenSupport = [this] { opened << QStringLiteral("support"); },
            .onSendFeedback = [this] { opened << QStringLiteral("feedback"); }};
  }
  // Changes the section from outside, as navigation would, so nothing is added to selected.
  void show(SettingsSectionBo section) {
    page->setParams(params(section));
    settle();
  }
  // Runs what is queued, and lets a replaced card go.
  void settle() {
    // Handling one event can queue the next, for example a finished save that rebuilds a card and
    // discards the old one. Several rounds let such chains run out without waiting for real time.
    for (int round = 0; round < 8; ++round) {
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
  template <typename T = QWidget>
  T* find(const char* name) const {
    return page->findChild<T*>(QString::fromLatin1(name));
  }
  // Searches only the card on display, so a title from another section gives null. Rows belong to
  // their card, and a pointer to one must not be used after the section has changed.
  SettingsRow* rowTitled(const QString& title) const {
    for (SettingsRow* row : page->card()->findChildren<SettingsRow*>())
      if (row->title() == title) return row;
    return nullptr;
  }
  QvButton* button(const char* name) const { return find<QvButton>(name); }
  void press(const char* name) {
    QvButton* target = button(name);
    ASSERT_TRUE(target) << name;
    // The handler below is called directly, past the button's own check, so whether it is active
    // must be asserted here. Otherwise a locked button would still appear to work.
    ASSERT_TRUE(target->isActive()) << name;
    target->params().onPressed();
    settle();
  }
  void toggle(const char* name) {
    QvSwitch* target = find<QvSwitch>(name);
    ASSERT_TRUE(target) << name;
    ASSERT_TRUE(target->isActive()) << name;
    // Unlike press(), this is a real click, so the switch computes the opposite value itself and
    // passes it to its handler.
    QTest::mouseClick(target, Qt::LeftButton);
    settle();
  }
  void submit(const char* name, const QString& text) {
    auto* field = find<QLineEdit>(name);
    ASSERT_TRUE(field) << name;
    // Setting the text alone is not a submission; the Return key that follows is what makes the
    // field hand its value over.
    field->setText(text);
    QTest::keyClick(field, Qt::Key_Return);
    settle();
  }
  void snapshot(const QString& name) {
    EXPECT_TRUE(window.grab().save(test::shotPath(QStringLiteral("hB"), QStringLiteral("settings_%1.png").arg(name))));
  }

  test::ComponentEnvironment environment;
  PluginRegistry registry;
  VirtualClock clock;
  // Members are built in the order they are declared: preferences is made from store, and
  // mcpServer from research, so those two have to stay above the objects that use them.
  std::shared_ptr<test::FakePreferenceStore> store = test::FakePreferenceStore::create();
  std::shared_ptr<DesktopPreferencesService> preferences =
      std::make_shared<SharedPreferencesDesktopPreferencesService>(store);
  std::shared_ptr<test::ScriptedSettingsService> settingsService = test::ScriptedSettingsService::create();
  std::shared_ptr<test::ScriptedProductCatalogService> catalog = test::ScriptedProductCatalogService::create();
  std::shared_ptr<test::ScriptedResearchService> research = test::ScriptedResearchService::create();
  std::shared_ptr<test::ScriptedMcpServer> mcpServer =
      std::make_shared<test::ScriptedMcpServer>(research, std::make_shared<test::NullLocalCacheService>());
  std::shared_ptr<test::ScriptedUpdateService> updateService = test::ScriptedUpdateService::create();
  std::shared_ptr<DesktopUpdateGateService> gate = std::make_shared<DesktopUpdateGateService>();
  // Declared after the services, so it is destroyed before them, and whatever hangs below it can
  // still reach them while it goes.
  QWidget window;
  SettingsCubit* settings = nullptr;
  McpCubit* mcp = nullptr;
  UpdateCubit* update = nullptr;
  ExperienceCubit* experience = nullptr;
  SettingsPage* page = nullptr;
  std::vector<SettingsSectionBo> selected;
  QStringList opened;
};

TEST_F(SettingsPageTest, theListNamesEverySectionAndAClickShowsItsCardWithItsOwnScrollPosition) {
  const std::vector<std::pair<const char*, QString>> sections = {
      {"general", QStringLiteral("General")},   {"appearance", QStringLiteral("Apariencia")},
      {"data", QStringLiteral("Datos")},        {"mcp", QStringLiteral("MCP")},
      {"privacy", QStringLiteral("Privacidad")}, {"about", QStringLiteral("Acerca de")}};
  EXPECT_EQ(find<QLabel>("settingsHeading")->text(), QStringLiteral("Settings"));
  EXPECT_EQ(find("settingsNavigation")->width(), SettingsPage::kNavigationWidth);
  for (const auto& [name, label] : sections) {
    SCOPED_TRACE(name);
    // find() takes a plain character pointer. The converted name is a temporary that lives until
    // the end of this statement, which is long enough for the lookup but not for keeping the
    // pointer.
    QWidget* entry = find((QStringLiteral("settingsSection_") + QString::fromLatin1(name)).toLatin1().constData());
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->accessibleName(), label);
    QTest::mouseClick(entry, Qt::LeftButton);
    settle();
    EXPECT_EQ(find<QLabel>("settingsSectionTitle")->text(), label);
    EXPECT_EQ(page->card()->objectName(), QStringLiteral("settingsCard_") + QString::fromLatin1(name));
    EXPECT_LE(page->card()->width(), SettingsPage::kContentMaxWidth);
  }
  // There is one report per click, including the first on "general", which was already on display.
  // Choosing the current section is therefore reported like any other.
  EXPECT_EQ(selected.size(), 6u);
  EXPECT_EQ(selected.back(), SettingsSectionBo::about);

  // At a height of 420 the general card no longer fits, which gives the scroll bar a range to work
  // with. The assertion on the maximum makes sure that 60 is a reachable position and not clipped
  // to something smaller.
  window.resize(1180, 420);
  show(SettingsSectionBo::general);
  QScrollBar* bar = page->scrollArea()->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 60);
  bar->setValue(60);
  show(SettingsSectionBo::appearance);
  // Appearance has not been scrolled yet, so it opens at the top rather than inheriting the 60.
  // Returning to general must bring its own 60 back.
  EXPECT_EQ(bar->value(), 0);
  show(SettingsSectionBo::general);
  EXPECT_EQ(bar->value(), 60);
}

TEST_F(SettingsPageTest, theCatalogueLoadsOnceAndItsFailureOffersARetry) {
  EXPECT_EQ(catalog->requested, QList<int>{1});
  auto* storefront = find<QvDropdownSelector<QString>>("settingsStorefront");
  ASSERT_TRUE(storefront);
  EXPECT_FALSE(storefront->params().disabled);
  ASSERT_EQ(storefront->params().values.size(), 3u);
  // The label is the market's name with its code in capitals, while the value passed around stays
  // the lower-case "mx".
  EXPECT_EQ(storefront->params().labelOf(QStringLiteral("mx")), QStringLiteral("México (MX)"));
  EXPECT_EQ(storefront->params().value, QStringLiteral("us"));
  EXPECT_EQ(storefront->params().placeholder, QStringLiteral("Seleccionar"));
  EXPECT_FALSE(storefront->params().searchable);

  // A stored market the catalogue lacks shows the placeholder.
  settingsService->loadAnswer = Success{UserPreferencesBo{.defaultStorefront = QStringLiteral("zz")}};
  test::await(settings->load());
  settle();
  EXPECT_EQ(storefront->params().value, std::nullopt);
  choose(storefront, QStringLiteral("mx"));
  settle();
  ASSERT_FALSE(settingsService->saved.isEmpty());
  EXPECT_EQ(settingsService->saved.back().defaultStorefront, QStringLiteral("mx"));

  show(SettingsSectionBo::about);
  show(SettingsSectionBo::general);
  EXPECT_EQ(catalog->requested, QList<int>{1}) << "shown again, not loaded again";

  catalog->answer(1, Failure{AppError(AppErrorCode::serviceUnavailable, QStringLiteral("Mercados no disponibles."))});
  // This is the second request and it fails. The row shows the error in place of its subtitle and
  // hides the selector; the retry then makes the third request, which is what the count of 3 below
  // refers to.
  test::await(settings->loadStorefronts());
  settle();
  EXPECT_EQ(rowTitled(QStringLiteral("Store por defecto"))->subtitle(), QStringLiteral("Mercados no disponibles."));
  EXPECT_FALSE(find<QvDropdownSelector<QString>>("settingsStorefront")->isVisible());
  catalog->answer(1, Success{settingsStorefronts()});
  press("settingsStorefrontRetry");
  EXPECT_EQ(catalog->requested.size(), 3);
  EXPECT_TRUE(find<QvDropdownSelector<QString>>("settingsStorefront")->isVisible());
  EXPECT_FALSE(button("settingsStorefrontRetry")->isVisible());
}

TEST_F(SettingsPageTest, whileASaveRunsThePreferenceControlsAreLockedAndTheRestStaysUsable) {
  // Keeps the save pending so that the locked state can be examined. Everything down to the
  // release of the gate is checked while the status is saving.
  settingsService->gate.hold(true);
  choose(find<QvDropdownSelector<int>>("settingsPageSize"), 25);
  settle();
  ASSERT_EQ(settings->state().status, SettingsStatus::saving);
  EXPECT_TRUE(find<QvProgressBar>("settingsProgress")->isVisible());
  for (const char* name : {"settingsStorefront", "settingsPageSize", "settingsStartup", "settingsChannel"}) {
    // The four selectors carry different value types, so their common base class is used to test
    // them in one loop.
    auto* select = find<QvDropdownSelectorBase>(name);
    ASSERT_TRUE(select) << name;
    EXPECT_FALSE(select->isInteractive()) << name;
  }
  EXPECT_FALSE(find<QvSwitch>("settingsAutomaticChecks")->isActive());
  EXPECT_FALSE(button("settingsReset")->isActive());
  EXPECT_TRUE(button("settingsUpdateAction") == nullptr);  // the update row is in the about card

  // The lock has to follow the user into other sections, but only for controls that write
  // preferences. Account links, diagnostics, the MCP controls and the update check do not depend
  // on the save and stay usable.
  show(SettingsSectionBo::privacy);
  EXPECT_FALSE(find<QvSwitch>("settingsTelemetry")->isActive());
  EXPECT_TRUE(button("settingsPasswordLink")->isActive());
  EXPECT_TRUE(button("settingsChangeEmail")->isActive());
  EXPECT_TRUE(button("settingsCopyDiagnostics")->isActive());
  show(SettingsSectionBo::mcp);
  EXPECT_TRUE(find<QvSwitch>("settingsMcpEnabled")->isActive());
  EXPECT_TRUE(find<QLineEdit>("settingsMcpPort")->isEnabled());
  EXPECT_TRUE(button("settingsMcpCopy")->isActive());
  show(SettingsSectionBo::about);
  EXPECT_TRUE(button("settingsUpdateAction")->isActive());

  settingsService->gate.hold(false);
  settle();
  EXPECT_FALSE(find<QvProgressBar>("settingsProgress")->isVisible());
  EXPECT_TRUE(find<QLabel>("settingsMessage")->isVisible());
  EXPECT_EQ(find<QLabel>("settingsMessage")->text(), QStringLiteral("Preferencias guardadas."));
  EXPECT_EQ(settingsService->saved.back().pageSize, 25);

  // A failed save shows the previous value again; its error is the home page's toast, not here.
  settingsService->saveAnswer = Result<UserPreferencesBo>(Failure{AppError::genericFailure()});
  show(SettingsSectionBo::privacy);
  toggle("settingsTelemetry");
  EXPECT_TRUE(find<QvSwitch>("settingsTelemetry")->params().value);
  EXPECT_FALSE(find<QLabel>("settingsMessage")->isVisible());
}

TEST_F(SettingsPageTest, betaIsOfferedOnlyAfterAnEligibleCheckAndCheckingUsesTheStoredChannel) {
  // Beta is already the stored choice, yet no check has shown that this installation may use it.
  // The selector therefore offers and shows only stable, although the preference itself is
  // unchanged.
  settingsService->loadAnswer = Success{UserPreferencesBo{.updateChannel = UpdateChannel::beta}};
  test::await(settings->load());
  settle();
  auto* channel = find<QvDropdownSelector<UpdateChannel>>("settingsChannel");
  EXPECT_EQ(channel->params().values, std::vector{UpdateChannel::stable});
  EXPECT_EQ(channel->params().value, UpdateChannel::stable);
  EXPECT_EQ(channel->params().labelOf(UpdateChannel::stable), QStringLiteral("Producción"));

  show(SettingsSectionBo::about);
  updateService->checkAnswers.push_back(Success{test::releaseCheck(test::testManifest())});
  press("settingsUpdateAction");
  // The check goes out for beta, the stored channel, and not for the stable one that the selector
  // was showing. Its answer is what makes beta available.
  EXPECT_EQ(updateService->calls, QStringList{QStringLiteral("check beta")});

  show(SettingsSectionBo::general);
  // Looked up again because changing the section replaced the card, and the earlier pointer
  // belonged to the old one.
  channel = find<QvDropdownSelector<UpdateChannel>>("settingsChannel");
  EXPECT_EQ(channel->params().values, (std::vector{UpdateChannel::stable, UpdateChannel::beta}));
  EXPECT_EQ(channel->params().value, UpdateChannel::beta);
  // Choosing a channel starts a check by itself, so its answer has to be queued before the choice
  // is made. The service records the stable channel as "production".
  updateService->checkAnswers.push_back(Success{test::noRelease()});
  choose(channel, UpdateChannel::stable);
  settle();
  EXPECT_EQ(settingsService->saved.back().updateChannel, UpdateChannel::stable);
  EXPECT_EQ(updateService->calls.back(), QStringLiteral("check production"));
}

TEST_F(SettingsPageTest, theMcpControlsDriveTheServerAndShowItsStateAndErrors) {
  show(SettingsSectionBo::mcp);
  // The row is kept for the whole test, which works because the MCP section stays on display; its
  // subtitle is updated in place.
  SettingsRow* server = rowTitled(QStringLiteral("Servidor MCP local"));
  EXPECT_EQ(server->subtitle(), QStringLiteral("Deshabilitado por defecto y limitado a localhost."));
  EXPECT_EQ(rowTitled(QStringLiteral("Endpoint"))->subtitle(), QStringLiteral("http://127.0.0.1:47831/mcp"));
  EXPECT_FALSE(find("settingsMcpDiagnostics")->isVisible());
  EXPECT_EQ(find<QLineEdit>("settingsMcpPort")->width(), SettingsPage::kFieldWidth);

  // A port that is not a number submits the current one again.
  submit("settingsMcpPort", QStringLiteral("abc"));
  EXPECT_EQ(find<QLineEdit>("settingsMcpPort")->text(), QStringLiteral("47831"));
  submit("settingsMcpPort", QStringLiteral("8080"));
  EXPECT_EQ(mcp->state().configuration.port, 8080);
  submit("settingsMcpRequestLimit", QStringLiteral("5"));
  // 5 is not accepted and the field returns to 60, the limit in force. 120 is accepted, so the
  // field must always end up showing what the configuration really holds.
  EXPECT_EQ(find<QLineEdit>("settingsMcpRequestLimit")->text(), QStringLiteral("60"));
  submit("settingsMcpRequestLimit", QStringLiteral("120"));
  EXPECT_EQ(mcp->state().configuration.requestsPerMinute, 120);
  toggle("settingsMcpStartWithApp");
  EXPECT_TRUE(mcp->state().configuration.startWithApp);

  toggle("settingsMcpEnabled");
  ASSERT_EQ(mcp->state().status, McpServerStatusBo::running);
  EXPECT_EQ(server->subtitle(), QStringLiteral("Activo en http://127.0.0.1:8080/mcp"));
  // The port cannot be edited while the server listens on it; the request limit can be changed at
  // any time.
  EXPECT_FALSE(find<QLineEdit>("settingsMcpPort")->isEnabled());
  EXPECT_TRUE(find<QLineEdit>("settingsMcpRequestLimit")->isEnabled());
  // The first three figures of the row come from these counters, and the fourth is the number of
  // audit entries, here the one recorded on the next line.
  mcpServer->counters = McpDiagnosticsBo{.totalRequests = 12, .rejectedRequests = 2, .activeRequests = 1};
  mcpServer->recordAudit(QStringLiteral("add_keywords"), true, std::nullopt);
  mcpServer->recordMutation(QStringLiteral("add_keywords"));
  settle();
  EXPECT_TRUE(find("settingsMcpDiagnostics")->isVisible());
  EXPECT_EQ(rowTitled(QStringLiteral("Diagnóstico local"))->subtitle(),
            QStringLiteral("12 solicitudes · 2 rechazadas · 1 activas · 1 operaciones auditadas"));

  press("settingsMcpCopy");
  // The text is compared in full, including its indentation by one space, because it is meant to
  // be pasted into a configuration. The address carries the port 8080 submitted above, not the
  // default.
  EXPECT_EQ(QApplication::clipboard()->text(),
            QStringLiteral("{\n \"mcpServers\": {\n  \"quorvanta\": {\n   \"url\": \"http://127.0.0.1:8080/mcp\"\n  }\n }\n}"));
  press("settingsMcpDocumentation");
  EXPECT_EQ(opened, QStringList{QStringLiteral("documentation")});
  snapshot(QStringLiteral("mcp_running"));

  toggle("settingsMcpEnabled");
  // Scripted while the server is off, so that the next switch-on is the start that fails.
  mcpServer->startAnswer = Result<QString>(Failure{AppError(AppErrorCode::conflict, QStringLiteral("El puerto MCP ya está en uso."))});
  toggle("settingsMcpEnabled");
  EXPECT_TRUE(find<QLabel>("settingsMcpError")->isVisible());
  EXPECT_EQ(find<QLabel>("settingsMcpError")->text(), QStringLiteral("El puerto MCP ya está en uso."));
  EXPECT_FALSE(find("settingsMcpDiagnostics")->isVisible());
  // The server stays enabled, so the switch reads on beside the error and the next launch tries
  // again; off and on tries at once.
  EXPECT_TRUE(mcp->state().configuration.enabled);
  EXPECT_TRUE(find<QvSwitch>("settingsMcpEnabled")->params().value);
  snapshot(QStringLiteral("mcp_error"));
  mcpServer->startAnswer.reset();
  // The switch still reads on after the failed start, so this toggle turns it off, and the stored
  // preference has to follow. Only the toggle after it tries to start again, now without the
  // scripted failure.
  toggle("settingsMcpEnabled");
  EXPECT_FALSE(find<QvSwitch>("settingsMcpEnabled")->params().value);
  EXPECT_FALSE(preferences->readMcpEnabled(kSettingsOwner));
  toggle("settingsMcpEnabled");
  EXPECT_EQ(mcp->state().status, McpServerStatusBo::running);
  EXPECT_TRUE(find<QvSwitch>("settingsMcpEnabled")->params().value);
}

TEST_F(SettingsPageTest, afterARestartWithoutStartingWithTheAppTheSwitchReadsOffAndTheNextLaunchStartsNothing) {
  // Stores the situation left by an earlier session: the server was enabled, but not set to start
  // with the application. Both values must be saved before the first launch reads them.
  ASSERT_TRUE(test::await(preferences->saveMcpEnabled(kSettingsOwner, true)));
  ASSERT_TRUE(test::await(preferences->saveMcpStartWithApp(kSettingsOwner, false)));
  QWidget holder;
  provideNow<ExperienceCubit>(&holder, new ExperienceCubit(std::make_shared<SharedPreferencesExperiencePreferencesService>(store),
                                                           test::RecordingObservabilityService::create(), kSettingsOwner));
  lookup<ExperienceCubit>(&holder)->initializeFromCache();
  // Each launch is a new workspace under the window: its own holder and page.
  const auto launch = [&](std::unique_ptr<QWidget>& workspace) {
    workspace = std::make_unique<QWidget>(&holder);
    auto* cubit = provideNow<McpCubit>(workspace.get(), new McpCubit(mcpServer, preferences, true, kSettingsOwner));
    test::await(cubit->initialize());
    new SettingsPage({.section = SettingsSectionBo::mcp}, workspace.get());
    settle();
    return cubit;
  };
  const auto control = [](const std::unique_ptr<QWidget>& workspace, const char* name) {
    return workspace->findChild<QvSwitch*>(QString::fromLatin1(name));
  };
  std::unique_ptr<QWidget> first;
  McpCubit* restarted = launch(first);
  QvSwitch* enabled = control(first, "settingsMcpEnabled");
  ASSERT_TRUE(enabled);
  // Initialising turns the leftover "enabled" off both in the state and in the store. If only the
  // state changed, the next launch would find the old value again.
  EXPECT_FALSE(restarted->state().configuration.enabled);
  EXPECT_FALSE(preferences->readMcpEnabled(kSettingsOwner));
  EXPECT_FALSE(enabled->params().value);
  EXPECT_TRUE(mcpServer->calls.isEmpty());

  // Asking only to start with the application starts nothing now nor at the next launch: the
  // switch read off.
  choose(control(first, "settingsMcpStartWithApp"), true);
  settle();
  EXPECT_TRUE(restarted->state().configuration.startWithApp);
  // Ends the first launch together with its holder and page. The pointers restarted and enabled
  // are not valid after this, which is why enabled is looked up again in the second workspace.
  first.reset();
  std::unique_ptr<QWidget> second;
  McpCubit* next = launch(second);
  EXPECT_TRUE(mcpServer->calls.filter(QStringLiteral("start")).isEmpty());
  EXPECT_FALSE(next->state().configuration.enabled);
  enabled = control(second, "settingsMcpEnabled");
  EXPECT_FALSE(enabled->params().value);
  choose(enabled, true);
  settle();
  EXPECT_EQ(mcpServer->calls.filter(QStringLiteral("start")), QStringList{QStringLiteral("start 47831")});
  EXPECT_TRUE(enabled->params().value);
}

TEST_F(SettingsPageTest, theMcpFiguresAreTheServersOnceAWriteHasEnded) {
  // Makes the scripted server open a real port, since this test sends it an HTTP request over a
  // socket.
  mcpServer->listens = true;
  research->addAnswer = Success{BatchKeywordResultBo{.added = 1}};
  // Holds the keyword write inside the research service, so the request stays active long enough
  // to compare the figures during and after it.
  research->writeGate.hold(true);
  show(SettingsSectionBo::mcp);
  const test::ReservedPort reserved;
  // A port chosen for this run replaces the default, so the test does not depend on 47831 being
  // free on the machine.
  const quint16 port = reserved.port();
  submit("settingsMcpPort", QString::number(port));
  toggle("settingsMcpEnabled");
  ASSERT_EQ(mcp->state().status, McpServerStatusBo::running);

  QTcpSocket assistant;
  QByteArray answer;
  // The reply can arrive in several pieces, so they are collected and the final check looks
  // through everything received so far.
  QObject::connect(&assistant, &QTcpSocket::readyRead, [&] { answer += assistant.readAll(); });
  assistant.connectToHost(QHostAddress::LocalHost, port);
  const QByteArray body =
      R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"add_keywords","arguments":)"
      R"({"context_uuid":"c1","keywords":["foto"],"idempotency_key":"key-0001"}}})";
  // The socket may still be connecting; Qt buffers what is written and sends it once the
  // connection stands. Content-Length is taken from the body, as the server could not tell where
  // the request ends if the two differed.
  assistant.write("POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
                  "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
                  "\r\n\r\n" + body);
  // One waiter at the gate shows that the request has passed through the server and reached the
  // write. Only then do the figures have to read 1 active and 0 audited.
  ASSERT_TRUE(test::pumpUntil([&] { return research->writeGate.waiting() == 1; }));
  settle();
  auto* diagnostics = find<SettingsRow>("settingsMcpDiagnostics");
  EXPECT_EQ(diagnostics->subtitle(), QStringLiteral("1 solicitudes · 0 rechazadas · 1 activas · 0 operaciones auditadas"));

  research->writeGate.hold(false);
  ASSERT_TRUE(test::pumpUntil([&] { return answer.contains(R"("added":1)"); }));
  settle();
  // After the write the request is no longer active and has one audit entry, so the row moves from
  // "1 activas · 0" to "0 activas · 1". Comparing the holder with the server rules out figures
  // read before the write had ended.
  EXPECT_EQ(mcp->state().mutationSequence, 1);
  EXPECT_EQ(mcp->state().diagnostics, mcpServer->diagnostics());
  EXPECT_EQ(mcp->state().auditCount, mcpServer->auditEntries().size());
  EXPECT_EQ(diagnostics->subtitle(), QStringLiteral("1 solicitudes · 0 rechazadas · 0 activas · 1 operaciones auditadas"));
}

TEST_F(SettingsPageTest, inDemoModeTheMcpActionsSwitchTheWorkspaceInsteadOfRunning) {
  const bool demo = test::await(
      store->setString(QStringLiteral("workspace.ana@example.com.experience-mode"), QStringLiteral("demo")));
  ASSERT_TRUE(demo);
  // A second holder is needed because the fixture's own has already read the normal mode. This one
  // reads "demo" from the same store.
  auto* demoExperience = new ExperienceCubit(std::make_shared<SharedPreferencesExperiencePreferencesService>(store),
                                             test::RecordingObservabilityService::create(), kSettingsOwner);
  demoExperience->initializeFromCache();
  ASSERT_EQ(demoExperience->state().mode, ExperienceMode::demo);
  QWidget holder;
  provideNow<ExperienceCubit>(&holder, demoExperience);
  // The fixture's MCP holder is shared, so the test can see that its state did not change. The
  // separate top widget gives this page the demo holder without touching the fixture's window.
  provideBorrowed<McpCubit>(&holder, mcp);
  auto* demoPage = new SettingsPage({.section = SettingsSectionBo::mcp}, &holder);
  QvSwitch* enabled = demoPage->findChild<QvSwitch*>(QStringLiteral("settingsMcpEnabled"));
  // The guard uses up this action: the mode changes to normal, but the server is neither called
  // nor enabled. The user has to flip the switch again in the normal workspace.
  choose(enabled, true);
  settle();
  EXPECT_TRUE(mcpServer->calls.isEmpty());
  EXPECT_FALSE(mcp->state().configuration.enabled);
  EXPECT_EQ(demoExperience->state().mode, ExperienceMode::normal) << "the guard switched the workspace";
}

TEST_F(SettingsPageTest, theUpdateRowFollowsTheUpdateStatus) {
  show(SettingsSectionBo::about);
  struct Case {
    UpdateStatus status;
    QString title;
    std::optional<QString> action;  // none: a progress bar
  };
  const UpdateManifestBo release = test::testManifest();
  // Available and required releases read alike, and installing falls back to the texts of idle.
  // The three states without an action are those with work in progress, where a bar takes the
  // button's place.
  const std::vector<Case> cases = {
      {UpdateStatus::idle, QStringLiteral("Actualizaciones"), QStringLiteral("Comprobar")},
      {UpdateStatus::checking, QStringLiteral("Comprobando actualizaciones…"), std::nullopt},
      {UpdateStatus::upToDate, QStringLiteral("Quorvanta está actualizado"), QStringLiteral("Comprobar")},
      {UpdateStatus::optionalAvailable, QStringLiteral("Nueva versión 2.4.0"), QStringLiteral("Descargar")},
      {UpdateStatus::required, QStringLiteral("Nueva versión 2.4.0"), QStringLiteral("Descargar")},
      {UpdateStatus::readyToInstall, QStringLiteral("Actualización lista para instalar"),
       QStringLiteral("Instalar y reiniciar")},
      {UpdateStatus::downloading, QStringLiteral("Descargando actualización"), std::nullopt},
      {UpdateStatus::verifying, QStringLiteral("Verificando actualización"), std::nullopt},
      {UpdateStatus::failed, QStringLiteral("No se pudo completar la actualización"), QStringLiteral("Comprobar")},
      {UpdateStatus::installing, QStringLiteral("Actualizaciones"), QStringLiteral("Comprobar")},
  };
  SettingsRow* row = find<SettingsRow>("settingsUpdates");
  for (const Case& c : cases) {
    SCOPED_TRACE(row->title().toStdString());
    // Each state carries the same check and the same progress, so any difference between the cases
    // can only come from the status.
    UpdateState state{.status = c.status, .check = test::releaseCheck(release), .progress = 0.4};
    update->emit(state);
    settle();
    EXPECT_EQ(row->title(), c.title);
    EXPECT_EQ(row->subtitle(), release.releaseNotes);
    EXPECT_EQ(button("settingsUpdateAction")->isVisible(), c.action.has_value());
    EXPECT_EQ(find<QvProgressBar>("settingsUpdateProgress")->isVisible(), !c.action.has_value());
    if (c.action) {
      EXPECT_EQ(button("settingsUpdateAction")->params().label, *c.action);
    }
    EXPECT_EQ(button("settingsUpdateFallback")->isVisible(), c.status == UpdateStatus::failed);
  }
  update->emit(UpdateState{.status = UpdateStatus::downloading, .progress = 0.4});
  settle();
  EXPECT_EQ(find<QvProgressBar>("settingsUpdateProgress")->params().value, 0.4);
  EXPECT_EQ(find<QvProgressBar>("settingsUpdateProgress")->width(), SettingsPage::kUpdateProgressWidth);

  // The failed case in the loop had a check but no error and kept the release notes. With an error
  // present, its message has to appear as the subtitle.
  update->emit(UpdateState{.status = UpdateStatus::failed, .error = AppError::genericFailure()});
  settle();
  EXPECT_EQ(row->subtitle(), AppError::genericFailure().message());
  snapshot(QStringLiteral("about_update_failed"));
  // The fallback is offered after a failure only, and leads to the download page instead of trying
  // the update again.
  press("settingsUpdateFallback");
  EXPECT_EQ(updateService->calls.back(), QStringLiteral("downloadPage"));
}

TEST_F(SettingsPageTest, theAboutAndPrivacyEntriesCallTheirActionsAndCopyNothingOfTheUser) {
  show(SettingsSectionBo::about);
  EXPECT_EQ(find<SettingsRow>("settingsVersion")->subtitle(), QStringLiteral("Versión 2.4.1 · build 317"));
  press("settingsDocumentation");
  press("settingsSupport");
  press("settingsFeedback");
  EXPECT_EQ(opened, (QStringList{QStringLiteral("documentation"), QStringLiteral("support"), QStringLiteral("feedback")}));
  press("settingsLicenses");
  // press() has returned while the box is still open, so the dialog does not block. It is found as
  // a child of the page and has to be closed here, before the section changes.
  auto* licenses = page->findChild<QMessageBox*>(QStringLiteral("settingsLicensesDialog"));
  ASSERT_TRUE(licenses);
  EXPECT_TRUE(licenses->informativeText().contains(QStringLiteral("QCoro")));
  licenses->close();

  show(SettingsSectionBo::privacy);
  toggle("settingsTelemetry");
  EXPECT_FALSE(settingsService->saved.back().telemetryEnabled);
  press("settingsCopyDiagnostics");
  const QString copied = QApplication::clipboard()->text();
  // The comparison stops at the timestamp, whose value depends on when the button was pressed. The
  // fixed instant below covers the format of that last field.
  EXPECT_TRUE(copied.startsWith(
      QStringLiteral("{\"environment\":\"pro\",\"version\":\"2.4.1\",\"build\":\"317\",\"platform\":\"macos\",\"timestamp\":\"")))
      << copied.toStdString();
  EXPECT_FALSE(copied.contains(kSettingsOwner));
  // The instant is 1,700,000,000 seconds and 123 milliseconds after the epoch, which is
  // 22:13:20.123 UTC on 14 November 2023. The milliseconds must be kept, and the trailing Z marks
  // the time as UTC.
  EXPECT_EQ(SettingsPage::diagnosticSummary({.appName = {}, .packageName = {}, .version = QStringLiteral("1.0"), .buildNumber = QStringLiteral("7")},
                                            Instant(std::chrono::milliseconds(1'700'000'000'123))),
            QStringLiteral("{\"environment\":\"pro\",\"version\":\"1.0\",\"build\":\"7\",\"platform\":\"macos\","
                           "\"timestamp\":\"2023-11-14T22:13:20.123Z\"}"));

  // Without version information the row says so.
  setPlatformRegistry(nullptr);
  // The about card is already gone by now, but going through another section first makes sure a
  // new one is built, and with it the version is looked up without a registry.
  show(SettingsSectionBo::general);
  show(SettingsSectionBo::about);
  EXPECT_EQ(find<SettingsRow>("settingsVersion")->subtitle(), QStringLiteral("No se pudo consultar la versión instalada."));
}

TEST_F(SettingsPageTest, everySectionRendersForALook) {
  for (const auto& [section, name] : std::vector<std::pair<SettingsSectionBo, QString>>{
           {SettingsSectionBo::general, QStringLiteral("general")},
           {SettingsSectionBo::appearance, QStringLiteral("appearance")},
           {SettingsSectionBo::data, QStringLiteral("data")},
           {SettingsSectionBo::mcp, QStringLiteral("mcp")},
           {SettingsSectionBo::privacy, QStringLiteral("privacy")},
           {SettingsSectionBo::about, QStringLiteral("about")}}) {
    // No texts are checked here. The test fails only if a picture cannot be saved; its use is to
    // give a person one image of each section.
    show(section);
    snapshot(name);
  }
  // Holds the save so that the first picture shows the locked controls and the progress bar.
  // Releasing the gate and settling then gives the second picture its confirmation message.
  settingsService->gate.hold(true);
  show(SettingsSectionBo::general);
  choose(find<QvDropdownSelector<int>>("settingsPageSize"), 100);
  settle();
  snapshot(QStringLiteral("general_saving"));
  settingsService->gate.hold(false);
  settle();
  snapshot(QStringLiteral("general_saved"));
}

}  // namespace
}  // namespace qv
