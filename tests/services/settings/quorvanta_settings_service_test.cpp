// The settings service against a fake backend and an in-memory preference store: the local half
// and its defaults, merging the backend's answer, validation before anything is sent or written,
// the two halves kept apart, failures on either side, and the product-telemetry consent.
#include "services/settings/quorvanta_settings_service.h"

#include "services/http/interceptor.h"
#include "services/observability/recording_sinks.h"
#include "services/observability/safe_observability_service.h"
#include "services/settings/shared_preferences_desktop_preferences_service.h"

#include "support/async_wait.h"
#include "support/fake_backend.h"
#include "support/fake_preference_store.h"
#include "support/valid_app_config.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::FakeAnswer;
using test::FakePreferenceStore;

// Exercises a settings service that joins two halves of one set of preferences: language, theme
// and page size live in the backend, the rest in the local store under the owner's keys. A load
// fetches the backend half and lays it over the local one. A save validates the whole set, sends
// the PATCH, reads the answer and only then writes locally, so a failure at an earlier step leaves
// the store untouched. The fixture wires real client, reader and preferences classes to the fake
// backend and store, and the tests inspect both ends. Saving also copies the telemetry switch to
// an installation-wide consent key, which the observability service obeys.
const QString kPath = QStringLiteral("/api/v1/desktop/workspace/preferences/");
// The owner as the root view passes it; the local keys hold it trimmed and lower-cased.
const QString kSettingsServiceOwner = QStringLiteral(" Ana@Example.com ");

// A complete answer that the reader accepts. With no arguments its three settings equal the
// defaults, so a test changes only the part it is about.
Json answerBody(const char* locale = "es", const char* theme = "system", int pageSize = 50) {
  return {{"schema_version", 1},
          {"locale", locale},
          {"theme", theme},
          {"page_size", pageSize},
          {"created_at", "2024-05-01T10:00:00Z"},
          {"updated_at", "2024-05-02T10:00:00Z"}};
}

// Replaces one field of the valid answer, or gives it a null or a value of the wrong type, leaving
// the rest readable. A failure can then be blamed on that field alone.
Json answerWith(const char* key, Json value) {
  Json body = answerBody();
  body[key] = std::move(value);
  return body;
}

// Every field differs from its default, so a field that a save forgets, or writes when it should
// not, shows up in a comparison.
UserPreferencesBo customSet() {
  return UserPreferencesBo{.locale = QStringLiteral("en"),
                           .theme = QvThemePreference::light,
                           .pageSize = 100,
                           .defaultStorefront = QStringLiteral("mx"),
                           .startupBehavior = StartupBehavior::portfolio,
                           .updateChannel = UpdateChannel::beta,
                           .automaticUpdateChecks = false,
                           .telemetryEnabled = false};
}

// Shared wiring for the tests that need the whole chain from the service down to the HTTP requests
// and the stored keys.
class SettingsServiceTest : public ::testing::Test {
 protected:
  // The default argument lets GoogleTest build the fixture without parameters, starting from an
  // empty store; a derived fixture could seed it.
  explicit SettingsServiceTest(Json stored = Json::object()) : store(FakePreferenceStore::create(std::move(stored))) {}

  // Collects the whole store into one JSON object, so a test can compare everything written and
  // notice keys it did not expect.
  Json storedValues() const {
    // Sorted by key: the comparison of ordered JSON objects follows key order.
    QStringList keys = store->keys().values();
    keys.sort();
    Json values = Json::object();
    // Every value here is a text or a flag; a typed read of the other type throws.
    for (const QString& key : keys) {
      // The store offers typed reads only, so text is tried first and the type error selects the
      // flag read. A stored number would throw again inside the handler and fail the test, so
      // extend this before storing one.
      try {
        values[key.toStdString()] = store->getString(key)->toStdString();
      } catch (const PreferenceTypeError&) {
        values[key.toStdString()] = *store->getBool(key);
      }
    }
    return values;
  }

