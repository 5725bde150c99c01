// App-search input: blanks, store ids, App Store app and developer links, and the three format
// errors.
#include "services/portfolio/app_search_query.h"

#include "core/format_error.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using M = AppSearchMode;

// One row of the table. mode is what the caller asks for and parsedMode what the text turns out to
// be: ID123456789 in automatic mode comes back as an id. A null error marks a row that should
// parse, and the expected fields count only then.
struct ParseCase {
  const char* name;
  QString input;
  AppSearchMode mode;
  // Either the error code, or the expected query, mode and storefront ("" for none).
  const char* error;
  QString query;
  AppSearchMode parsedMode;
  const char* storefront;
};

ParseCase ok(const char* name, QString input, M mode, QString query, M parsedMode, const char* storefront = "") {
  // The null in the error slot is what sends the row down the success branch of the test.
  return {name, std::move(input), mode, nullptr, std::move(query), parsedMode, storefront};
}
ParseCase fails(const char* name, QString input, M mode, const char* error) {
  // The query, mode and storefront are fillers here: the test returns before looking at them when
  // error is set.
  return {name, std::move(input), mode, error, {}, M::automatic, ""};
}

class AppSearchQueryParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(AppSearchQueryParse, givesTheNormalisedQueryOrItsFormatError) {
  const auto& c = GetParam();
  if (c.error) {
    // FormatError is the one type caught. Another exception escapes the test body, and GoogleTest
    // reports it as a failure by default.
    try {
      const auto parsed = AppSearchQuery::parse(c.input, c.mode);
      // Reached when parse did not throw. ADD_FAILURE records the problem without leaving the
      // function; the return further down keeps the success checks from running on an error row.
      ADD_FAILURE() << "parsed as " << parsed.query.toStdString() << ", expected " << c.error;
    } catch (const FormatError& error) {
      EXPECT_EQ(error.message(), QString::fromLatin1(c.error));
    }
    return;
  }
  const auto parsed = AppSearchQuery::parse(c.input, c.mode);
  EXPECT_EQ(parsed.query, c.query);
  // Compared by name, so a mismatch prints as a word instead of a raw enum value.
  EXPECT_EQ(appSearchModeName(parsed.mode), appSearchModeName(c.parsedMode));
  // Turns the table's empty string into nullopt: a link without a country must give no storefront,
  // not an empty one.
  const std::optional<QString> storefront =
      *c.storefront ? std::optional<QString>(QString::fromLatin1(c.storefront)) : std::nullopt;
  EXPECT_EQ(parsed.storefront, storefront);
}

// One link for two rows: refused in id mode and kept as plain text in keyword mode, so the mode
// alone decides.
const QString kApp = QStringLiteral("https://apps.apple.com/us/app/my-app/id123456789");
// Exactly the longest accepted query, so one more character gives the first refused length, 257.
const QString k256 = QString(256, QLatin1Char('a'));

