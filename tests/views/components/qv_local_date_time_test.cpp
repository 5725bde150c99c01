// formatQvLocalDateTime: the locale's short date, then the local hour and minute in the locale's
// time format, turned to 24-hour form when the platform asks for it.
#include "views/components/qv_local_date_time.h"

#include "l10n/app_localizations.h"
#include "support/qt_printers.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace qv {
namespace {

using namespace std::chrono;

// 2024-01-05T14:04:30Z
const Instant kAfternoon = Instant(sys_days(year(2024) / January / 5).time_since_epoch() + 14h + 4min + 30s);
// 2024-01-05T23:30:00Z
const Instant kLateEvening = Instant(sys_days(year(2024) / January / 5).time_since_epoch() + 23h + 30min);

// One row of the table: an instant, the locale and offset to show it in, and the exact text
// wanted. The offset counts seconds east of UTC, so 3600 is one hour ahead and -5 * 3600 is five
// hours behind.
struct FormatCase {
  const char* name;
  Instant instant;
  const char* locale;
  int zoneOffsetSeconds;
  bool use24Hour;
  QString expected;
};

class FormatQvLocalDateTimeTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatQvLocalDateTimeTest, writesTheShortDateAndTheLocalTime) {
  const FormatCase& c = GetParam();
  // A QTimeZone built from a number of seconds is a fixed offset without daylight saving rules, so
  // the result does not depend on the zone of the machine that runs the test.
  EXPECT_EQ(formatQvLocalDateTime(c.instant, QLocale(QString::fromLatin1(c.locale)), QTimeZone(c.zoneOffsetSeconds),
                                  c.use24Hour),
            c.expected);
}

// The offset has to be applied before the date is taken: 23:30 UTC plus 7200 seconds is 1:30 on
// the 6th, while five hours less gives 18:30, still on the 5th. The 30 seconds in kAfternoon must
// not show up. The Korean and Bulgarian rows ask QLocale for the date, so they pin only the time
// part. The row names become test names, so they must be unique and contain no spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatQvLocalDateTimeTest,
    ::testing::Values(
        FormatCase{"spanishInMadridWinter", kAfternoon, "es", 3600, true, QStringLiteral("5/1/24 15:04")},
        FormatCase{"spanishIsTwentyFourHourAnyway", kAfternoon, "es", 3600, false, QStringLiteral("5/1/24 15:04")},
        FormatCase{"localTimeCrossesMidnight", kLateEvening, "es", 7200, true, QStringLiteral("6/1/24 1:30")},
        FormatCase{"westOfUtcStaysOnTheDay", kLateEvening, "es", -5 * 3600, true, QStringLiteral("5/1/24 18:30")},
        FormatCase{"englishTwelveHour", kAfternoon, "en_US", 0, false, QStringLiteral("1/5/24 2:04 PM")},
        FormatCase{"englishWhenThePlatformAsksForTwentyFourHours", kAfternoon, "en_US", 0, true,
                   QStringLiteral("1/5/24 14:04")},
        // The marker leads in Korean; quoted text stays as it is in Bulgarian.
        FormatCase{"leadingMarkerGoes", kAfternoon, "ko", 0, true,
                   QLocale(QStringLiteral("ko")).toString(QDate(2024, 1, 5), QLocale::ShortFormat) +
                       QStringLiteral(" 14:04")},
        FormatCase{"quotedTextIsKept", kAfternoon, "bg", 0, true,
                   QLocale(QStringLiteral("bg")).toString(QDate(2024, 1, 5), QLocale::ShortFormat) +
                       QStringLiteral(" 14:04 ч.")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FormatQvLocalDateTime, readsTheLocaleOfTheWidgetsLocalisationScope) {
  QWidget root;
  AppLocalizations::setScope(&root, AppLocale(QStringLiteral("es")));
  // The scope is set on the parent, so the child has to find it through its ancestors. Zone and
  // hour form are read from the system on both sides of the comparison, which keeps it independent
  // of the host.
  QWidget child(&root);
  EXPECT_EQ(formatQvLocalDateTime(&child, kAfternoon),
            formatQvLocalDateTime(kAfternoon, QLocale(QStringLiteral("es")), QTimeZone::systemTimeZone(),
                                  platformUses24HourTime()));
}

}  // namespace
}  // namespace qv