  // Declaration order matters from here on. The backend and the client are built with this clock,
  // so it has to be constructed before them and destroyed after them.
  VirtualClock clock;
  test::FakeBackend backend{clock};
  std::shared_ptr<QNetworkAccessManager> network = std::make_shared<QNetworkAccessManager>();
  std::shared_ptr<HttpClient> client =
      std::make_shared<HttpClient>(network, HttpClientOptions::backend(backend.baseUrl()), clock);
  // Receives what the parse error logger reports when the reader refuses an answer.
  std::shared_ptr<test::RecordingConsoleLogService> console = std::make_shared<test::RecordingConsoleLogService>();
  // The constructor fills this one, but members are initialised in declaration order, so it must
  // stay above the preferences that are built from it.
  std::shared_ptr<FakePreferenceStore> store;
  std::shared_ptr<DesktopPreferencesService> preferences = std::make_shared<SharedPreferencesDesktopPreferencesService>(store);
  QuorvantaSettingsService service{
      std::make_shared<SettingsApiService>(client, std::make_shared<ConsoleParseErrorLogger>(console)), preferences};
};

TEST_F(SettingsServiceTest, theLocalHalfOfANewUserIsExactlyTheDefaults) {
  // Comparing with defaults() alone would still pass if a default changed, so the lines below pin
  // each value.
  EXPECT_EQ(service.local(kSettingsServiceOwner), UserPreferencesBo::defaults());
  const UserPreferencesBo defaults = UserPreferencesBo::defaults();
  EXPECT_EQ(defaults.locale, QStringLiteral("es"));
  EXPECT_EQ(defaults.theme, QvThemePreference::system);
  EXPECT_EQ(defaults.pageSize, 50);
  EXPECT_EQ(defaults.defaultStorefront, QStringLiteral("us"));
  EXPECT_EQ(defaults.startupBehavior, StartupBehavior::lastWorkspace);
  EXPECT_EQ(defaults.updateChannel, UpdateChannel::stable);
  EXPECT_TRUE(defaults.automaticUpdateChecks);
  EXPECT_TRUE(defaults.telemetryEnabled);
  // Reading the local half must work without any request, even for a user the computer has never
  // seen.
  EXPECT_TRUE(backend.requests().isEmpty());
}

// A named store content and the set that local() must produce from it.
struct LocalCase {
  const char* name;
  Json stored;
  UserPreferencesBo expected;
};
// GoogleTest finds this by argument lookup when it prints a parameter. Without it, a failure would
// show a dump of the struct instead of the case name.
void PrintTo(const LocalCase& c, std::ostream* os) { *os << c.name; }

class SettingsServiceLocal : public ::testing::TestWithParam<LocalCase> {};

TEST_P(SettingsServiceLocal, readsTheStoredValuesOverTheDefaultsAndNothingOfTheBackendHalf) {
  // The API service is null on purpose: local() has to answer from the preferences alone, so any
  // use of the backend half would break this test.
  QuorvantaSettingsService service(nullptr, std::make_shared<SharedPreferencesDesktopPreferencesService>(
                                                FakePreferenceStore::create(GetParam().stored)));
  EXPECT_EQ(service.local(kSettingsServiceOwner), GetParam().expected);
}

