// When a session's workspace goes — a sign-out, an expiry, a mode switch — nothing opened over it
// stays: the real root view, holders and local store against a loopback backend, with the keyword
// table's dialogs, the data dialog, the competitor drawer, an opportunity's detail and a context
// menu open over a new user's demo workspace. An edited note stays that user's local copy and opens
// again for them. After an expiry and a restart, another user's sign-in leaves nothing cached of
// the first. A session whose renewal the backend refuses before a note's save goes out ends at
// once, and the note waits for its owner. The sign-in form that follows a first start, a sign-out
// or an expiry takes the typing at once. Screenshots go to qv_session_end in the shots folder.
#include "bootstrap/configure_dependencies.h"
#include "bootstrap/quorvanta.h"
#include "services/auth/authentication_service.h"
#include "services/auth/session_expiration_service.h"
#include "services/settings/desktop_preferences_service.h"
#include "services/storage/local_cache_service.h"
#include "services/storage/draft_store.h"
#include "state/auth/global_cubit.h"
#include "state/data/data_portability_cubit.h"
#include "state/experience/experience_cubit.h"
#include "state/keywords/keywords_cubit.h"
#include "state/onboarding/onboarding_cubit.h"
#include "state/update/update_cubit.h"
#include "views/auth/auth_page.h"
#include "views/auth/auth_text_field.h"
#include "views/components/qv_button.h"
#include "views/components/qv_icon_button.h"
#include "views/components/qv_context_menu.h"
#include "views/components/qv_modal_presenter.h"
#include "views/components/qv_overlay_layer.h"
#include "views/data/data_portability_dialog.h"
#include "views/home/home_page.h"
#include "views/home/workspace_content.h"
#include "views/keyword_dashboard/keyword_cells.h"
#include "views/keyword_dashboard/keyword_columns_dialog.h"
#include "views/keyword_dashboard/keyword_competitor_drawer.h"
#include "views/keyword_dashboard/keyword_tag_manager.h"
#include "views/navigation/view_scope.h"
#include "views/onboarding/onboarding_page.h"
#include "views/research/keyword_opportunities_panel.h"
#include "views/shell/app_sidebar.h"
#include "views/shell/global_overlay_host.h"
#include "views/shell/sidebar_app_row.h"

#include "new_account_backend.h"
#include "services/research/research_wire_json.h"
#include "support/async_wait.h"
#include "support/component_environment.h"
#include "support/fake_backend.h"
#include "support/fake_platform.h"
#include "support/keyboard_input.h"
#include "support/portfolio_wire_json.h"
#include "support/qt_printers.h"
#include "support/screen_shots.h"
#include "support/valid_app_config.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QRegularExpression>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>

namespace qv {
namespace {

const QString kSessionEndShots = QStringLiteral("qv_session_end");
const QString kNora = QStringLiteral("nora@example.com");
const QString kOtto = QStringLiteral("otto@example.com");
const QString kUnsavedText = QStringLiteral("Borrador sin guardar de Nora 7c1e");
// Where the keyword holder keeps a note left unsaved, in the draft store.
QString keptNoteKey(const QString& keywordUuid) { return QStringLiteral("keyword-note/") + keywordUuid; }

enum class SessionEnd { signOut, expiry, modeSwitch };

std::string sessionEndName(SessionEnd end) {
  switch (end) {
    case SessionEnd::signOut: return "signOut";
    case SessionEnd::expiry: return "expiry";
    case SessionEnd::modeSwitch: return "modeSwitch";
  }
  return "?";
}

class WorkspaceSessionEndTest : public ::testing::Test {
 protected:
  WorkspaceSessionEndTest() { config = test::serveNewAccount(backend, kNora); }
  // Here rather than in the destructor: the program's last answers arrive while a derived
  // fixture's routes and members still exist, and once the backend stops no route runs again.
  void TearDown() override {
    stop();
    backend.stop();
  }

