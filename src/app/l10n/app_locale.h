// A language and an optional country, as the localisation table is chosen by: deprecated
// language codes are replaced on construction, so "iw" and "he" are the same locale.
#pragma once

#include <QString>

namespace qv {

class AppLocale {
 public:
  // "en", "en_XA", "es-419", "zh-Hant-TW" (a script subtag is ignored).
  static AppLocale fromName(const QString& name);

  explicit AppLocale(const QString& languageCode, const QString& countryCode = {});

  const QString& languageCode() const { return m_language; }
  const QString& countryCode() const { return m_country; }
  // "en_XA", or just the language without a country.
  QString name() const;

  bool operator==(const AppLocale&) const = default;

 private:
  QString m_language;
  QString m_country;
};

}  // namespace qv