// Fields missing from an expected set keep their member defaults. Matching is exact, so an empty
// startup value falls back to the last workspace and "Beta" with a capital falls back to the
// stable channel. The last row stores a value for another owner, which must not show through.
const LocalCase kLocalCases[] = {
    {"everythingStored",
     {{"workspace.ana@example.com.default-storefront", "mx"},
      {"workspace.ana@example.com.startup", "portfolio"},
      {"workspace.ana@example.com.update-channel", "beta"},
      {"workspace.ana@example.com.automatic-update-checks", false},
      {"workspace.ana@example.com.telemetry", false}},
     UserPreferencesBo{.defaultStorefront = "mx",
                       .startupBehavior = StartupBehavior::portfolio,
                       .updateChannel = UpdateChannel::beta,
                       .automaticUpdateChecks = false,
                       .telemetryEnabled = false}},
    // Only the exact stored names count.
    {"unknownStartupAndChannel",
     {{"workspace.ana@example.com.startup", ""}, {"workspace.ana@example.com.update-channel", "Beta"}},
     UserPreferencesBo{}},
    // The storefront is taken as stored, even one that would not pass a save.
    {"storefrontUnchanged", {{"workspace.ana@example.com.default-storefront", "ZZ"}}, UserPreferencesBo{.defaultStorefront = "ZZ"}},
    {"anotherUsersValues", {{"workspace.bo@example.com.telemetry", false}}, UserPreferencesBo{}},
};
INSTANTIATE_TEST_SUITE_P(Stored, SettingsServiceLocal, ::testing::ValuesIn(kLocalCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A backend answer with the three fields it must yield after the merge.
struct MergeCase {
  const char* name;
  Json body;
  QString locale;
  QvThemePreference theme;
  int pageSize;
};
void PrintTo(const MergeCase& c, std::ostream* os) { *os << c.name; }

// The fixture already derives from GoogleTest's Test class, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second Test base.
class SettingsServiceLoad : public SettingsServiceTest, public ::testing::WithParamInterface<MergeCase> {};

// The service passes the backend's language on unchanged; only the state holder replaces it.
TEST_P(SettingsServiceLoad, mergesTheBackendHalfOntoTheOwnersLocalHalf) {
  // The local half gets a value that is not the default, so a load that ignored the store, or
  // reset it to defaults, would be caught.
  ASSERT_TRUE(test::await(preferences->saveDefaultStorefront(kSettingsServiceOwner, QStringLiteral("gb"))));
  backend.on("GET", kPath, FakeAnswer::json(GetParam().body));

  const auto result = test::await(service.load(kSettingsServiceOwner));

  ASSERT_TRUE(result.isSuccess()) << result.error().message().toStdString();
  EXPECT_EQ(result.value(), UserPreferencesBo::defaults().copyWith({.locale = GetParam().locale,
                                                                    .theme = GetParam().theme,
                                                                    .pageSize = GetParam().pageSize,
                                                                    .defaultStorefront = QStringLiteral("gb")}));
  // A load costs exactly one request.
  ASSERT_EQ(backend.requests().size(), 1);
  EXPECT_EQ(backend.requests().first().method, QStringLiteral("GET"));
  EXPECT_EQ(backend.requests().first().target, kPath);
}

// Takes the body by value, so the caller's copy keeps its dates.
Json withoutDates(Json body) {
  body.erase("created_at");
  body.erase("updated_at");
  return body;
}

// Only the exact word light selects the light theme; dark, an empty text and Light all become
// system rather than an error. The language is less strict on loading than on saving: fr passes
// here, while a save with fr is refused. Dates may be absent or null, but the unreadable cases
// below show that a malformed one is not accepted.
const MergeCase kMergeCases[] = {
    {"englishLight", answerBody("en", "light", 25), "en", QvThemePreference::light, 25},
    {"otherLanguageKept", answerBody("fr", "system", 200), "fr", QvThemePreference::system, 200},
    {"otherThemeIsSystem", answerBody("es", "dark", 10), "es", QvThemePreference::system, 10},
    {"emptyThemeIsSystem", answerBody("es", "", 50), "es", QvThemePreference::system, 50},
    {"upperCaseLightIsSystem", answerBody("es", "Light", 50), "es", QvThemePreference::system, 50},
    {"datesMayBeMissing", withoutDates(answerBody()), "es", QvThemePreference::system, 50},
    {"datesMayBeNull", answerWith("created_at", nullptr), "es", QvThemePreference::system, 50},
};
INSTANTIATE_TEST_SUITE_P(Answers, SettingsServiceLoad, ::testing::ValuesIn(kMergeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsServiceTest, savesTheBackendHalfThenTheLocalHalfAndAnswersWhatTheBackendConfirmed) {
  // The answer confirms a page size of 25 although 100 is sent, so the test can tell the backend's
  // value from the caller's in the result.
  backend.on("PATCH", kPath, FakeAnswer::json(answerBody("en", "light", 25)));

  const auto result = test::await(service.save(kSettingsServiceOwner, customSet()));

  ASSERT_TRUE(result.isSuccess()) << result.error().message().toStdString();
  // The backend's answer for its half, the saved set for the local half.
  EXPECT_EQ(result.value(), customSet().copyWith({.pageSize = 25}));
  ASSERT_EQ(backend.requests().size(), 1);
  const test::FakeRequest& patch = backend.requests().first();
  EXPECT_EQ(patch.method, QStringLiteral("PATCH"));
  EXPECT_EQ(patch.path, kPath);
  // Only the three backend fields travel, and the page size is the requested 100. A local setting
  // added to the body would fail this comparison.
  EXPECT_EQ(patch.json(), (Json{{"locale", "en"}, {"theme", "light"}, {"page_size", 100}}));
  // The local keys hold the local half and the telemetry consent, nothing of the backend's.
  EXPECT_EQ(storedValues(), (Json{{"telemetry_consent", false},
                                  {"workspace.ana@example.com.automatic-update-checks", false},
                                  {"workspace.ana@example.com.default-storefront", "mx"},
                                  {"workspace.ana@example.com.startup", "portfolio"},
                                  {"workspace.ana@example.com.telemetry", false},
                                  {"workspace.ana@example.com.update-channel", "beta"}}));
  // local() knows nothing of the backend half, so after a successful save it still gives es,
  // system and 50 for those fields, and the saved values for the rest.
  EXPECT_EQ(service.local(kSettingsServiceOwner), customSet().copyWith({.locale = "es", .theme = QvThemePreference::system, .pageSize = 50}));
}

TEST_F(SettingsServiceTest, resetSendsAndWritesTheDefaults) {
  backend.on("PATCH", kPath, FakeAnswer::json(answerBody()));
  // Two settings are moved away from their defaults first, so the reset has something to
  // overwrite.
  ASSERT_TRUE(test::await(preferences->saveTelemetryEnabled(kSettingsServiceOwner, false)));
  ASSERT_TRUE(test::await(preferences->saveUpdateChannel(kSettingsServiceOwner, QStringLiteral("beta"))));

  const auto result = test::await(service.reset(kSettingsServiceOwner));

  ASSERT_TRUE(result.isSuccess());
  EXPECT_EQ(result.value(), UserPreferencesBo::defaults());
  EXPECT_EQ(backend.requestsTo("PATCH", kPath).last().json(),
            (Json{{"locale", "es"}, {"theme", "system"}, {"page_size", 50}}));
  // Reset stores the defaults as explicit values instead of removing the keys. A later change of a
  // default would therefore not reach a user who has reset.
  EXPECT_EQ(storedValues(), (Json{{"telemetry_consent", true},
                                  {"workspace.ana@example.com.automatic-update-checks", true},
                                  {"workspace.ana@example.com.default-storefront", "us"},
                                  {"workspace.ana@example.com.startup", "last_workspace"},
                                  {"workspace.ana@example.com.telemetry", true},
                                  {"workspace.ana@example.com.update-channel", "stable"}}));
}

// Changes applied over the defaults, so the changed field is the only reason for the refusal.
struct InvalidCase {
  const char* name;
  UserPreferencesBo::Changes changes;
};
void PrintTo(const InvalidCase& c, std::ostream* os) { *os << c.name; }

class SettingsServiceValidation : public SettingsServiceTest, public ::testing::WithParamInterface<InvalidCase> {};

TEST_P(SettingsServiceValidation, refusesAnInvalidSetBeforeSendingOrWritingAnything) {
  // The backend is ready to accept a PATCH, so a set that slipped past validation would succeed
  // and fail the test, instead of failing for lack of a route.
  backend.on("PATCH", kPath, FakeAnswer::json(answerBody()));

  const auto result = test::await(service.save(kSettingsServiceOwner, UserPreferencesBo::defaults().copyWith(GetParam().changes)));

  ASSERT_TRUE(result.isFailure());
  // An invalid set gives the general code and message and does not name the field; the diagnostics
  // below tell which area and action failed.
  EXPECT_EQ(result.error().code(), AppErrorCode::unknown);
  EXPECT_EQ(result.error().message(), QStringLiteral("No hemos podido completar la operación. Inténtalo de nuevo."));
  // Asserted and not merely expected, because the next lines dereference the diagnostics.
  ASSERT_TRUE(result.error().diagnostics());
  EXPECT_EQ(result.error().diagnostics()->context->area, DiagnosticArea::settings);
  EXPECT_EQ(result.error().diagnostics()->context->action, DiagnosticAction::save);
  EXPECT_TRUE(backend.requests().isEmpty());
  // Attempts are counted, not just successful writes, so this also rules out a write that was
  // started and refused.
  EXPECT_EQ(store->writeAttempts(), 0);
}

// A page size must be one of a fixed list, which is why 30 fails although it lies between the
// accepted 25 and 50. A storefront is two to four lower-case letters: "a" is too short, "abcde"
// too long, and "ABC" has the right length but the wrong case. The line break row guards against a
// pattern ending in a dollar sign, which in common regex dialects also matches before a final
// newline.
const InvalidCase kInvalidCases[] = {
    {"pageSize30", {.pageSize = 30}},
    {"pageSize0", {.pageSize = 0}},
    {"storefrontUpperCase", {.defaultStorefront = "ABC"}},
    {"storefrontOneLetter", {.defaultStorefront = "a"}},
    {"storefrontFiveLetters", {.defaultStorefront = "abcde"}},
    {"storefrontEmpty", {.defaultStorefront = ""}},
    {"storefrontWithDigit", {.defaultStorefront = "u1"}},
    {"storefrontWithLineBreak", {.defaultStorefront = "us\n"}},
    {"localeFrench", {.locale = "fr"}},
    {"localeEmpty", {.locale = ""}},
};
INSTANTIATE_TEST_SUITE_P(Sets, SettingsServiceValidation, ::testing::ValuesIn(kInvalidCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsServiceTest, acceptsEveryAllowedPageSizeBothLanguagesAndStorefrontsOfTwoToFourLetters) {
  backend.on("PATCH", kPath, FakeAnswer::json(answerBody()));
  // Together with the defaults these cover the edges that the refused sets leave open: storefronts
  // of two, three and four letters, both languages, and page sizes 10, 25, 50 and 200. Size 100 is
  // accepted in the save test above.
  const UserPreferencesBo::Changes valid[] = {
      {.pageSize = 10}, {.pageSize = 25}, {.pageSize = 200}, {.locale = "en"},
      {.defaultStorefront = "gb"}, {.defaultStorefront = "abc"}, {.defaultStorefront = "abcd"},
  };
  // One fixture serves all the sets, so each save runs over what the previous one stored.
  for (const auto& changes : valid) {
    const UserPreferencesBo set = UserPreferencesBo::defaults().copyWith(changes);
    EXPECT_TRUE(test::await(service.save(kSettingsServiceOwner, set)).isSuccess())
        << set.pageSize << " " << set.locale.toStdString() << " " << set.defaultStorefront.toStdString();
  }
  // Each accepted set produced one PATCH, so none was skipped, not even those whose backend fields
  // equal the defaults.
  EXPECT_EQ(backend.requests().size(), std::size(valid));
}

// An answer with a success status whose content the reader must refuse.
struct UnreadableCase {
  const char* name;
  FakeAnswer answer;
};
void PrintTo(const UnreadableCase& c, std::ostream* os) { *os << c.name; }

class SettingsServiceUnreadable : public SettingsServiceTest, public ::testing::WithParamInterface<UnreadableCase> {};

// Never a partial set: the whole operation fails and the local half stays as it was.
TEST_P(SettingsServiceUnreadable, anAnswerTheReaderRejectsFailsTheOperationAndWritesNothing) {
  // The same bad answer is given to both methods, since load and save have to apply the same rules
  // to what comes back.
  backend.on("GET", kPath, GetParam().answer);
  backend.on("PATCH", kPath, GetParam().answer);

  const auto loaded = test::await(service.load(kSettingsServiceOwner));
  const auto saved = test::await(service.save(kSettingsServiceOwner, customSet()));

  // The assertion inside the loop leaves the whole test at the first result that is not a failure,
  // because error() is meaningful only for a failed one.
  for (const auto& result : {loaded, saved}) {
    ASSERT_TRUE(result.isFailure());
    EXPECT_EQ(result.error().code(), AppErrorCode::unknown);
    EXPECT_EQ(result.error().message(), AppError::genericFailure().message());
  }
  // For the save this fixes the order of steps: the answer has to be read successfully before the
  // first local write is tried.
  EXPECT_EQ(store->writeAttempts(), 0);
}

// The valid answer lacking one required field.
Json without(const char* key) {
  Json body = answerBody();
  body.erase(key);
  return body;
}

// Every row spoils one thing. Nothing is converted to make it fit: the text "50" is not a page
// size, the text "1" is not a schema version, and a number is not a date.
const UnreadableCase kUnreadableCases[] = {
    {"noBody", FakeAnswer::empty(200)},
    {"notAnObject", FakeAnswer::json(Json::array())},
    {"noSchemaVersion", FakeAnswer::json(without("schema_version"))},
    {"noLocale", FakeAnswer::json(without("locale"))},
    {"noTheme", FakeAnswer::json(without("theme"))},
    {"noPageSize", FakeAnswer::json(without("page_size"))},
    {"pageSizeAsText", FakeAnswer::json(answerWith("page_size", "50"))},
    {"localeAsNumber", FakeAnswer::json(answerWith("locale", 1))},
    {"schemaVersionAsText", FakeAnswer::json(answerWith("schema_version", "1"))},
    {"malformedDate", FakeAnswer::json(answerWith("updated_at", "yesterday"))},
    {"dateAsNumber", FakeAnswer::json(answerWith("created_at", 1714557600))},
};
INSTANTIATE_TEST_SUITE_P(Answers, SettingsServiceUnreadable, ::testing::ValuesIn(kUnreadableCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsServiceTest, aFailedPatchWritesNothingLocally) {
  // The error body carries the code validation, and the result must keep it, unlike the locally
  // refused sets, which end as unknown.
  backend.on("PATCH", kPath, FakeAnswer::json({{"error", {{"code", "validation"}, {"message", "x"}}}}, 400));

  const auto result = test::await(service.save(kSettingsServiceOwner, customSet()));

  ASSERT_TRUE(result.isFailure());
  EXPECT_EQ(result.error().code(), AppErrorCode::validation);
  ASSERT_TRUE(result.error().diagnostics());
  EXPECT_EQ(result.error().diagnostics()->context->area, DiagnosticArea::settings);
  EXPECT_EQ(store->writeAttempts(), 0);
  // The set being saved differs from the defaults in every field, so equality here shows that
  // nothing of it was kept.
  EXPECT_EQ(service.local(kSettingsServiceOwner), UserPreferencesBo::defaults());
}

// The backend already holds its half; the save still reports the failure.
TEST_F(SettingsServiceTest, aLocalWriteThatFailsAfterThePatchFailsTheSave) {
  backend.on("PATCH", kPath, FakeAnswer::json(answerBody()));
  // The two ways a store can fail must both end as a failed result: save() turns the thrown error
  // into a failure instead of letting it escape, and only the diagnostic condition tells them
  // apart.
  for (const auto failure : {FakePreferenceStore::WriteFailure::rejected, FakePreferenceStore::WriteFailure::thrown}) {
    store->failWrites(failure);
    const auto result = test::await(service.save(kSettingsServiceOwner, customSet()));
    ASSERT_TRUE(result.isFailure());
    EXPECT_EQ(result.error().code(), AppErrorCode::unknown);
    EXPECT_EQ(result.error().diagnostics()->context->condition,
              failure == FakePreferenceStore::WriteFailure::rejected ? DiagnosticCondition::storageWriteRejected
                                                                     : DiagnosticCondition::exceptionCaptured);
  }
  // Two PATCH requests, one per round, show that each save had passed the backend step when the
  // local write failed.
  EXPECT_EQ(backend.requests().size(), 2);
  EXPECT_EQ(service.local(kSettingsServiceOwner), UserPreferencesBo::defaults());
}

// Counts the calls that came back, answered or failed.
class CallsOver final : public Interceptor {
 public:
  // Compared at the end of the test with the number of requests the backend received.
  int count = 0;
  Task<ResponseStep> onResponse(HttpResponse response) override {
    ++count;
    co_return ResponseStep::next(std::move(response));
  }
  Task<ErrorStep> onError(HttpFailure failure) override {
    ++count;
    co_return ErrorStep::next(std::move(failure));
  }
};

// Telemetry follows the switch of whoever saved or signed in last on this computer.
TEST_F(SettingsServiceTest, theTelemetrySwitchBecomesTheConsentThatGatesProductEvents) {
  // Held by the test as well as by the client, so the count can still be read after the calls.
  auto over = std::make_shared<CallsOver>();
  client->addInterceptor(over);
  // It is given the same store as the settings service. The consent key in that store is the only
  // link between them here, so a changed switch takes effect without either calling the other.
  SafeObservabilityService observability(test::validAppConfig(), store, std::make_shared<test::RecordingDeveloperLogSink>(),
                                         clock);
  observability.setHttpClient(client);
  backend.on("PATCH", kPath, FakeAnswer::json(answerBody()));
  backend.on("POST", QStringLiteral("/api/v1/desktop/telemetry/"), FakeAnswer::empty(204));

  ASSERT_TRUE(test::await(service.save(kSettingsServiceOwner, UserPreferencesBo{.telemetryEnabled = false})).isSuccess());
  EXPECT_EQ(store->getBool(QStringLiteral("telemetry_consent")), false);
  // Consent is off, so this event must not be posted. Its source is help, as in the last event,
  // while the one that may go out says documentation, so the post that arrives can be identified.
  observability.recordProductEvent(AppProductEvent::publicGuideOpened, Json{{"source", "help"}});

  // Another user who keeps telemetry on signs in on the same computer, then the first again.
  const QString other = QStringLiteral("bo@example.com");
  // This user has stored nothing, so the default of telemetry on is applied and the consent left
  // by the first user is replaced.
  ASSERT_TRUE(test::await(service.applyTelemetryConsent(other)).isSuccess());
  EXPECT_EQ(store->getBool(QStringLiteral("telemetry_consent")), true);
  observability.recordProductEvent(AppProductEvent::publicGuideOpened, Json{{"source", "documentation"}});
  // The post is sent in the background, so the event loop has to run until it reaches the backend.
  // Waiting here also keeps it from being mixed up with the event recorded after consent is
  // withdrawn.
  ASSERT_TRUE(test::pumpUntil([&] { return !backend.requestsTo("POST", "/api/v1/desktop/telemetry/").isEmpty(); }));

  // The first user's switch was stored as off by the save above, so applying it turns the consent
  // off again without another save.
  ASSERT_TRUE(test::await(service.applyTelemetryConsent(kSettingsServiceOwner)).isSuccess());
  EXPECT_EQ(store->getBool(QStringLiteral("telemetry_consent")), false);
  observability.recordProductEvent(AppProductEvent::publicGuideOpened, Json{{"source", "help"}});
  // Gives a wrongly sent post a chance to leave before the requests are counted.
  QCoreApplication::processEvents();

  const auto posted = backend.requestsTo("POST", "/api/v1/desktop/telemetry/");
  // Three events were recorded and just one was posted, the one recorded while consent was on.
  ASSERT_EQ(posted.size(), 1);
  EXPECT_EQ(posted.first().json()["context"], (Json{{"source", "documentation"}}));
  // Nobody awaits the post; it must be over before the clock it times out on goes.
  EXPECT_TRUE(test::pumpUntil([&] { return over->count >= backend.requests().size(); }));
}

// Applying the consent outside a save has its own action in the diagnostics, so a refused write
// can be told apart from a failed save of the settings.
TEST_F(SettingsServiceTest, aRefusedConsentWriteIsAFailure) {
  store->failWrites(FakePreferenceStore::WriteFailure::rejected);
  const auto result = test::await(service.applyTelemetryConsent(kSettingsServiceOwner));
  ASSERT_TRUE(result.isFailure());
  EXPECT_EQ(result.error().diagnostics()->context->action, DiagnosticAction::applyTelemetryConsent);
  EXPECT_EQ(result.error().diagnostics()->context->condition, DiagnosticCondition::storageWriteRejected);
}

}  // namespace
}  // namespace qv
