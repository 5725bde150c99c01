// Date and time texts: the locale's formats, with its hour format turned to 24-hour on request.
#include "views/components/qv_local_date_time.h"

#include "l10n/app_localizations.h"

#include <QDateTime>

namespace qv {

namespace {

// Qt format letters outside quotes: 'h' is the 12-hour hour when an AM/PM marker ("AP", "A",
// "ap", "a") is present. Quoted text stays as it is.
QString twentyFourHour(const QString& format) {
  QString out;
  bool quoted = false;
  for (qsizetype i = 0; i < format.size(); ++i) {
    const QChar c = format[i];
    if (c == QLatin1Char('\'')) {
      quoted = !quoted;
      out += c;
    } else if (quoted) {
      out += c;
    } else if (c == QLatin1Char('h')) {
      out += QLatin1Char('H');
    } else if (c == QLatin1Char('a') || c == QLatin1Char('A')) {
      if (i + 1 < format.size() && (format[i + 1] == QLatin1Char('p') || format[i + 1] == QLatin1Char('P'))) ++i;
      // The blank that separated the marker from the time goes with it.
      while (!out.isEmpty() && out.back().isSpace()) out.chop(1);
      while (i + 1 < format.size() && format[i + 1].isSpace()) ++i;
    } else {
      out += c;
    }
  }
  return out.trimmed();
}

}  // namespace

QString formatQvLocalDateTime(Instant dateTime, const QLocale& locale, const QTimeZone& zone, bool use24HourTime) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(dateTime.time_since_epoch()).count();
  const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()).toTimeZone(zone);
  QString timeFormat = locale.timeFormat(QLocale::ShortFormat);
  if (use24HourTime) timeFormat = twentyFourHour(timeFormat);
  return locale.toString(local.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
         locale.toString(local.time(), timeFormat);
}

QString formatQvLocalDateTime(const QWidget* context, Instant dateTime) {
  const QLocale locale(AppLocalizations::of(context).localeName());
  return formatQvLocalDateTime(dateTime, locale, QTimeZone::systemTimeZone(), platformUses24HourTime());
}

bool platformUses24HourTime() {
  const QString format = QLocale::system().timeFormat(QLocale::ShortFormat);
  bool quoted = false;
  for (const QChar c : format) {
    if (c == QLatin1Char('\'')) quoted = !quoted;
    if (!quoted && (c == QLatin1Char('a') || c == QLatin1Char('A'))) return false;
  }
  return true;
}

}  // namespace qv