  // The program starts over the same folders: a new locator, store and root view.
  void start() {
    locator = std::make_unique<ServiceLocator>();
    test::await(configureDependencies(*locator, config));
    global = locator->get<GlobalCubit>();
    root = std::make_unique<Quorvanta>(global, *locator);
    root->resize(1440, 900);
    root->show();
    test::await(global->initializeSession());
  }
  void stop() {
    root.reset();
    settle();
    if (locator) test::await(locator->reset());
    locator.reset();
  }
  static void settle() {
    for (int round = 0; round < 3; ++round) {
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }

  // Signs `email` in (past the first-run guide the first time) and waits for the workspace, the
  // version check and the first demo app's keyword table.
  void signIn(const QString& email) {
    signInOnly(email);
    openFirstApp();
  }
  void signInOnly(const QString& email) {
    test::answerSignInOf(backend, email);
    auto* onboarding = lookup<OnboardingCubit>(root.get());
    ASSERT_TRUE(onboarding);
    ASSERT_TRUE(test::pumpUntil([&] { return onboarding->state().status != OnboardingStatus::initializing; }));
    if (onboarding->state().status == OnboardingStatus::visible) {
      ASSERT_TRUE(test::pumpUntil([&] { return !root->findChildren<OnboardingPage*>().isEmpty(); }));
      for (int slide = 0; slide < 3; ++slide) test::await(onboarding->next());
    }
    test::await(global->login(email, QStringLiteral("secreto-largo")));
    ASSERT_TRUE(global->state().isAuthenticated());
  }
  void openFirstApp() {
    ASSERT_TRUE(test::pumpUntil([&] { return home() != nullptr; }));
    auto* update = lookup<UpdateCubit>(root.get());
    ASSERT_TRUE(update);
    ASSERT_TRUE(test::pumpUntil([&] { return update->state().status == UpdateStatus::upToDate; }));
    HomePage* page = home();
    AppSidebar* sidebar = page->sidebarView();
    ASSERT_TRUE(test::pumpUntil([&] { return !sidebar->params().folders.isEmpty(); }));
    const QString first = sidebar->params().appsByFolder.value(sidebar->params().folders.first().id).first().id;
    SidebarAppRow* row = sidebar->appRow(first);
    ASSERT_TRUE(row);
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() / 3, row->height() / 2));
    auto* keywords = lookup<KeywordsCubit>(page);
    ASSERT_TRUE(keywords);
    ASSERT_TRUE(test::pumpUntil([&] { return keywords->state().page && !keywords->state().page->items.isEmpty(); }));
  }

  HomePage* home() const {
    for (auto* page : root->findChildren<HomePage*>())
      if (page->isVisible()) return page;
    return nullptr;
  }
  QvOverlayLayer* layer() const { return QvOverlayLayer::of(root.get()); }
  // The modals standing in the window's layer now.
  QList<QvModalPresenter*> openModals() const {
    QList<QvModalPresenter*> open;
    for (auto* presenter : layer()->findChildren<QvModalPresenter*>(QString(), Qt::FindDirectChildrenOnly))
      if (!presenter->isClosed() && layer()->hasEntry(presenter)) open << presenter;
    return open;
  }
  // The modal that the last opening added.
  QvModalPresenter* newest(const QList<QvModalPresenter*>& before) const {
    QvModalPresenter* found = nullptr;
    for (auto* presenter : openModals())
      if (!before.contains(presenter)) found = presenter;
    return found;
  }
  void shoot(const QString& name) {
    settle();
    root->grab().save(test::shotPath(kSessionEndShots, name + QStringLiteral(".png")));
  }

  // The note dialog's form of the first keyword, with its field.
  static QPlainTextEdit* noteField(QvModalPresenter* note) {
    auto* form = note ? note->findChild<KeywordNoteForm*>() : nullptr;
    return form ? form->field() : nullptr;
  }
  TrackedKeywordBo firstKeyword() const { return lookup<KeywordsCubit>(home())->state().page->items.first(); }
  QvModalPresenter* openNote() {
    QPointer<QvModalPresenter> note;
    detach(showNoteDialog(home(), firstKeyword(), [&](QvModalPresenter* shown) { note = shown; }));
    settle();
    return note;
  }