// Length is measured after trimming, so 256 characters plus padding pass and 257 fail. In
// automatic mode 4 and 19 digits stay text while 9 become an id; id mode refuses 4. Developer
// names are percent-decoded, then runs of dashes and blanks fold into one space, so
// acme--games-inc gives acme games inc, and a name left empty is refused. The id segment needs a
// lower-case id prefix and nothing after its digits. Row names become test names, so keep them
// unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Inputs, AppSearchQueryParse,
    ::testing::Values(
        // Blanks, lengths, empty input.
        ok("blanksCollapse", "  big \t fish\n games  ", M::keyword, "big fish games", M::keyword),
        ok("emptyKeepsMode", "   ", M::developer, "", M::developer),
        ok("exactly256", k256, M::automatic, k256, M::automatic),
        ok("256AfterTrimming", "  " + k256 + "  ", M::keyword, k256, M::keyword),
        fails("tooLongAuto", k256 + "b", M::automatic, "invalid_query"),
        fails("tooLongKeyword", k256 + "b", M::keyword, "invalid_query"),
        fails("tooLongId", QString(257, QLatin1Char('1')), M::id, "invalid_query"),
        // Store ids.
        ok("prefixedIdInAuto", "ID123456789", M::automatic, "123456789", M::id),
        ok("idMode", "id12345", M::id, "12345", M::id),
        ok("fourDigitsAutoStayText", "1234", M::automatic, "1234", M::automatic),
        ok("nineteenDigitsStayText", "1234567890123456789", M::automatic, "1234567890123456789", M::automatic),
        ok("digitsInDeveloperModeStayText", "123456789", M::developer, "123456789", M::developer),
        fails("fourDigitsInIdMode", "1234", M::id, "invalid_id"),
        fails("wordsInIdMode", "my app", M::id, "invalid_id"),
        fails("linkInIdMode", kApp, M::id, "invalid_id"),
        // App links.
        ok("appLinkWithCountry", "https://apps.apple.com/US/app/my-app/id123456789", M::automatic, "123456789", M::id, "us"),
        ok("appLinkWithoutCountry", "https://apps.apple.com/app/my-app/id123456789", M::automatic, "123456789", M::id),
        ok("onlyTheIdSegment", "https://apps.apple.com/id123456789", M::url, "123456789", M::id),
        ok("withoutScheme", "apps.apple.com/gb/app/x/id123456789", M::automatic, "123456789", M::id, "gb"),
        ok("legacyHostOverHttp", "http://itunes.apple.com/us/app/x/id123456789?mt=8", M::url, "123456789", M::id, "us"),
        ok("upperCaseHost", "HTTPS://APPS.APPLE.COM/us/app/x/id123456789", M::url, "123456789", M::id, "us"),
        ok("explicitDefaultPorts", "https://apps.apple.com:443/us/app/x/id123456789", M::url, "123456789", M::id, "us"),
        ok("port80", "https://apps.apple.com:80/us/app/x/id123456789", M::url, "123456789", M::id, "us"),
        ok("linkInKeywordModeIsText", kApp, M::keyword, kApp, M::keyword),
        ok("bareHostWithoutPathIsText", "apps.apple.com", M::automatic, "apps.apple.com", M::automatic),
        // Developer links.
        ok("developerNameFromDashes", "https://apps.apple.com/es/developer/acme--games-inc/id987654321", M::url,
           "acme games inc", M::developer, "es"),
        ok("developerWithoutCountry", "https://apps.apple.com/developer/acme/id987654", M::automatic, "acme", M::developer),
        ok("developerNameNoBreakSpaceIsABlank", "https://apps.apple.com/us/developer/ana%C2%A0lopez/id987654", M::url,
           "ana lopez", M::developer, "us"),
        ok("developerNameUnicodeBlanksAndDashesFold", "https://apps.apple.com/us/developer/ana%C2%A0-%E2%80%83lopez/id987654",
           M::url, "ana lopez", M::developer, "us"),
        fails("developerWithoutId", "https://apps.apple.com/us/developer/acme", M::url, "invalid_url"),
        fails("developerIdNotThird", "https://apps.apple.com/us/developer/acme/more/id987654", M::url, "invalid_url"),
        fails("developerNameOnlyDashes", "https://apps.apple.com/us/developer/---/id987654", M::url, "invalid_url"),
        fails("developerNameWithSlash", "https://apps.apple.com/us/developer/a%2Fb/id987654", M::url, "invalid_url"),
        fails("developerNameWithColon", "https://apps.apple.com/us/developer/a%3Ab/id987654", M::url, "invalid_url"),
        fails("developerNameWithControl", "https://apps.apple.com/us/developer/a%07b/id987654", M::url, "invalid_url"),
        // Links that are refused.
        fails("otherHost", "https://example.com/us/app/x/id123456789", M::automatic, "invalid_url"),
        fails("lookalikeHost", "https://apps.apple.com.evil.io/us/app/x/id123456789", M::automatic, "invalid_url"),
        fails("userInfo", "https://user@apps.apple.com/us/app/x/id123456789", M::automatic, "invalid_url"),
        fails("otherPort", "https://apps.apple.com:8443/us/app/x/id123456789", M::automatic, "invalid_url"),
        fails("otherScheme", "ftp://apps.apple.com/us/app/x/id123456789", M::automatic, "invalid_url"),
        fails("upperCaseIdSegment", "https://apps.apple.com/us/app/x/ID123456789", M::url, "invalid_url"),
        fails("idFollowedByText", "https://apps.apple.com/us/app/x/id123456789abc", M::url, "invalid_url"),
        fails("noIdAtAll", "https://apps.apple.com/us", M::url, "invalid_url"),
        fails("plainTextInUrlMode", "my app", M::url, "invalid_url")),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv
