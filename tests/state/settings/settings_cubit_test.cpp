// The settings state holder: the supported form it always shows, loads and their stale answers,
// saving with the storefront check and the previous set back on failure, reset, activation for
// another user with the telemetry consent, the defaults form, and the store catalogue in pages
// (also from a server whose pages do not advance).
#include "state/settings/settings_cubit.h"

#include "services/catalog/django_product_catalog_service.h"
#include "services/observability/recording_sinks.h"
#include "services/settings/quorvanta_settings_service.h"
#include "services/settings/shared_preferences_desktop_preferences_service.h"

#include "settings_fakes.h"
#include "support/async_wait.h"
#include "support/fake_backend.h"
#include "support/fake_preference_store.h"
#include "support/qt_printers.h"

#include <QNetworkAccessManager>
#include <QPointer>

#include <gtest/gtest.h>

#include <vector>

namespace qv {
namespace {

// Drives a settings holder through its public calls and compares the state it shows, the calls its
// services received and the states it emitted on the way. The fixture owns scripted services and
// builds the holder over them; most timing checks hold a gate, start a call with detach, look at
// the state in between, then release the gate and pump events. Calls whose middle does not matter
// are awaited directly. Storefront checks and odd catalogue servers run as parameterized cases,
// and one last test swaps the scripted services for real ones over a fake backend.
const QString kSettingsOwner = QStringLiteral("ana@example.com");
const QString kOther = QStringLiteral("bo@example.com");
// The notices are compared as exact text, so a change of wording in the holder has to be made here
// too.
const QString kSaved = QStringLiteral("Preferencias guardadas.");
const QString kReset = QStringLiteral("Preferencias restablecidas.");

// A set whose locale and theme the holder replaces with "es" and the system theme. The page size
// of 25 passes through unchanged and shows that the rest of the set did arrive.
UserPreferencesBo englishLight() {
  return UserPreferencesBo{.locale = QStringLiteral("en"), .theme = QvThemePreference::light, .pageSize = 25};
}

// The code is the same for all failures built here, so the message is what distinguishes one from
// another.
AppError failure(const char* message) { return AppError(AppErrorCode::serviceUnavailable, QString::fromUtf8(message), true); }

// Builds a page of `size` markets numbered from `first`: storefrontPage(2, 250, 100, 100) holds
// s100 to s199 of a claimed total of 250. The numbers are not checked against each other, which
// lets the runaway cases describe pages that contradict their count or page size.
PageBo<CatalogStorefrontBo> storefrontPage(int page, int count, int first, int size, int pageSize = 100) {
  PageBo<CatalogStorefrontBo> result{.count = count, .page = page, .pageSize = pageSize};
  for (int i = first; i < first + size; ++i)
    result.items.append({QStringLiteral("s%1").arg(i), QStringLiteral("Mercado %1").arg(i)});
  return result;
}

// Keeps order and duplicates, so comparing codes also checks the order of the list and that
// nothing was appended twice.
QStringList codes(const QList<CatalogStorefrontBo>& storefronts) {
  QStringList result;
  for (const auto& storefront : storefronts) result << storefront.code;
  return result;
}

// Holds the scripted services and the emitted states for one test; GoogleTest builds a new fixture
// for each test, so no answers or calls carry over. The holder is a local of the test body and is
// therefore destroyed before these members.
class SettingsCubitTest : public ::testing::Test {
 protected:
  std::unique_ptr<SettingsCubit> make() {
    auto cubit = std::make_unique<SettingsCubit>(settings, catalog, kSettingsOwner);
    // Recording starts once the holder is built, so `emitted` lacks the starting state and holds
    // changes only.
    record(*cubit);
    return cubit;
  }
  void record(SettingsCubit& cubit) {
    // The holder is also the context object of the connection, so the connection ends with it and
    // the lambda cannot run with a dangling pointer. The state is copied at each signal, which
    // keeps passing states such as saving that the final state no longer shows.
    QObject::connect(&cubit, &CubitBase::changed, &cubit, [this, holder = &cubit] { emitted.push_back(holder->state()); });
  }
  // A catalogue of `count` markets loaded into `cubit`.
  void loadCatalogue(SettingsCubit& cubit, int count) {
    // The whole catalogue goes in page 1, which is complete as long as `count` is at most the page
    // size of 100. A count of 3 loads s0, s1 and s2.
    catalog->answer(1, Success{storefrontPage(1, count, 0, count)});
    test::await(cubit.loadStorefronts());
    // A failed ASSERT leaves this helper only; the calling test goes on, and is still marked as
    // failed.
    ASSERT_EQ(cubit.state().storefrontsStatus, SettingsStatus::loaded);
  }