  test::ComponentEnvironment env;
  test::FakePlatform platform;
  test::FakeBackend backend;
  AppConfig config;
  std::unique_ptr<ServiceLocator> locator;
  std::shared_ptr<GlobalCubit> global;
  std::unique_ptr<Quorvanta> root;
};

class WorkspaceOverlaysTest : public WorkspaceSessionEndTest, public ::testing::WithParamInterface<SessionEnd> {};

// Every kind of overlay the workspace opens, all open at once over a new user's demo workspace,
// closes when the workspace goes, whichever way it goes; the edited note is kept for that user
// and opens again for them.
TEST_P(WorkspaceOverlaysTest, everyOverlayOfTheWorkspaceClosesWhenItGoesAndAnEditedNoteStaysTheUsers) {
  const SessionEnd end = GetParam();
  start();
  signIn(kNora);
  HomePage* page = home();
  ASSERT_TRUE(page);
  auto* keywords = lookup<KeywordsCubit>(page);
  const TrackedKeywordBo keyword = firstKeyword();
  QWidget* anchor = page->workspaceContent();

  std::vector<std::pair<QString, QPointer<QWidget>>> overlays;
  const auto opened = [&](const QString& name, QWidget* overlay) {
    ASSERT_TRUE(overlay) << name.toStdString();
    ASSERT_TRUE(layer()->hasEntry(overlay)) << name.toStdString();
    overlays.emplace_back(name, overlay);
  };
  QvModalPresenter* note = openNote();
  opened(QStringLiteral("note dialog"), note);
  ASSERT_TRUE(noteField(note));
  noteField(note)->setPlainText(kUnsavedText);

  QList<QvModalPresenter*> before = openModals();
  detach(showTagManager(anchor));
  settle();
  opened(QStringLiteral("tag manager"), newest(before));

  auto* data = lookup<DataPortabilityCubit>(anchor);
  ASSERT_TRUE(data);
  opened(QStringLiteral("data dialog"),
         showDataPortabilityDialog(anchor, data, {.app = {}, .contextUuid = *keywords->state().contextUuid}));
  opened(QStringLiteral("column dialog"), showKeywordColumnsDialog(anchor, keywords->state()));

  before = openModals();
  detach(showKeywordCompetitorDrawer(anchor, keyword.uuid));
  settle();
  opened(QStringLiteral("competitor drawer"), newest(before));

  before = openModals();
  detach(showOpportunity(anchor, KeywordOpportunityBo{.keywordUuid = keyword.uuid, .keyword = keyword.keyword},
                         keywords->state().contextUuid, QStringLiteral("us"), std::nullopt, std::nullopt));
  settle();
  opened(QStringLiteral("opportunity detail"), newest(before));

  page->overlayHost()->showContextMenu({QvMenuItem{.id = QStringLiteral("x"), .label = QStringLiteral("Acción")}}, {},
                                       QPoint(200, 200));
  opened(QStringLiteral("context menu"), page->overlayHost()->contextMenu());
  shoot(QStringLiteral("open_") + QString::fromStdString(sessionEndName(end)));

  switch (end) {
    case SessionEnd::signOut:
      test::await(global->logout());
      ASSERT_EQ(global->state().status, GlobalStatus::unauthenticated);
      break;
    case SessionEnd::expiry:
      locator->get<SessionExpirationService>()->notifyExpired();
      ASSERT_TRUE(test::pumpUntil([&] { return global->state().status == GlobalStatus::reauthenticationRequired; }));
      break;
    case SessionEnd::modeSwitch:
      test::await(lookup<ExperienceCubit>(page)->requestMode(ExperienceMode::normal));
      break;
  }
  settle();
  for (const auto& [name, overlay] : overlays)
    EXPECT_TRUE(!overlay || !layer()->hasEntry(overlay)) << name.toStdString() << " stayed open";
  EXPECT_TRUE(openModals().isEmpty());
  shoot(QStringLiteral("gone_") + QString::fromStdString(sessionEndName(end)));

  // Kept for this user in this mode only.
  const auto drafts = locator->get<DraftStore>();
  EXPECT_EQ(test::await(drafts->take(kNora + QStringLiteral("#demo"), keptNoteKey(keyword.uuid))), kUnsavedText);
  EXPECT_EQ(test::await(drafts->take(kNora, keptNoteKey(keyword.uuid))), std::nullopt);

  // The same user back in the same mode finds the text where they left it.
  if (end == SessionEnd::modeSwitch) {
    ASSERT_TRUE(test::pumpUntil([&] { return home() != nullptr; }));
    test::await(lookup<ExperienceCubit>(home())->requestMode(ExperienceMode::demo));
    settle();
    openFirstApp();
  } else {
    signIn(kNora);
  }
  QvModalPresenter* reopened = openNote();
  ASSERT_TRUE(noteField(reopened));
  EXPECT_EQ(noteField(reopened)->toPlainText(), kUnsavedText);
  // Dismissed this time: the copy has served.
  reopened->closeModal();
  settle();
  EXPECT_EQ(test::await(drafts->take(kNora + QStringLiteral("#demo"), keptNoteKey(keyword.uuid))), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(EveryWayAWorkspaceGoes, WorkspaceOverlaysTest,
                         ::testing::Values(SessionEnd::signOut, SessionEnd::expiry, SessionEnd::modeSwitch),
                         [](const ::testing::TestParamInfo<SessionEnd>& info) { return sessionEndName(info.param); });

enum class ReturningUser { same, other };

// A user with one tracked app in one folder, one market and one tracked keyword, whose token is
// then made to fail its renewal.
class OneKeywordWorkspaceTest : public WorkspaceSessionEndTest {
 protected:
  // The backend of a user with one tracked app in one folder (and `temporaryApps`), one market and
  // one tracked keyword, which stores the note it is sent.
  void serveOneKeyword(Json temporaryApps = Json::array()) {
    const QString portfolio = QStringLiteral("/api/v1/desktop/portfolio/");
    backend.on("GET", portfolio,
               test::FakeAnswer::json(test::overviewJson(
                   Json::array({test::folderJson("folder-1", 0)}),
                   Json::array({test::with(test::trackedAppJson("app-1", 0), {{"folder_uuid", "folder-1"}})}),
                   std::move(temporaryApps))));
    backend.on("GET", portfolio + "contexts/", test::FakeAnswer::json(Json::array({test::marketContextJson("ctx-1")})));
    backend.on("POST", portfolio + "contexts/ctx-1/select/", test::FakeAnswer::json(test::marketContextJson("ctx-1")));
    backend.on("GET", QStringLiteral("/api/v1/desktop/catalogs/storefronts/"),
               test::FakeAnswer::json({{"count", 1},
                                       {"page", 1},
                                       {"page_size", 100},
                                       {"results", Json::array({{{"uuid", "sf-us"}, {"code", "us"}, {"display_name", "Estados Unidos"}}})}}));
    backend.on("GET", portfolio + "keywords/", [this](const test::FakeRequest&) {
      return test::FakeAnswer::json(test::keywordPageJson(Json::array({keywordOnServer()}), 1, 1, 50));
    });
    backend.on("PATCH", portfolio + "keywords/tk-1/", [this](const test::FakeRequest& request) {
      serverNote = QString::fromStdString(request.json().value("note", std::string()));
      return test::FakeAnswer::json(keywordOnServer());
    });
  }
  Json keywordOnServer() const {
    Json keyword = test::trackedKeywordJson("tk-1");
    if (!serverNote.isEmpty()) keyword["note"] = serverNote.toStdString();
    return keyword;
  }
  // The normal workspace opens on the user's only app, whose keyword table then loads.
  void useNormalMode() {
    ASSERT_TRUE(test::pumpUntil([&] { return home() != nullptr; }));
    if (lookup<ExperienceCubit>(home())->state().mode != ExperienceMode::normal) {
      test::await(lookup<ExperienceCubit>(home())->requestMode(ExperienceMode::normal));
      settle();
    }
    ASSERT_TRUE(test::pumpUntil([&] { return home() != nullptr; }));
    AppSidebar* sidebar = home()->sidebarView();
    ASSERT_TRUE(test::pumpUntil([&] { return sidebar->params().appsByFolder.value("folder-1").size() == 1; }));
    // The folder may be closed for a user new to this mode: chosen as its row would choose it.
    const auto select = sidebar->params().onSelect;
    select(sidebar->params().appsByFolder.value("folder-1").first().id);
    auto* keywords = lookup<KeywordsCubit>(home());
    ASSERT_TRUE(keywords);
    ASSERT_TRUE(test::pumpUntil([&] { return keywords->state().page && !keywords->state().page->items.isEmpty(); }));
  }
  // From now on tokens live under a minute, and once this one is handed out nothing renews it.
  void refuseRenewalFromNow() {
    const auto auth = locator->get<AuthenticationService>();
    const auto inFifty = std::chrono::duration_cast<std::chrono::seconds>(
        (std::chrono::system_clock::now() + std::chrono::seconds(50)).time_since_epoch());
    backend.on("POST", test::authPath("token/refresh/"),
               test::FakeAnswer::json({{"access", test::str(test::jwtExpiringAt(inFifty.count()))}, {"refresh", "r-2"}}));
    ASSERT_TRUE(test::await(auth->renewSession()).isSuccess());
    backend.on("POST", test::authPath("token/refresh/"), test::FakeAnswer::empty(401));
    backend.on("POST", test::authPath("relogin/"), test::FakeAnswer::empty(401));
  }
  // The session has ended at the save: the workspace with its dialogs went, the sign-in page shows.
  void expectSessionEnded() {
    ASSERT_TRUE(test::pumpUntil([&] { return global->state().status == GlobalStatus::reauthenticationRequired; }));
    settle();
    auto* signInPage = root->findChild<AuthPage*>();
    ASSERT_TRUE(signInPage);
    EXPECT_TRUE(signInPage->isVisible());
    EXPECT_TRUE(openModals().isEmpty());
    EXPECT_EQ(backend.requestsTo("POST", test::authPath("relogin/")).size(), 1);
  }
  void pressSave(QvModalPresenter* note) {
    auto* save = note->findChild<QvButton*>(QStringLiteral("keyword-note-save"));
    ASSERT_TRUE(save);
    const auto onPressed = save->params().onPressed;
    onPressed();
    settle();
  }
  // Calls for the backend's data that went out without the user's token, from the `from`th request.
  QStringList bareDataCalls(qsizetype from) const {
    QStringList bare;
    const QList<test::FakeRequest> requests = backend.requests();
    for (qsizetype i = from; i < requests.size(); ++i) {
      const QString& path = requests[i].path;
      const bool needsNoSession = !path.startsWith(QLatin1String("/api/")) || path.contains(QLatin1String("/auth/")) ||
                                  path.contains(QLatin1String("/telemetry/")) || path.contains(QLatin1String("/versions/"));
      if (!needsNoSession && !requests[i].headers.contains("Authorization")) bare << requests[i].method + " " + path;
    }
    return bare;
  }

  QString serverNote;
};

class RenewalRefusedNoteTest : public OneKeywordWorkspaceTest, public ::testing::WithParamInterface<ReturningUser> {};

// The token has under a minute left when the note is saved, and the backend refuses both the
// refresh and the silent sign-in: the session ends there, the workspace with its dialog goes,
// and the note waits in the draft store for the same user only.
TEST_P(RenewalRefusedNoteTest, aNoteSavedAsTheSessionDiesWaitsForItsOwner) {
  const QString typed = QStringLiteral("Nota escrita mientras caducaba la sesión 5b2f");
  serveOneKeyword();
  start();
  signIn(kNora);
  useNormalMode();
  if (HasFatalFailure()) return;
  const TrackedKeywordBo keyword = firstKeyword();
  ASSERT_EQ(keyword.uuid, QStringLiteral("tk-1"));

  refuseRenewalFromNow();
  if (HasFatalFailure()) return;
  const qsizetype sentBefore = backend.requests().size();

  QvModalPresenter* note = openNote();
  ASSERT_TRUE(noteField(note));
  noteField(note)->setPlainText(typed);
  pressSave(note);
  expectSessionEnded();
  if (HasFatalFailure()) return;
  shoot(QStringLiteral("renewal_refused"));
  EXPECT_TRUE(backend.requestsTo("PATCH", QStringLiteral("/api/v1/desktop/portfolio/keywords/tk-1/")).isEmpty())
      << "refused unsent";
  EXPECT_EQ(bareDataCalls(sentBefore), QStringList());
  const auto drafts = locator->get<DraftStore>();
  EXPECT_EQ(test::await(drafts->take(kNora, keptNoteKey(keyword.uuid))), typed);

  const bool same = GetParam() == ReturningUser::same;
  signInOnly(same ? kNora : kOtto);
  useNormalMode();
  QvModalPresenter* reopened = openNote();
  ASSERT_TRUE(noteField(reopened));
  shoot(same ? QStringLiteral("note_back_for_owner") : QStringLiteral("note_not_for_another"));
  if (!same) {
    EXPECT_EQ(noteField(reopened)->toPlainText(), QString());
    reopened->closeModal();
    settle();
    EXPECT_EQ(test::await(drafts->take(kOtto, keptNoteKey(keyword.uuid))), std::nullopt);
    return;
  }
  EXPECT_EQ(noteField(reopened)->toPlainText(), typed);
  pressSave(reopened);
  auto* keywords = lookup<KeywordsCubit>(home());
  ASSERT_TRUE(test::pumpUntil([&] { return keywords->state().operationMessage == QStringLiteral("Nota guardada"); }));
  EXPECT_EQ(serverNote, typed);
  EXPECT_EQ(test::await(drafts->take(kNora, keptNoteKey(keyword.uuid))), std::nullopt);
  EXPECT_EQ(bareDataCalls(sentBefore), QStringList());
}

INSTANTIATE_TEST_SUITE_P(WhoSignsInNext, RenewalRefusedNoteTest,
                         ::testing::Values(ReturningUser::same, ReturningUser::other),
                         [](const ::testing::TestParamInfo<ReturningUser>& info) {
                           return info.param == ReturningUser::same ? "theSameUser" : "anotherUser";
                         });

// Wherever the program shows the sign-in form to a signed-out user — the guide's last slide at
// the first start, the page after a sign-out, the page after an expiry — the e-mail field has the
// keyboard as it appears, and "a@b.c", Tab, "secret" fill the e-mail and the hidden password.
TEST_F(WorkspaceSessionEndTest, theSignInFormThatFollowsTakesTheTypingInItsEmailField) {
  enum class Arrival { firstStart, signOut, expiry };
  const auto shownForm = [this]() -> AuthPage* {
    for (auto* page : root->findChildren<AuthPage*>())
      if (page->isVisible() && page->findChild<QWidget*>(QStringLiteral("authCredentials"))->isVisible()) return page;
    return nullptr;
  };
  start();
  for (const Arrival arrival : {Arrival::firstStart, Arrival::signOut, Arrival::expiry}) {
    SCOPED_TRACE(int(arrival));
    switch (arrival) {
      case Arrival::firstStart: {
        auto* onboarding = lookup<OnboardingCubit>(root.get());
        ASSERT_TRUE(test::pumpUntil([&] { return !root->findChildren<OnboardingPage*>().isEmpty(); }));
        for (int slide = 0; slide < 3; ++slide) test::await(onboarding->next());
        break;
      }
      case Arrival::signOut:
        test::await(global->logout());
        break;
      case Arrival::expiry:
        locator->get<SessionExpirationService>()->notifyExpired();
        break;
    }
    ASSERT_TRUE(test::pumpUntil([&] { return shownForm() != nullptr; }));
    settle();
    AuthPage* form = shownForm();
    QLineEdit* email = form->findChild<AuthTextField*>(QStringLiteral("authEmail"))->lineEdit();
    QLineEdit* password = form->findChild<AuthTextField*>(QStringLiteral("authPassword"))->lineEdit();
    EXPECT_EQ(QApplication::focusWidget(), email)
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    test::typeAtFocus(*root, QStringLiteral("a@b.c\tsecret"));
    EXPECT_EQ(email->text(), QStringLiteral("a@b.c"));
    EXPECT_EQ(password->text(), QStringLiteral("secret"));
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    shoot(QStringLiteral("sign_in_focus_%1").arg(int(arrival)));
    if (arrival != Arrival::expiry) signIn(kNora);
  }
}

// The forms whose typed text is saved to the server, each as the user reaches it.
struct TypedFormCase {
  const char* name;
  const char* draftKey;      // where the holder keeps the text for its owner
  const char* field;         // the form's line edit
  const char* save;          // its saving button
  const char* shownWithout;  // what the field starts with when nothing is kept
  const char* method;        // the save's call
  const char* path;
};

void PrintTo(const TypedFormCase& c, std::ostream* os) { *os << c.name; }

const TypedFormCase kTypedForms[] = {
    {"newFolder", "folder-new", "nameField", "nameSubmit", "", "POST", "/api/v1/desktop/portfolio/folders/"},
    {"folderRename", "folder-name/folder-1", "nameField", "nameSubmit", "Folder folder-1", "PUT",
     "/api/v1/desktop/portfolio/folders/folder-1/"},
    {"appAlias", "app-alias/app-1", "nameField", "nameSubmit", "", "PUT", "/api/v1/desktop/portfolio/apps/app-1/"},
    {"ideaRename", "app-alias/tmp-1", "nameField", "nameSubmit", "Idea tmp-1", "PATCH",
     "/api/v1/desktop/portfolio/temporary-apps/tmp-1/"},
    {"newIdea", "temporary-app-new", "temporaryAppName", "temporaryAppSubmit", "", "POST",
     "/api/v1/desktop/portfolio/temporary-apps/"},
    {"newTag", "tag-new", "tagManagerName", "tagManagerAdd", "", "POST", "/api/v1/desktop/portfolio/tags/"},
    {"tagRename", "tag-name/tag-1", "editTagName", "editTagSave", "Marca", "PUT", "/api/v1/desktop/portfolio/tags/tag-1/"},
};

class RenewalRefusedFormTest : public OneKeywordWorkspaceTest,
                               public ::testing::WithParamInterface<std::tuple<TypedFormCase, ReturningUser>> {
 protected:
  const TypedFormCase& form() const { return std::get<0>(GetParam()); }

  // Besides the keyword: an idea at the top level and one tag; every form's save stores the text
  // it was sent.
  void serveFormTargets() {
    serveOneKeyword(Json::array({test::with(test::temporaryAppJson("tmp-1", 0), {{"folder_uuid", nullptr}})}));
    const QString portfolio = QStringLiteral("/api/v1/desktop/portfolio/");
    backend.on("GET", portfolio + "tags/", test::FakeAnswer::json(Json::array({test::userTagJson("tag-1")})));
    const auto storing = [this](Json answer, const char* field) {
      return [this, answer, field](const test::FakeRequest& request) {
        const Json body = request.json();
        serverText = QString::fromStdString(body.value(field, std::string()));
        Json stored = answer;
        stored[field] = serverText.toStdString();
        return test::FakeAnswer::json(stored);
      };
    };
    backend.on("POST", portfolio + "folders/", storing(test::folderJson("folder-2", 1), "name"));
    backend.on("PUT", portfolio + "folders/folder-1/", storing(test::folderJson("folder-1", 0), "name"));
    backend.on("PUT", portfolio + "apps/app-1/",
               storing(test::with(test::trackedAppJson("app-1", 0), {{"folder_uuid", "folder-1"}}), "alias"));
    backend.on("PATCH", portfolio + "temporary-apps/tmp-1/",
               storing(test::with(test::temporaryAppJson("tmp-1", 0), {{"folder_uuid", nullptr}}), "name"));
    backend.on("POST", portfolio + "temporary-apps/",
               storing(test::with(test::temporaryAppJson("tmp-2", 1), {{"folder_uuid", nullptr}}), "name"));
    backend.on("POST", portfolio + "tags/", storing(test::userTagJson("tag-2"), "name"));
    backend.on("PUT", portfolio + "tags/tag-1/", storing(test::userTagJson("tag-1"), "name"));
    // The reports of the routes left unserved are taken, so none waits to be sent again.
    backend.on("POST", QStringLiteral("/api/v1/desktop/reports/errors/"),
               [n = 0](const test::FakeRequest&) mutable { return test::FakeAnswer::json({{"report_id", ++n}}, 201); });
  }

  // Opens the form as the user would: from the sidebar, its menus or the keyword table.
  void openForm() {
    AppSidebar* sidebar = home()->sidebarView();
    const auto choose = [this](const QString& entry) {
      QvContextMenu* menu = home()->overlayHost()->contextMenu();
      ASSERT_TRUE(menu);
      const auto onSelected = menu->params().onSelected;
      onSelected(entry);
    };
    const QString name = QString::fromLatin1(form().name);
    if (name == QLatin1String("newFolder")) {
      const auto onNewFolder = sidebar->params().onNewFolder;
      onNewFolder();
    } else if (name == QLatin1String("folderRename")) {
      const auto onFolderMenu = sidebar->params().onFolderMenu;
      onFolderMenu(QStringLiteral("folder-1"));
      choose(QStringLiteral("rename"));
    } else if (name == QLatin1String("appAlias") || name == QLatin1String("ideaRename")) {
      const auto onAppMenu = sidebar->params().onAppMenu;
      onAppMenu(name == QLatin1String("appAlias") ? QStringLiteral("app-1") : QStringLiteral("tmp-1"));
      choose(QStringLiteral("alias"));
    } else if (name == QLatin1String("newIdea")) {
      const auto onAddMenu = sidebar->params().onAddMenu;
      onAddMenu(QPoint(40, 90));
      choose(QStringLiteral("temporary"));
    } else if (name == QLatin1String("newTag")) {
      detach(showTagManager(home()->workspaceContent()));
    } else {
      auto* keywords = lookup<KeywordsCubit>(home());
      ASSERT_TRUE(test::pumpUntil([&] { return !keywords->state().tags.isEmpty(); }));
      detach(showEditTagDialog(home()->workspaceContent(), keywords, keywords->state().tags.first()));
    }
    ASSERT_TRUE(test::pumpUntil([&] { return field() != nullptr; }));
    settle();
  }
  QLineEdit* field() const {
    for (QvModalPresenter* modal : openModals())
      if (auto* found = modal->findChild<QLineEdit*>(QString::fromLatin1(form().field))) return found;
    return nullptr;
  }
  void pressFormSave() {
    const QString name = QString::fromLatin1(form().save);
    for (QvModalPresenter* modal : openModals()) {
      std::function<void()> onPressed;
      if (auto* button = modal->findChild<QvButton*>(name)) onPressed = button->params().onPressed;
      if (auto* icon = modal->findChild<QvIconButton*>(name)) onPressed = icon->params().onPressed;
      if (!onPressed) continue;
      onPressed();
      settle();
      return;
    }
    FAIL() << "no " << form().save;
  }
  // The workspace's unserved routes each raise an error toast and a report. The report queue's
  // first pass takes the two that come first (the third waits for its next pass, 30 s on); once
  // that pass was answered nothing of this program is left to answer after its services go.
  void letReportsGo() {
    const QString reports = QStringLiteral("/api/v1/desktop/reports/errors/");
    ASSERT_TRUE(test::pumpUntil([&] {
      return home()->overlayHost()->toastIds().filter(QRegularExpression(QStringLiteral("^error-"))).size() >= 3 &&
             backend.requestsTo("POST", reports).size() >= 2;
    })) << home()->overlayHost()->toastIds().join(' ').toStdString() << " / " << backend.requestsTo("POST", reports).size();
    settle();
  }
  std::optional<QString> kept(const QString& owner) const {
    return test::await(locator->get<DraftStore>()->take(owner, QString::fromLatin1(form().draftKey)));
  }

  QString serverText;
};

// Whatever form the text was typed in, a save that the session's end refuses keeps it for its
// owner only; the owner's next opening of that form starts from it, and the save that goes
// through lets the copy go.
TEST_P(RenewalRefusedFormTest, aTextSavedAsTheSessionDiesWaitsForItsOwnerInItsForm) {
  const QString typed = QStringLiteral("Texto de Nora al caducar 3d9a");
  serveFormTargets();
  start();
  signIn(kNora);
  useNormalMode();
  if (HasFatalFailure()) return;
  refuseRenewalFromNow();
  if (HasFatalFailure()) return;

  openForm();
  if (HasFatalFailure()) return;
  field()->setText(typed);
  pressFormSave();
  expectSessionEnded();
  if (HasFatalFailure()) return;
  EXPECT_TRUE(backend.requestsTo(form().method, form().path).isEmpty()) << "refused unsent";
  EXPECT_EQ(kept(kNora), typed);

  const bool same = std::get<1>(GetParam()) == ReturningUser::same;
  signInOnly(same ? kNora : kOtto);
  useNormalMode();
  if (HasFatalFailure()) return;
  openForm();
  if (HasFatalFailure()) return;
  if (!same) {
    EXPECT_EQ(field()->text(), QString::fromUtf8(form().shownWithout));
    EXPECT_EQ(kept(kOtto), std::nullopt);
    letReportsGo();
    return;
  }
  shoot(QStringLiteral("form_back_for_owner_") + QString::fromLatin1(form().name));
  EXPECT_EQ(field()->text(), typed);
  pressFormSave();
  ASSERT_TRUE(test::pumpUntil([&] { return backend.requestsTo(form().method, form().path).size() == 1; }));
  ASSERT_TRUE(test::pumpUntil([&] { return serverText == typed; }));
  // Confirmed once the holder has the answer: the dialog closes on it, a new tag's field empties,
  // a renamed tag shows its new name.
  auto* keywords = lookup<KeywordsCubit>(home());
  ASSERT_TRUE(test::pumpUntil([&] {
    if (QString::fromLatin1(form().name) == QLatin1String("tagRename"))
      return !keywords->state().tags.isEmpty() && keywords->state().tags.first().name == typed;
    return !field() || field()->text().isEmpty();
  }));
  settle();
  EXPECT_EQ(kept(kNora), std::nullopt);
  letReportsGo();
  // A page still on its way as the test ends: the teardown meets it while this fixture exists.
  detach(keywords->refresh());
}

INSTANTIATE_TEST_SUITE_P(EveryTypedForm, RenewalRefusedFormTest,
                         ::testing::Combine(::testing::ValuesIn(kTypedForms),
                                            ::testing::Values(ReturningUser::same, ReturningUser::other)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) == ReturningUser::same ? "_theSameUser" : "_anotherUser");
                         });

// The expired user is remembered only in memory: after a restart, the next user's sign-in must
// still find and drop what the first one left cached, their unsaved note included, while the first
// user's own preferences stay for their return.
TEST_F(WorkspaceSessionEndTest, afterAnExpiryAndARestartAnotherUsersSignInLeavesNothingCachedOfTheFirst) {
  start();
  signIn(kNora);
  const auto cache = locator->get<LocalCacheService>();
  const Instant now = Instant(std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::system_clock::now().time_since_epoch()));
  test::await(cache->put(LocalCacheEntryBo{.cacheNamespace = LocalCacheNamespace::apps,
                                           .resourceKey = QStringLiteral("overview-v1"),
                                           .payload = QStringLiteral("{\"apps\":[\"de Nora\"]}"),
                                           .ownerUserId = kNora,
                                           .cachedAt = now,
                                           .expiresAt = now + std::chrono::hours(1)}));
  test::await(locator->get<DraftStore>()->put(kNora + QStringLiteral("#demo"), keptNoteKey(QStringLiteral("k1")), kUnsavedText));
  ASSERT_TRUE(test::await(locator->get<DesktopPreferencesService>()->saveKeywordPageSize(kNora, 25)));

  locator->get<SessionExpirationService>()->notifyExpired();
  ASSERT_TRUE(test::pumpUntil([&] { return global->state().status == GlobalStatus::reauthenticationRequired; }));
  stop();

  start();
  ASSERT_FALSE(global->state().isAuthenticated());
  signIn(kOtto);
  settle();
  const auto restarted = locator->get<LocalCacheService>();
  EXPECT_EQ(test::await(restarted->read(LocalCacheNamespace::apps, kNora, QStringLiteral("overview-v1"))).status,
            LocalCacheReadStatus::missing);
  EXPECT_EQ(test::await(locator->get<DraftStore>()->take(kNora + QStringLiteral("#demo"), keptNoteKey(QStringLiteral("k1")))),
            std::nullopt);
  EXPECT_EQ(locator->get<DesktopPreferencesService>()->readKeywordPageSize(kNora), 25);
}

}  // namespace
}  // namespace qv
