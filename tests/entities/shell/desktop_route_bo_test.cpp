// Workspace locations: which texts name a place, which place, and how a place is written back.
#include "entities/shell/desktop_route_bo.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// Checks both directions between a location text and a DesktopRouteBo: tryParse turns text into a
// route or nothing, and location() writes a route as text. Two tables drive parameterised tests,
// one per direction; the plain tests look at single parsed fields and at round trips. The parse
// table compares the rewritten location, so the field test covers what that text leaves out, such
// as the settings section of an app route. The round-trip loops walk the enums by number and
// depend on which enumerator comes last.
struct ParseCase {
  const char* name;
  const char* text;
  const char* location;  // of the parsed route; nullptr when the text names no route
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ParseCase; a failure then shows the row's name instead of the struct's raw bytes.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class DesktopRouteParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(DesktopRouteParse, givesTheRouteOfAWorkspaceLocationOrNone) {
  const ParseCase& c = GetParam();
  const auto route = DesktopRouteBo::tryParse(QString::fromUtf8(c.text));
  if (!c.location) {
    // The message reads the route only when the check fails, which is exactly when there is a
    // route to read.
    EXPECT_FALSE(route.has_value()) << route->location().toStdString();
    return;
  }
  // An assertion, not an expectation: the next line dereferences the optional and must not run
  // when it is empty.
  ASSERT_TRUE(route.has_value());
  // Compares the normal form, not the input: "workspace/home" comes back with its leading slash,
  // and "/workspace/settings" comes back as "/workspace/settings/general".
  EXPECT_EQ(route->location(), QString::fromUtf8(c.location));
}

// The rows fix the grammar: the leading slash is optional, a trailing one is refused, and letter
// case counts. An app needs its tab, so "/workspace/apps" parses but "/workspace/apps/abc" does
// not. Escapes are decoded, "a%20b" giving "a b", and a broken one such as "%zz" refuses the whole
// text. The names become parts of test names, so they must be unique and hold letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Texts, DesktopRouteParse,
    ::testing::Values(ParseCase{"home", "/workspace/home", "/workspace/home"},
                      ParseCase{"withoutLeadingSlash", "workspace/home", "/workspace/home"},
                      ParseCase{"queryAndFragmentIgnored", "/workspace/home?x=1#y", "/workspace/home"},
                      ParseCase{"keywordsSection", "/workspace/keywords", "/workspace/keywords"},
                      ParseCase{"appsWithoutApp", "/workspace/apps", "/workspace/apps"},
                      ParseCase{"settingsAlone", "/workspace/settings", "/workspace/settings/general"},
                      ParseCase{"settingsSection", "/workspace/settings/privacy", "/workspace/settings/privacy"},
                      ParseCase{"appTab", "/workspace/apps/abc/keywords", "/workspace/apps/abc/keywords"},
                      ParseCase{"camelCaseTab", "/workspace/apps/abc/appStore", "/workspace/apps/abc/appStore"},
                      ParseCase{"escapedUuidDecoded", "/workspace/apps/a%20b/overview", "/workspace/apps/a b/overview"},
                      ParseCase{"trailingSlash", "/workspace/home/", nullptr},
                      ParseCase{"sectionCase", "/workspace/Home", nullptr},
                      ParseCase{"notUnderWorkspace", "/home", nullptr},
                      ParseCase{"empty", "", nullptr},
                      ParseCase{"rootOnly", "/", nullptr},
                      ParseCase{"workspaceAlone", "/workspace", nullptr},
                      ParseCase{"appWithoutTab", "/workspace/apps/abc", nullptr},
                      ParseCase{"emptyUuid", "/workspace/apps//keywords", nullptr},
                      ParseCase{"tabCase", "/workspace/apps/abc/KEYWORDS", nullptr},
                      ParseCase{"unknownSettingsSection", "/workspace/settings/colors", nullptr},
                      ParseCase{"appUnderAnotherSection", "/workspace/keywords/abc/overview", nullptr},
                      ParseCase{"tooDeep", "/workspace/settings/general/more", nullptr},
                      ParseCase{"invalidEscape", "/workspace/apps/%zz/overview", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// Differs from the "empty" row above, where fromUtf8("") gives an empty string that is not null.
TEST(DesktopRoute, aNullTextNamesNoRoute) { EXPECT_FALSE(DesktopRouteBo::tryParse(QString()).has_value()); }

TEST(DesktopRoute, parsedFieldsOfAnAppRoute) {
  const auto route = DesktopRouteBo::tryParse(QStringLiteral("/workspace/apps/abc/keywords"));
  ASSERT_TRUE(route.has_value());
  EXPECT_EQ(route->section, DesktopSectionBo::apps);
  EXPECT_EQ(route->appUuid, QStringLiteral("abc"));
  EXPECT_EQ(route->tab, DesktopTabBo::keywords);
  // location() does not write this field for an app, so a wrong value here would pass the table
  // above.
  EXPECT_EQ(route->settingsSection, SettingsSectionBo::general);

  const auto settings = DesktopRouteBo::tryParse(QStringLiteral("/workspace/settings"));
  ASSERT_TRUE(settings.has_value());
  EXPECT_EQ(settings->section, DesktopSectionBo::settings);
  EXPECT_FALSE(settings->appUuid.has_value());
  EXPECT_EQ(settings->settingsSection, SettingsSectionBo::general);
}

// Holds the route by value, built with designated initialisers: a field that a row leaves out
// keeps its default, which is how DesktopRouteBo{} comes to be home.
struct LocationCase {
  const char* name;
  DesktopRouteBo route;
  const char* location;
};
void PrintTo(const LocationCase& c, std::ostream* os) { *os << c.name; }

class DesktopRouteLocation : public ::testing::TestWithParam<LocationCase> {};

TEST_P(DesktopRouteLocation, writesTheRouteAsItsLocation) {
  EXPECT_EQ(GetParam().route.location(), QString::fromUtf8(GetParam().location));
}

// An app wins over the section, so keywords with app "u" is written as
// "/workspace/apps/u/overview"; settings is the exception and drops the app. A null uuid that is
// set counts as no app, and a tab left out is written as overview.
INSTANTIATE_TEST_SUITE_P(
    Routes, DesktopRouteLocation,
    ::testing::Values(
        LocationCase{"defaultIsHome", DesktopRouteBo{}, "/workspace/home"},
        LocationCase{"keywordsSectionWithAnApp",
                     {.section = DesktopSectionBo::keywords, .appUuid = QStringLiteral("u")},
                     "/workspace/apps/u/overview"},
        LocationCase{"homeSectionWithAnApp",
                     {.section = DesktopSectionBo::home, .appUuid = QStringLiteral("u"), .tab = DesktopTabBo::ratings},
                     "/workspace/apps/u/ratings"},
        LocationCase{"settingsIgnoresTheApp",
                     {.section = DesktopSectionBo::settings, .appUuid = QStringLiteral("u"),
                      .settingsSection = SettingsSectionBo::mcp},
                     "/workspace/settings/mcp"},
        LocationCase{"emptyUuidIsNoApp", {.section = DesktopSectionBo::apps, .appUuid = QString()}, "/workspace/apps"},
        LocationCase{"uuidWrittenVerbatim", {.section = DesktopSectionBo::apps, .appUuid = QStringLiteral("a b")},
                     "/workspace/apps/a b/overview"}),
    [](const auto& info) { return std::string(info.param.name); });

// Every place the shell can show comes back from its own location.
TEST(DesktopRoute, everyTabAndSettingsSectionSurvivesItsLocation) {
  // Walks the values from 0 to monetization, so a tab added after that one needs this bound moved,
  // or it goes untested.
  for (int t = 0; t <= int(DesktopTabBo::monetization); ++t) {
    const DesktopRouteBo route{.section = DesktopSectionBo::apps, .appUuid = QStringLiteral("id-1"),
                               .tab = DesktopTabBo(t)};
    const auto parsed = DesktopRouteBo::tryParse(route.location());
    ASSERT_TRUE(parsed.has_value()) << route.location().toStdString();
    EXPECT_EQ(*parsed, route);
  }
  // The same walk with about as the last value; no app is set, so the parsed route must have none
  // either to be equal.
  for (int s = 0; s <= int(SettingsSectionBo::about); ++s) {
    const DesktopRouteBo route{.section = DesktopSectionBo::settings, .settingsSection = SettingsSectionBo(s)};
    const auto parsed = DesktopRouteBo::tryParse(route.location());
    ASSERT_TRUE(parsed.has_value()) << route.location().toStdString();
    EXPECT_EQ(*parsed, route);
  }
  for (int s = 0; s <= int(DesktopSectionBo::home); ++s) {
    // The loop above has already taken settings through each of its sections.
    if (DesktopSectionBo(s) == DesktopSectionBo::settings) continue;
    const DesktopRouteBo route{.section = DesktopSectionBo(s)};
    // Compares an optional with a plain route: they are equal only when the parse succeeded and
    // the value matches, so no separate has_value() check is needed.
    EXPECT_EQ(DesktopRouteBo::tryParse(route.location()), route) << route.location().toStdString();
  }
}

}  // namespace
}  // namespace qv