  std::shared_ptr<test::ScriptedSettingsService> settings = test::ScriptedSettingsService::create();
  std::shared_ptr<test::ScriptedProductCatalogService> catalog = test::ScriptedProductCatalogService::create();
  std::vector<SettingsState> emitted;
};

TEST_F(SettingsCubitTest, startsFromTheOwnersLocalSetInTheSupportedForm) {
  // Differs from the defaults in fields the holder replaces and in fields it must keep, so both
  // effects show in one comparison.
  const UserPreferencesBo local = englishLight().copyWith({.defaultStorefront = "mx", .telemetryEnabled = false});
  settings->localSets[kSettingsOwner] = local;

  auto cubit = make();

  // Only locale and theme change; the page size, the storefront "mx" and the refused telemetry
  // come through. A stored storefront is taken as it is, although no catalogue has been loaded to
  // check it against.
  EXPECT_EQ(cubit->state().preferences, local.copyWith({.locale = "es", .theme = QvThemePreference::system}));
  EXPECT_EQ(cubit->state().status, SettingsStatus::initial);
  EXPECT_FALSE(cubit->state().error || cubit->state().message);
  EXPECT_TRUE(cubit->state().storefronts.isEmpty());
  EXPECT_EQ(cubit->state().storefrontsStatus, SettingsStatus::initial);
  EXPECT_EQ(cubit->owner(), kSettingsOwner);
  // Building the holder makes no recorded service call; the first load is left to the caller.
  EXPECT_TRUE(settings->calls.isEmpty());
}

TEST_F(SettingsCubitTest, aLoadShowsTheBackendsSetAsSpanishWithTheSystemThemeAndTheNextSaveSendsThat) {
  auto cubit = make();
  settings->loadAnswer = Success{englishLight()};
  // Held so that the loading state can be seen before the answer arrives.
  settings->gate.hold(true);
  detach(cubit->load());
  EXPECT_EQ(cubit->state().status, SettingsStatus::loading);
  settings->gate.hold(false);
  ASSERT_TRUE(test::pumpUntil([&] { return cubit->state().status == SettingsStatus::loaded; }));

  // Naming the page size alone is enough because the default locale and theme are already the
  // supported ones.
  const UserPreferencesBo shown = UserPreferencesBo{.pageSize = 25};
  EXPECT_EQ(cubit->state().preferences, shown);
  EXPECT_FALSE(cubit->state().message);

  // The update is again given English and light, so this checks the conversion on the way out as
  // well as on the way in.
  test::await(cubit->update(englishLight().copyWith({.pageSize = 100})));
  ASSERT_EQ(settings->saved.size(), 1);
  EXPECT_EQ(settings->saved.first(), shown.copyWith({.pageSize = 100}));
  // One load and one save: showing a converted set does not by itself send anything back.
  EXPECT_EQ(settings->calls, (QStringList{"load " + kSettingsOwner, "save " + kSettingsOwner}));
}

TEST_F(SettingsCubitTest, theLatestOfLoadUpdateAndResetWinsAndNothingArrivesAfterClose) {
  auto cubit = make();
  // Loads and saves wait at this same gate, and releaseNext lets one waiting call through at a
  // time, so the test controls the order in which answers arrive.
  settings->gate.hold(true);
  settings->loadAnswer = Failure{failure("first")};
  detach(cubit->load());
  // The second load starts while the first is held. From here the first one's answer must change
  // nothing, be it an error or a set.
  settings->loadAnswer = Success{UserPreferencesBo{.pageSize = 200}};
  detach(cubit->load());
  settings->gate.releaseNext();  // the first answer: stale
  // Gives the released call its chance to deliver. Without this, the checks below could pass
  // simply because nothing had run yet; there is no state to wait for, since the point is that
  // none comes.
  QCoreApplication::processEvents();
  EXPECT_EQ(cubit->state().status, SettingsStatus::loading);
  EXPECT_FALSE(cubit->state().error);
  settings->gate.releaseNext();
  ASSERT_TRUE(test::pumpUntil([&] { return cubit->state().status == SettingsStatus::loaded; }));
  EXPECT_EQ(cubit->state().preferences.pageSize, 200);

  // A load started during a save makes the save's answer stale.
  detach(cubit->update(UserPreferencesBo{.pageSize = 10}));
  // A page size used nowhere earlier in this test, so the final check tells this load apart from
  // the save's 10 and the earlier 200.
  settings->loadAnswer = Success{UserPreferencesBo{.pageSize = 100}};
  detach(cubit->load());
  // The save was waiting first, so this releases the save and leaves the load held.
  settings->gate.releaseNext();
  QCoreApplication::processEvents();
  EXPECT_EQ(cubit->state().status, SettingsStatus::loading);
  // The save itself went through, but its notice must not appear over the newer load.
  EXPECT_FALSE(cubit->state().message);
  settings->gate.releaseNext();
  ASSERT_TRUE(test::pumpUntil([&] { return cubit->state().status == SettingsStatus::loaded; }));
  EXPECT_EQ(cubit->state().preferences.pageSize, 100);

  // Closed, then gone, with answers still to come.
  catalog->gate.hold(true);
  detach(cubit->load());
  // Held at the catalogue's own gate, so this call is still waiting when the holder is destroyed
  // further down.
  detach(cubit->loadStorefronts());
  cubit->close();
  // Taken after close, so whatever close itself does to the state is not counted as a late
  // arrival.
  const SettingsState closed = cubit->state();
  settings->gate.releaseNext();
  QCoreApplication::processEvents();
  EXPECT_EQ(cubit->state(), closed);
  detach(cubit->load());  // nothing starts once closed
  // Two loads at the start, one during the save and one just before close make four; the load
  // asked for after close adds none.
  EXPECT_EQ(settings->calls.count("load " + kSettingsOwner), 4);
  // A QPointer turns null when its object is deleted, so this shows that a suspended call does not
  // keep the holder alive.
  QPointer<SettingsCubit> watched = cubit.get();
  cubit.reset();
  EXPECT_FALSE(watched);
  // The catalogue answer now arrives for a holder that is gone. The resumed call has to notice
  // this and touch nothing; the events pumped at the end give it the time to run.
  settings->gate.hold(false);
  catalog->gate.hold(false);
  QCoreApplication::processEvents();
}

TEST_F(SettingsCubitTest, aSaveShowsTheNewSetAtOnceThenTheConfirmedOneWithANoticeThatTheNextLoadClears) {
  auto cubit = make();
  // The confirmed set comes back with an English locale, so the later check that it equals a set
  // with the default locale proves that a save's answer is converted too.
  settings->saveAnswer = Success{UserPreferencesBo{.locale = "en", .pageSize = 100, .automaticUpdateChecks = false}};
  settings->gate.hold(true);
  detach(cubit->update(UserPreferencesBo{.pageSize = 100, .automaticUpdateChecks = false}));
  EXPECT_EQ(cubit->state().status, SettingsStatus::saving);
  // The new set is visible while the service call is still held at the gate.
  EXPECT_EQ(cubit->state().preferences, (UserPreferencesBo{.pageSize = 100, .automaticUpdateChecks = false}));

  // While saving, neither another update nor a reset starts or emits anything.
  const std::size_t before = emitted.size();
  // Awaiting works although the gate is held, because a refused call returns without reaching the
  // service. Were it queued behind the save, this line would wait for a gate that is opened only
  // further down.
  test::await(cubit->update(UserPreferencesBo{.pageSize = 10}));
  test::await(cubit->reset());
  EXPECT_EQ(emitted.size(), before);
  // The two refused calls left no trace in the service either.
  EXPECT_EQ(settings->calls, QStringList{"save " + kSettingsOwner});

  settings->gate.hold(false);
  ASSERT_TRUE(test::pumpUntil([&] { return cubit->state().status == SettingsStatus::loaded; }));
  EXPECT_EQ(cubit->state().preferences, (UserPreferencesBo{.pageSize = 100, .automaticUpdateChecks = false}));
  EXPECT_EQ(cubit->state().message, kSaved);

  // The load clears the notice even though it succeeds with nothing new to say.
  test::await(cubit->load());
  EXPECT_FALSE(cubit->state().message);
}

TEST_F(SettingsCubitTest, aFailedSaveShowsThePreviousSetAgainWithTheError) {
  auto cubit = make();
  // A first successful save sets up a previous set that differs from the defaults and leaves a
  // notice, so the checks below can tell going back one step from going back to the start, and see
  // the notice disappear.
  test::await(cubit->update(UserPreferencesBo{.pageSize = 25}));
  ASSERT_EQ(cubit->state().message, kSaved);
  const AppError refused = failure("refused");
  settings->saveAnswer = Failure{refused};

  test::await(cubit->update(UserPreferencesBo{.pageSize = 200, .telemetryEnabled = false}));

  // Both changed fields are undone together: the page size returns to 25 and telemetry to its
  // default.
  EXPECT_EQ(cubit->state().preferences, (UserPreferencesBo{.pageSize = 25}));
  EXPECT_EQ(cubit->state().status, SettingsStatus::error);
  EXPECT_EQ(cubit->state().error, refused);
  EXPECT_FALSE(cubit->state().message);
  // The page showed the attempted set while it was being saved.
  ASSERT_GE(emitted.size(), 2u);
  // The last emitted state is the error and the one before it is the saving state. The size check
  // above matters because size() is unsigned and subtracting 2 from a smaller value would wrap
  // around.
  EXPECT_EQ(emitted[emitted.size() - 2].preferences, (UserPreferencesBo{.pageSize = 200, .telemetryEnabled = false}));
}

struct StorefrontCase {
  // Becomes part of the test's name, so it must be unique in the list and made of letters, digits
  // or underscores.
  const char* name;
  int catalogue;  // markets loaded first: "s0", "s1", …
  // The storefront code the update asks for, as UTF-8.
  const char* storefront;
  bool accepted;
};
// GoogleTest finds this by argument lookup and prints the case by name instead of as raw bytes.
void PrintTo(const StorefrontCase& c, std::ostream* os) { *os << c.name; }

// The fixture already derives from Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in Test a second time.
class SettingsCubitStorefront : public SettingsCubitTest, public ::testing::WithParamInterface<StorefrontCase> {};

TEST_P(SettingsCubitStorefront, acceptsOnlyTheCurrentStorefrontOrOneOfTheLoadedCatalogue) {
  const StorefrontCase& c = GetParam();
  auto cubit = make();
  // A catalogue of 0 means that none is loaded, which leaves the current storefront as the one
  // acceptable value.
  if (c.catalogue > 0) loadCatalogue(*cubit, c.catalogue);
  // Taken after the catalogue load, right before the update, for the comparison in the refused
  // cases.
  const UserPreferencesBo before = cubit->state().preferences;

  // The page size changes as well, so a refused storefront is seen to drop the whole update and
  // not just its own field.
  test::await(cubit->update(UserPreferencesBo{.pageSize = 10, .defaultStorefront = QString::fromUtf8(c.storefront)}));

  if (c.accepted) {
    EXPECT_EQ(cubit->state().status, SettingsStatus::loaded);
    EXPECT_EQ(cubit->state().preferences.defaultStorefront, QString::fromUtf8(c.storefront));
    EXPECT_EQ(settings->saved.size(), 1);
    // What follows applies to refused storefronts only.
    return;
  }
  EXPECT_EQ(cubit->state().status, SettingsStatus::error);
  ASSERT_TRUE(cubit->state().error);
  EXPECT_EQ(cubit->state().error->code(), AppErrorCode::validation);
  EXPECT_EQ(cubit->state().error->message(), QStringLiteral("Selecciona un mercado disponible."));
  EXPECT_FALSE(cubit->state().error->retryable());
  EXPECT_EQ(cubit->state().preferences, before);
  // The check happens before the service is called, so nothing was sent.
  EXPECT_TRUE(settings->saved.isEmpty());
  // Straight to the error, never through saving.
  for (const auto& state : emitted) EXPECT_NE(state.status, SettingsStatus::saving);
}

// The holder starts on "us", which passes with no catalogue because it is unchanged. With three
// markets loaded the codes are s0, s1 and s2: "s2" is the last one, "s3" is one past the end, and
// "S1" differs from "s1" in case alone.
INSTANTIATE_TEST_SUITE_P(Cases, SettingsCubitStorefront,
                         ::testing::Values(StorefrontCase{"noCatalogueSameStorefront", 0, "us", true},
                                           StorefrontCase{"noCatalogueOtherStorefront", 0, "mx", false},
                                           StorefrontCase{"inTheCatalogue", 3, "s2", true},
                                           StorefrontCase{"notInTheCatalogue", 3, "s3", false},
                                           StorefrontCase{"caseMatters", 3, "S1", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsCubitTest, resetShowsTheRestoredSetWithItsNoticeOrKeepsTheSetOnFailure) {
  auto cubit = make();
  // Moves two fields away from the defaults, so a set kept after a failed reset cannot be mistaken
  // for a restored one.
  test::await(cubit->update(UserPreferencesBo{.pageSize = 25, .automaticUpdateChecks = false}));
  const AppError refused = failure("reset refused");
  settings->resetAnswer = Failure{refused};

  test::await(cubit->reset());
  EXPECT_EQ(cubit->state().status, SettingsStatus::error);
  EXPECT_EQ(cubit->state().error, refused);
  EXPECT_EQ(cubit->state().preferences, (UserPreferencesBo{.pageSize = 25, .automaticUpdateChecks = false}));
  EXPECT_FALSE(cubit->state().message);

  // The restored set arrives as English and light and is shown in the supported form, as with a
  // load or a save.
  settings->resetAnswer = Success{englishLight()};
  test::await(cubit->reset());
  EXPECT_EQ(cubit->state().status, SettingsStatus::loaded);
  EXPECT_FALSE(cubit->state().error);
  // The update checks are back at their default: the answer replaces the whole set and is not
  // merged into the old one.
  EXPECT_EQ(cubit->state().preferences, (UserPreferencesBo{.pageSize = 25}));
  EXPECT_EQ(cubit->state().message, kReset);
  // Both resets reached the service, so an earlier failure does not block another try.
  EXPECT_EQ(settings->calls.count("reset " + kSettingsOwner), 2);
}

// Collects errors that reach the detach handler, which is where activation reports a consent it
// could not write. The handler captures the fixture, so it is removed in TearDown, before the
// fixture is destroyed.
class SettingsCubitActivation : public SettingsCubitTest {
 protected:
  void SetUp() override {
    setDetachErrorHandler([this](std::exception_ptr error) { reported.push_back(error); });
  }
  void TearDown() override { setDetachErrorHandler(nullptr); }
  std::vector<std::exception_ptr> reported;
};

TEST_F(SettingsCubitActivation, showsTheNewOwnersLocalSetThenAppliesTheirConsentThenLoads) {
  auto cubit = make();
  loadCatalogue(*cubit, 2);
  const AppError earlier = failure("earlier");
  // Leaves the first owner with an error on show, so the test can see that activation clears it.
  settings->saveAnswer = Failure{earlier};
  test::await(cubit->update(UserPreferencesBo{.pageSize = 10}));
  ASSERT_TRUE(cubit->state().error);
  // The local set has a page size of 25 and the loaded one 200, which tells the two stages of the
  // activation apart.
  settings->localSets[kOther] = englishLight().copyWith({.telemetryEnabled = false});
  settings->loadAnswer = Success{UserPreferencesBo{.pageSize = 200, .telemetryEnabled = false}};

  // Stops the activation between showing the local set and loading, where both the order and the
  // state in between can be checked.
  settings->consentGate.hold(true);
  detach(cubit->activate(kOther));
  EXPECT_EQ(cubit->owner(), kOther);
  EXPECT_EQ(cubit->state().preferences, (UserPreferencesBo{.pageSize = 25, .telemetryEnabled = false}));
  EXPECT_EQ(cubit->state().status, SettingsStatus::initial);
  EXPECT_FALSE(cubit->state().error);
  EXPECT_EQ(codes(cubit->state().storefronts), (QStringList{"s0", "s1"}));  // the catalogue stays
  // The consent is the latest call, so the load has not started; it waits for the consent to
  // finish.
  EXPECT_EQ(settings->calls.last(), "consent " + kOther);

  settings->consentGate.hold(false);
  ASSERT_TRUE(test::pumpUntil([&] { return cubit->state().status == SettingsStatus::loaded; }));
  EXPECT_EQ(cubit->state().preferences, (UserPreferencesBo{.pageSize = 200, .telemetryEnabled = false}));
  // Just the last two calls are compared, because the failed save of the first owner comes before
  // them.
  EXPECT_EQ(settings->calls.mid(settings->calls.size() - 2), (QStringList{"consent " + kOther, "load " + kOther}));
  EXPECT_TRUE(reported.empty());
}

TEST_F(SettingsCubitActivation, aConsentThatCannotBeWrittenIsReportedAndTheLoadStillRuns) {
  auto cubit = make();
  const AppError refused = failure("consent");
  settings->consentAnswer = Failure{refused};

  // Completes normally: the refused consent goes to the handler and is not thrown to the caller.
  test::await(cubit->activate(kOther));

  ASSERT_EQ(reported.size(), 1u);
  // Rethrowing is the way to look inside an exception_ptr. An exception of another type would pass
  // this catch and fail the test.
  try {
    std::rethrow_exception(reported.front());
  } catch (const AppError& error) {
    EXPECT_EQ(error, refused);
  }
  EXPECT_EQ(settings->calls, (QStringList{"consent " + kOther, "load " + kOther}));
  // The consent's failure stays out of the state, which ends as after an ordinary load.
  EXPECT_EQ(cubit->state().status, SettingsStatus::loaded);
}

// The load that activation starts makes a running save's answer stale.
TEST_F(SettingsCubitActivation, duringASaveDropsTheSavesAnswerAndShowsTheNewOwnersSet) {
  auto cubit = make();
  // Holds the save and the load but not the consent, which has its own gate. The activation
  // therefore runs past the consent and its load queues behind the save.
  settings->gate.hold(true);
  detach(cubit->update(UserPreferencesBo{.pageSize = 10}));
  settings->loadAnswer = Success{UserPreferencesBo{.pageSize = 200}};
  detach(cubit->activate(kOther));
  settings->gate.releaseNext();  // the save
  QCoreApplication::processEvents();
  // Still loading, now on behalf of the new owner's load; the released save showed neither its set
  // nor its notice.
  EXPECT_EQ(cubit->state().status, SettingsStatus::loading);
  EXPECT_FALSE(cubit->state().message);
  settings->gate.hold(false);
  ASSERT_TRUE(test::pumpUntil([&] { return cubit->state().status == SettingsStatus::loaded; }));
  EXPECT_EQ(cubit->state().preferences, (UserPreferencesBo{.pageSize = 200}));
  // The save had been sent for the first owner before the switch and stays recorded for them; only
  // its answer is ignored.
  EXPECT_EQ(settings->calls, (QStringList{"save " + kSettingsOwner, "consent " + kOther, "load " + kOther}));
}

TEST_F(SettingsCubitTest, theDefaultsFormIgnoresEverythingButAValidUpdateItAppliesHere) {
  auto cubit = SettingsCubit::defaults();
  // This holder does not come from make(), so the recording has to be connected here.
  record(*cubit);
  EXPECT_EQ(cubit->owner(), QStringLiteral("anonymous"));
  EXPECT_EQ(cubit->state().preferences, UserPreferencesBo::defaults());
  EXPECT_EQ(cubit->state().status, SettingsStatus::loaded);

  // All four calls return without emitting a state, and the activation does not even change the
  // owner.
  test::await(cubit->load());
  test::await(cubit->reset());
  test::await(cubit->activate(kOther));
  test::await(cubit->loadStorefronts());
  EXPECT_TRUE(emitted.empty());
  EXPECT_EQ(cubit->owner(), QStringLiteral("anonymous"));

  // Applied to the state in the supported form. There is no notice, as nothing was saved anywhere.
  test::await(cubit->update(englishLight()));
  EXPECT_EQ(cubit->state().preferences, (UserPreferencesBo{.pageSize = 25}));
  EXPECT_EQ(cubit->state().status, SettingsStatus::loaded);
  EXPECT_FALSE(cubit->state().message);

  // The storefront check applies in this form too: with no catalogue, "mx" is refused and the set
  // from the previous update stays.
  test::await(cubit->update(UserPreferencesBo{.defaultStorefront = "mx"}));
  EXPECT_EQ(cubit->state().status, SettingsStatus::error);
  EXPECT_EQ(cubit->state().preferences, (UserPreferencesBo{.pageSize = 25}));
}

TEST_F(SettingsCubitTest, readsTheWholeCatalogueInPagesKeepingTheOrderReceived) {
  auto cubit = make();
  // A total of 250 in pages of 100 makes three requests, the last of them bringing the remaining
  // 50.
  catalog->answer(1, Success{storefrontPage(1, 250, 0, 100)});
  catalog->answer(2, Success{storefrontPage(2, 250, 100, 100)});
  catalog->answer(3, Success{storefrontPage(3, 250, 200, 50)});
  catalog->gate.hold(true);
  detach(cubit->loadStorefronts());
  EXPECT_EQ(cubit->state().storefrontsStatus, SettingsStatus::loading);
  // Ignored because a load is running; otherwise the requests checked below would contain pages
  // twice.
  detach(cubit->loadStorefronts());  // one catalogue load at a time
  catalog->gate.hold(false);
  ASSERT_TRUE(test::pumpUntil([&] { return cubit->state().storefrontsStatus == SettingsStatus::loaded; }));

  EXPECT_EQ(catalog->requested, (QList<int>{1, 2, 3}));
  const QStringList loaded = codes(cubit->state().storefronts);
  ASSERT_EQ(loaded.size(), 250);
  EXPECT_EQ(loaded.first(), QStringLiteral("s0"));
  // Index 100 is the first market of page 2, so this checks the seam between two pages.
  EXPECT_EQ(loaded[100], QStringLiteral("s100"));
  EXPECT_EQ(loaded.last(), QStringLiteral("s249"));
  EXPECT_FALSE(cubit->state().storefrontsError);
}

TEST_F(SettingsCubitTest, aFailedPageLeavesTheListAsItWasAndARetryClearsTheError) {
  auto cubit = make();
  loadCatalogue(*cubit, 2);
  // Page 1 succeeds and page 2 fails, so 100 markets have been gathered when the error comes; none
  // of them may replace the list on show.
  catalog->answer(1, Success{storefrontPage(1, 200, 0, 100)});
  const AppError down = failure("catalogue down");
  catalog->answer(2, Failure{down});
  catalog->gate.hold(true);
  detach(cubit->loadStorefronts());
  EXPECT_EQ(codes(cubit->state().storefronts), (QStringList{"s0", "s1"}));  // still shown while loading
  catalog->gate.hold(false);
  ASSERT_TRUE(test::pumpUntil([&] { return cubit->state().storefrontsStatus == SettingsStatus::error; }));

  EXPECT_EQ(codes(cubit->state().storefronts), (QStringList{"s0", "s1"}));
  EXPECT_EQ(cubit->state().storefrontsError, down);
  EXPECT_EQ(cubit->state().status, SettingsStatus::initial);  // the preferences' status is apart

  // Page 1 keeps the answer scripted earlier, so only page 2 needs a new one for the retry, which
  // starts again from the first page.
  catalog->answer(2, Success{storefrontPage(2, 200, 100, 100)});
  // Held so that the error can be seen to go when the retry starts, before any page has arrived.
  catalog->gate.hold(true);
  detach(cubit->loadStorefronts());
  EXPECT_FALSE(cubit->state().storefrontsError);
  catalog->gate.hold(false);
  ASSERT_TRUE(test::pumpUntil([&] { return cubit->state().storefrontsStatus == SettingsStatus::loaded; }));
  // Exactly 200: the new list replaces the two old markets and is not added to them.
  EXPECT_EQ(cubit->state().storefronts.size(), 200);
}

struct RunawayCase {
  const char* name;
  std::vector<PageBo<CatalogStorefrontBo>> answers;  // to the requests for pages 1, 2, …
  // The pages the holder should ask for, in order, which shows where it stopped.
  QList<int> requested;
  // How many markets should be in the list at the end.
  int gathered;
};
void PrintTo(const RunawayCase& c, std::ostream* os) { *os << c.name; }

class SettingsCubitRunawayCatalogue : public SettingsCubitTest, public ::testing::WithParamInterface<RunawayCase> {};

// A server whose pages do not advance would otherwise be asked for ever.
TEST_P(SettingsCubitRunawayCatalogue, endsWithWhatWasGathered) {
  const RunawayCase& c = GetParam();
  // The answer at index i serves the request for page i + 1, so places for pages that are never
  // requested are filled with an empty page.
  for (std::size_t i = 0; i < c.answers.size(); ++i) catalog->answer(static_cast<int>(i) + 1, Success{c.answers[i]});
  auto cubit = make();

  test::await(cubit->loadStorefronts());

  // A catalogue cut short ends as loaded, without an error.
  EXPECT_EQ(cubit->state().storefrontsStatus, SettingsStatus::loaded);
  EXPECT_EQ(catalog->requested, c.requested);
  EXPECT_EQ(cubit->state().storefronts.size(), c.gathered);
  EXPECT_FALSE(cubit->state().storefrontsError);
}

// In pageGoesBack the request for page 2 is answered as page 5, which is ahead and so is appended,
// making 200 markets. The next request follows the answered page and asks for 6, not 3; the answer
// says page 2, which does not advance, so it is dropped and the load ends. The three empty answers
// fill the places of pages 3 to 5.
INSTANTIATE_TEST_SUITE_P(
    Servers, SettingsCubitRunawayCatalogue,
    ::testing::Values(
        // Asked for page 2, answers page 1 again: that answer is not appended.
        RunawayCase{"pageRepeated", {storefrontPage(1, 1000, 0, 100), storefrontPage(1, 1000, 0, 100)}, {1, 2}, 100},
        RunawayCase{"pageGoesBack",
                    {storefrontPage(1, 1000, 0, 100), storefrontPage(5, 1000, 100, 100), {}, {}, {}, storefrontPage(2, 1000, 0, 100)},
                    {1, 2, 6},
                    200},
        // A page size of 0 or less never reaches the count: appended, then the end.
        RunawayCase{"pageSizeZero", {storefrontPage(1, 1000, 0, 3, 0)}, {1}, 3},
        RunawayCase{"pageSizeNegative", {storefrontPage(1, 1000, 0, 3, -5)}, {1}, 3},
        RunawayCase{"emptyCatalogue", {storefrontPage(1, 0, 0, 0)}, {1}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The whole road over the real services and a fake backend: what a save sends after a load.
TEST(SettingsCubitOverTheBackend, sendsSpanishAndTheSystemThemeWhateverTheBackendHeld) {
  // Declared first and so destroyed last, after the backend and the client that are built with it.
  VirtualClock clock;
  test::FakeBackend backend(clock);
  auto client = std::make_shared<HttpClient>(std::make_shared<QNetworkAccessManager>(),
                                             HttpClientOptions::backend(backend.baseUrl()), clock);
  auto parseErrors = std::make_shared<ConsoleParseErrorLogger>(std::make_shared<test::RecordingConsoleLogService>());
  auto store = test::FakePreferenceStore::create();
  // Joins two halves: the API service for what the backend keeps and the preferences service for
  // what stays in the local store. The checks at the end look at both.
  auto service = std::make_shared<QuorvantaSettingsService>(std::make_shared<SettingsApiService>(client, parseErrors),
                                                            std::make_shared<SharedPreferencesDesktopPreferencesService>(store));
  auto catalog = std::make_shared<DjangoProductCatalogService>(std::make_shared<ProductApiService>(client, parseErrors));
  const QString path = QStringLiteral("/api/v1/desktop/workspace/preferences/");
  // What the backend holds before the test: English, light and 25 per page.
  const Json english{{"schema_version", 1}, {"locale", "en"}, {"theme", "light"}, {"page_size", 25}};
  backend.on("GET", path, test::FakeAnswer::json(english));
  // The save is answered with the English set again, so the locale shown afterwards proves that
  // the reply is converted as well.
  backend.on("PATCH", path, test::FakeAnswer::json(english));
  // Offers "gb", which the update below needs in order to pass the storefront check.
  backend.on("GET", QStringLiteral("/api/v1/desktop/catalogs/storefronts/"),
             test::FakeAnswer::json({{"count", 1},
                                     {"page", 1},
                                     {"page_size", 100},
                                     {"results", Json::array({Json{{"uuid", "u-gb"}, {"code", "gb"}, {"display_name", "Reino Unido"}}})}}));
  SettingsCubit cubit(service, catalog, kSettingsOwner);

  test::await(cubit.load());
  ASSERT_EQ(cubit.state().status, SettingsStatus::loaded);
  EXPECT_EQ(cubit.state().preferences.locale, QStringLiteral("es"));
  EXPECT_EQ(cubit.state().preferences.theme, QvThemePreference::system);
  // Has to come before the update: without the catalogue, "gb" would be refused, as it is not the
  // current storefront.
  test::await(cubit.loadStorefronts());
  ASSERT_EQ(cubit.state().storefronts, (QList<CatalogStorefrontBo>{{"gb", "Reino Unido"}}));

  // Changes two fields that are kept locally and nothing that the backend stores.
  test::await(cubit.update(cubit.state().preferences.copyWith({.defaultStorefront = "gb", .telemetryEnabled = false})));

  ASSERT_EQ(cubit.state().status, SettingsStatus::loaded);
  EXPECT_EQ(cubit.state().message, kSaved);
  EXPECT_EQ(cubit.state().preferences.locale, QStringLiteral("es"));
  // The request carries locale, theme and page size alone. The corrected locale and theme are sent
  // although the user changed neither, while the storefront and the telemetry choice are left out.
  EXPECT_EQ(backend.requestsTo("PATCH", path).last().json(), (Json{{"locale", "es"}, {"theme", "system"}, {"page_size", 25}}));
  // The storefront is stored under a key containing the owner, so each owner has their own.
  EXPECT_EQ(store->getString(QStringLiteral("workspace.ana@example.com.default-storefront")), QStringLiteral("gb"));
  // This key names no owner, so the store holds a single consent; that is why activating another
  // user has to apply theirs.
  EXPECT_EQ(store->getBool(QStringLiteral("telemetry_consent")), false);
}

}  // namespace
}  // namespace qv
