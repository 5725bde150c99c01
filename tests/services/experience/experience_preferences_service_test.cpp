// The per-user experience mode: exact names only, one value per normalised owner.
#include "services/experience/shared_preferences_experience_preferences_service.h"

#include "support/async_wait.h"
#include "support/fake_preference_store.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::FakePreferenceStore;

// Checks how an experience mode is saved and read back per user through a fake preference store.
// Saving writes the mode's name under a key built from the normalised owner, and reading accepts
// only a known name from that key. A store can be seeded with raw values, read directly, or told
// to fail its writes before a save.
const char* const kKey = "workspace.ana@x.com.experience-mode";

TEST(ExperiencePreferences, onlyTheExactNameOfAModeReadsAsThatMode) {
  struct Case {
    // Held as JSON so that the cases can also store a boolean and a number, which read as no mode
    // instead of raising an error.
    nlohmann::json stored;
    std::optional<ExperienceMode> mode;
  };
  const Case cases[] = {
      {"demo", ExperienceMode::demo}, {"normal", ExperienceMode::normal}, {"Demo", std::nullopt},
      {"trial", std::nullopt},        {" normal", std::nullopt},          {"", std::nullopt},
      {true, std::nullopt},           {1, std::nullopt},
  };
  for (const auto& c : cases) {
    const SharedPreferencesExperiencePreferencesService prefs(FakePreferenceStore::create({{kKey, c.stored}}));
    EXPECT_EQ(prefs.readMode(QStringLiteral("ana@x.com")), c.mode) << c.stored.dump();
  }
  const SharedPreferencesExperiencePreferencesService empty(FakePreferenceStore::create());
  EXPECT_EQ(empty.readMode(QStringLiteral("ana@x.com")), std::nullopt);
}

TEST(ExperiencePreferences, ownersDifferingInCaseShareOneModeAndOtherUsersKeepTheirs) {
  auto store = FakePreferenceStore::create();
  SharedPreferencesExperiencePreferencesService prefs(store);

  EXPECT_TRUE(test::await(prefs.saveMode(QStringLiteral(" Ana@X.com "), ExperienceMode::normal)));
  EXPECT_TRUE(test::await(prefs.saveMode(QStringLiteral("bo@y.com"), ExperienceMode::demo)));

  // Reading the store directly pins the key layout and the stored name, which a save and read
  // through the same service could not show.
  EXPECT_EQ(store->getString(QString::fromLatin1(kKey)), QStringLiteral("normal"));
  EXPECT_EQ(prefs.readMode(QStringLiteral("ana@x.com")), ExperienceMode::normal);
  EXPECT_EQ(prefs.readMode(QStringLiteral("bo@y.com")), ExperienceMode::demo);
  EXPECT_EQ(prefs.readMode(QStringLiteral("cy@z.com")), std::nullopt);
}

TEST(ExperiencePreferences, aSaveAnswersWithTheStoreAndAThrowingStoreFailsIt) {
  auto store = FakePreferenceStore::create();
  SharedPreferencesExperiencePreferencesService prefs(store);
  store->failWrites(FakePreferenceStore::WriteFailure::rejected);
  EXPECT_FALSE(test::await(prefs.saveMode(QStringLiteral("ana@x.com"), ExperienceMode::normal)));
  store->failWrites(FakePreferenceStore::WriteFailure::thrown);
  // A rejected write comes back as false, but an exception from the store passes through the
  // awaited save to the caller.
  EXPECT_THROW(test::await(prefs.saveMode(QStringLiteral("ana@x.com"), ExperienceMode::normal)), test::FakeStoreWriteError);
  EXPECT_EQ(prefs.readMode(QStringLiteral("ana@x.com")), std::nullopt);
}

}  // namespace
}  // namespace qv
