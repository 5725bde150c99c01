// Locale names parsed and made canonical through Qt's table of language codes.
#include "l10n/app_locale.h"

#include <QLocale>
#include <QRegularExpression>

namespace qv {
namespace {

// Qt knows the retired ISO 639 codes ("iw", "in", "ji", "mo") and answers with today's code.
QString canonicalLanguage(const QString& code) {
  const QString lower = code.trimmed().toLower();
  const QLocale::Language language = QLocale::codeToLanguage(lower);
  if (language == QLocale::AnyLanguage || language == QLocale::C) return lower;
  return QLocale::languageToCode(language);
}

bool isCountrySubtag(const QString& subtag) {
  static const QRegularExpression pattern(QStringLiteral("^([A-Za-z]{2}|[0-9]{3})$"));
  return pattern.match(subtag).hasMatch();
}

}  // namespace

AppLocale::AppLocale(const QString& languageCode, const QString& countryCode)
    : m_language(canonicalLanguage(languageCode)), m_country(countryCode.trimmed().toUpper()) {}

AppLocale AppLocale::fromName(const QString& name) {
  static const QRegularExpression separators(QStringLiteral("[-_]"));
  const QStringList parts = name.trimmed().split(separators);
  QString country;
  for (qsizetype i = 1; i < parts.size(); ++i) {
    if (isCountrySubtag(parts[i])) {
      country = parts[i];
      break;
    }
  }
  return AppLocale(parts.value(0), country);
}

QString AppLocale::name() const {
  return m_country.isEmpty() ? m_language : m_language + QLatin1Char('_') + m_country;
}

}  // namespace qv
