// Desktop preferences: defaults of a fresh installation, the exact key of every setting, owner
// normalisation, users kept apart, mistyped values and failing writes.
#include "services/settings/shared_preferences_desktop_preferences_service.h"

#include "support/async_wait.h"
#include "support/fake_preference_store.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <functional>

namespace qv {
namespace {

using test::FakePreferenceStore;
using PreferencesService = SharedPreferencesDesktopPreferencesService;

// Each test runs the preferences service over an in-memory store and compares what it reads with
// what the store holds. Settings go in through the service's save calls, or are seeded straight
// into the store when the test needs a value that no save wrote. Per-user keys contain the owner's
// address trimmed and lower-cased, while the sidebar and onboarding keys carry no owner at all.
// The table of settings drives one parameterised test, so a new setting is covered by adding a
// row.
const QString kAna = QStringLiteral("ana@x.com");
// Trimming and lower-casing this turns it into kAna, so a save under it and a read under kAna must
// meet in one key.
const QString kAnaTyped = QStringLiteral(" Ana@X.com ");

// These overloads turn every read into text so that settings of different types fit in one list or
// one table column. Passing a plain character literal would select the bool overload, because a
// pointer converts to bool before it converts to a class type; pass a QString instead.
QString shown(const std::optional<QString>& value) { return value.value_or(QStringLiteral("<none>")); }
QString shown(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
QString shown(int value) { return QString::number(value); }
// One decimal is kept, so 272 shows as 272.0 and 1000.5 stays 1000.5. A width with more decimals
// would be rounded here and could hide a difference.
QString shown(double value) { return QString::number(value, 'f', 1); }

TEST(DesktopPreferences, aFreshInstallationReadsTheDefaults) {
  const PreferencesService prefs(FakePreferenceStore::create());
  // The reads go into one list so that a single failure shows all the defaults at once. Entries
  // are matched by position with the expected list below, so a new setting has to be added at the
  // same place in both.
  const QStringList read{
      shown(prefs.readLastPortfolioItem(kAna)),
      shown(prefs.readLastMarketContext(kAna, QStringLiteral("item"))),
      shown(prefs.readLastWorkspaceRoute(kAna)),
      shown(prefs.readKeywordOrdering(kAna)),
      shown(prefs.readKeywordPageSize(kAna)),
      shown(prefs.readKeywordTableSettings(kAna, QStringLiteral("context"))),
      shown(prefs.readTelemetryEnabled(kAna)),
      shown(prefs.readAutomaticUpdateChecks(kAna)),
      prefs.readUpdateChannel(kAna),
      prefs.readStartupBehavior(kAna),
      prefs.readDefaultStorefront(kAna),
      shown(prefs.readMcpEnabled(kAna)),
      shown(prefs.readMcpStartWithApp(kAna)),
      shown(prefs.readMcpPort(kAna)),
      shown(prefs.readMcpRequestsPerMinute(kAna)),
      shown(prefs.readSidebarCollapsed()),
      shown(prefs.readSidebarHidden()),
      shown(prefs.readSidebarWidth()),
      shown(prefs.readPortfolioOnboardingSeen()),
  };
  const QStringList expected{"<none>", "<none>", "<none>", "<none>", "50", "<none>", "true", "true", "stable",
                             "last_workspace", "us", "false", "false", "47831", "60", "false", "false", "272.0", "false"};
  EXPECT_EQ(read, expected);
}

// One row per setting: how to save it, how to read it, and what the store and the reader must then
// show.
struct Setting {
  const char* key;  // as stored for the owner "ana@x.com"
  // The lambdas in the table take a generic parameter, but this signature fixes it to the service
  // interface, so a row can call nothing that only the concrete class offers.
  std::function<Task<bool>(DesktopPreferencesService&)> save;
  std::function<QString(const DesktopPreferencesService&)> read;
  // The value after it has passed through shown(), which is why flags and numbers are written as
  // text in the table.
  const char* readBack;
};

class DesktopPreferenceSetting : public ::testing::TestWithParam<Setting> {};

// Saved under the owner as typed, read back under its normalised form: both reach one key.
TEST_P(DesktopPreferenceSetting, isStoredUnderItsKeyAndReadsBackUnchanged) {
  // A fresh store for each row makes the check on the whole key set meaningful, since nothing else
  // has written to it.
  auto store = FakePreferenceStore::create();
  PreferencesService prefs(store);

  EXPECT_TRUE(test::await(GetParam().save(prefs)));
  // Comparing the full set, not just looking the key up, also fails a save that writes a second
  // key or leaves the owner's capitals in the name.
  EXPECT_EQ(store->keys(), QSet<QString>{QString::fromUtf8(GetParam().key)});
  EXPECT_EQ(GetParam().read(prefs), QString::fromUtf8(GetParam().readBack));
}

// Only the owner is normalised: Item-UUID and Ctx-UUID keep their capitals inside the key. Values
// such as page size 7 and port 80 must come back as saved, without being moved to a preset or a
// range. Rows whose key has no address are installation-wide, and their save takes no owner.
const Setting kSettings[] = {
    {"workspace.ana@x.com.portfolio-item", [](auto& p) { return p.saveLastPortfolioItem(kAnaTyped, "item-1"); },
     [](const auto& p) { return shown(p.readLastPortfolioItem(kAna)); }, "item-1"},
    {"workspace.ana@x.com.Item-UUID.market-context",
     [](auto& p) { return p.saveLastMarketContext(kAnaTyped, "Item-UUID", "ctx-1"); },
     [](const auto& p) { return shown(p.readLastMarketContext(kAna, "Item-UUID")); }, "ctx-1"},
    {"workspace.ana@x.com.route", [](auto& p) { return p.saveLastWorkspaceRoute(kAnaTyped, "/workspace/keywords"); },
     [](const auto& p) { return shown(p.readLastWorkspaceRoute(kAna)); }, "/workspace/keywords"},
    {"workspace.ana@x.com.keyword-ordering", [](auto& p) { return p.saveKeywordOrdering(kAnaTyped, "-created_at"); },
     [](const auto& p) { return shown(p.readKeywordOrdering(kAna)); }, "-created_at"},
    {"workspace.ana@x.com.keyword-page-size", [](auto& p) { return p.saveKeywordPageSize(kAnaTyped, 7); },
     [](const auto& p) { return shown(p.readKeywordPageSize(kAna)); }, "7"},
    {"workspace.ana@x.com.Ctx-UUID.keyword-table",
     [](auto& p) { return p.saveKeywordTableSettings(kAnaTyped, "Ctx-UUID", R"({"columns":["rank"]})"); },
     [](const auto& p) { return shown(p.readKeywordTableSettings(kAna, "Ctx-UUID")); }, R"({"columns":["rank"]})"},
    {"workspace.ana@x.com.telemetry", [](auto& p) { return p.saveTelemetryEnabled(kAnaTyped, false); },
     [](const auto& p) { return shown(p.readTelemetryEnabled(kAna)); }, "false"},
    {"workspace.ana@x.com.automatic-update-checks", [](auto& p) { return p.saveAutomaticUpdateChecks(kAnaTyped, false); },
     [](const auto& p) { return shown(p.readAutomaticUpdateChecks(kAna)); }, "false"},
    {"workspace.ana@x.com.update-channel", [](auto& p) { return p.saveUpdateChannel(kAnaTyped, "beta"); },
     [](const auto& p) { return p.readUpdateChannel(kAna); }, "beta"},
    {"workspace.ana@x.com.startup", [](auto& p) { return p.saveStartupBehavior(kAnaTyped, "portfolio"); },
     [](const auto& p) { return p.readStartupBehavior(kAna); }, "portfolio"},
    {"workspace.ana@x.com.default-storefront", [](auto& p) { return p.saveDefaultStorefront(kAnaTyped, "es"); },
     [](const auto& p) { return p.readDefaultStorefront(kAna); }, "es"},
    {"workspace.ana@x.com.mcp-enabled", [](auto& p) { return p.saveMcpEnabled(kAnaTyped, true); },
     [](const auto& p) { return shown(p.readMcpEnabled(kAna)); }, "true"},
    {"workspace.ana@x.com.mcp-start-with-app", [](auto& p) { return p.saveMcpStartWithApp(kAnaTyped, true); },
     [](const auto& p) { return shown(p.readMcpStartWithApp(kAna)); }, "true"},
    {"workspace.ana@x.com.mcp-port", [](auto& p) { return p.saveMcpPort(kAnaTyped, 80); },
     [](const auto& p) { return shown(p.readMcpPort(kAna)); }, "80"},
    {"workspace.ana@x.com.mcp-requests-per-minute", [](auto& p) { return p.saveMcpRequestsPerMinute(kAnaTyped, 75); },
     [](const auto& p) { return shown(p.readMcpRequestsPerMinute(kAna)); }, "75"},
    {"desktop.sidebar.hidden", [](auto& p) { return p.saveSidebarHidden(true); },
     [](const auto& p) { return shown(p.readSidebarHidden()); }, "true"},
    {"desktop.sidebar.width", [](auto& p) { return p.saveSidebarWidth(1000.5); },
     [](const auto& p) { return shown(p.readSidebarWidth()); }, "1000.5"},
    {"portfolio.onboarding.seen", [](auto& p) { return p.savePortfolioOnboardingSeen(); },
     [](const auto& p) { return shown(p.readPortfolioOnboardingSeen()); }, "true"},
};

INSTANTIATE_TEST_SUITE_P(Rows, DesktopPreferenceSetting, ::testing::ValuesIn(kSettings), [](const auto& info) {
  std::string name = info.param.key;
  name = name.substr(name.rfind('.') + 1);
  std::erase(name, '-');
  return name;
});

TEST(DesktopPreferences, usersKeepTheirOwnSettingsButShareTheInstallationWideOnes) {
  // Both users go through one service and one store, so only the key keeps their values apart.
  PreferencesService prefs(FakePreferenceStore::create());
  test::await(prefs.saveKeywordPageSize(QStringLiteral("ana@x.com"), 25));
  test::await(prefs.saveMcpPort(QStringLiteral("ana@x.com"), 50000));
  test::await(prefs.saveSidebarWidth(300.0));
  test::await(prefs.savePortfolioOnboardingSeen());

  EXPECT_EQ(prefs.readKeywordPageSize(QStringLiteral("bo@y.com")), 50);
  EXPECT_EQ(prefs.readMcpPort(QStringLiteral("bo@y.com")), 47831);
  // A third spelling of the first owner still finds the 25, while the other user above gets the
  // default of 50.
  EXPECT_EQ(prefs.readKeywordPageSize(QStringLiteral("ANA@X.COM")), 25);
  EXPECT_EQ(prefs.readSidebarWidth(), 300.0);
  EXPECT_TRUE(prefs.readPortfolioOnboardingSeen());
}

// 0 would refuse every request; an old or edited file cannot set the server beyond its range.
TEST(DesktopPreferences, aStoredRequestLimitOutOfRangeReadsAsTheNearestEnd) {
  // Pairs of stored value and expected read. The accepted range is 10 to 600, so 9 is raised to 10
  // and 601 is lowered to 600.
  const std::pair<int, int> cases[] = {{0, 10}, {-1, 10}, {9, 10}, {601, 600}, {100000, 600}};
  for (const auto& [stored, read] : cases) {
    // The value is seeded directly, as a file on disk would supply it, so the limit has to be
    // applied on reading.
    const PreferencesService prefs(FakePreferenceStore::create({{"workspace.ana@x.com.mcp-requests-per-minute", stored}}));
    EXPECT_EQ(prefs.readMcpRequestsPerMinute(QStringLiteral("ana@x.com")), read) << stored;
  }
}

TEST(DesktopPreferences, theCollapsedFlagOnlyReflectsWhatSomethingElseWrote) {
  auto store = FakePreferenceStore::create();
  PreferencesService prefs(store);
  // Hiding the sidebar is a separate setting and must not make it read as collapsed.
  test::await(prefs.saveSidebarHidden(true));
  EXPECT_FALSE(prefs.readSidebarCollapsed());
  // The flag is written through the store itself, under its literal key, and the same service
  // instance sees it on the next read without being rebuilt.
  test::await(store->setBool(QStringLiteral("desktop.sidebar.collapsed"), true));
  EXPECT_TRUE(prefs.readSidebarCollapsed());
}

TEST(DesktopPreferences, aValueOfAnotherTypeReadsAsTheDefaultWithAWarningThatHidesTheOwner) {
  // Each entry has the wrong JSON type for its setting: text for a number, a number for text, text
  // for a width, and 1 for a flag. The 1 must not be taken as true.
  const PreferencesService prefs(FakePreferenceStore::create({{"workspace.ana@x.com.keyword-page-size", "fifty"},
                                                   {"workspace.ana@x.com.route", 12},
                                                   {"desktop.sidebar.width", "wide"},
                                                   {"desktop.sidebar.hidden", 1}}));
  // Capturing has to begin before the reads, because they are what logs the warnings.
  test::LogCapture log;
  EXPECT_EQ(prefs.readKeywordPageSize(kAna), 50);
  EXPECT_EQ(prefs.readLastWorkspaceRoute(kAna), std::nullopt);
  EXPECT_EQ(prefs.readSidebarWidth(), 272.0);
  EXPECT_FALSE(prefs.readSidebarHidden());
  // One warning for each of the four mistyped reads, the installation-wide ones included.
  ASSERT_EQ(log.warnings().size(), 4);
  // Two of the offending keys contain the address, so logging a key as it stands would fail this.
  EXPECT_FALSE(log.warnings().join('\n').contains(QStringLiteral("ana@x.com")));
}

TEST(DesktopPreferences, aSaveAnswersWithTheStoreAndAThrowingStoreFailsTheSave) {
  auto store = FakePreferenceStore::create();
  PreferencesService prefs(store);
  // A successful save first leaves a known value, which the last check uses to show that neither
  // failing write replaced it.
  test::await(prefs.saveDefaultStorefront(kAna, QStringLiteral("gb")));

  store->failWrites(FakePreferenceStore::WriteFailure::rejected);
  // A store that refuses the write is reported as false, whereas one that throws lets its
  // exception reach whoever awaits the save. Callers have to handle both.
  EXPECT_FALSE(test::await(prefs.saveDefaultStorefront(kAna, QStringLiteral("es"))));
  store->failWrites(FakePreferenceStore::WriteFailure::thrown);
  EXPECT_THROW(test::await(prefs.saveDefaultStorefront(kAna, QStringLiteral("fr"))), test::FakeStoreWriteError);
  EXPECT_EQ(prefs.readDefaultStorefront(kAna), QStringLiteral("gb"));
}

}  // namespace
}  // namespace qv
