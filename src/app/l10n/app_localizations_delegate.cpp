// Locale support and lookup over the three built-in tables.
#include "l10n/app_localizations_delegate.h"

#include "l10n/app_localizations_en.h"
#include "l10n/app_localizations_en_xa.h"
#include "l10n/app_localizations_es.h"

#include <stdexcept>

namespace qv {
namespace {

// These three codes are compared with what AppLocale returns, in isSupported() and in the lookup
// alike, so a language added here needs a branch in both and an entry in supportedLocales().
const QString kEnglish = QStringLiteral("en");
const QString kSpanish = QStringLiteral("es");
const QString kPseudoCountry = QStringLiteral("XA");

}  // namespace

// Order matters to resolve(): its language match takes the first entry of a language, and its
// fallback takes the first entry of all.
const QList<AppLocale>& AppLocalizationsDelegate::supportedLocales() {
  static const QList<AppLocale> locales{AppLocale(kEnglish), AppLocale(kEnglish, kPseudoCountry), AppLocale(kSpanish)};
  return locales;
}

bool AppLocalizationsDelegate::isSupported(const AppLocale& locale) const {
  return locale.languageCode() == kEnglish || locale.languageCode() == kSpanish;
}

const AppLocalizations& AppLocalizationsDelegate::load(const AppLocale& locale) const {
  return lookupAppLocalizations(locale);
}

// With {"fr-FR", "es-MX"}, French matches nothing and is skipped, then "es-MX" has no exact entry
// and yields plain "es". An empty list goes straight to the fallback, "en".
AppLocale AppLocalizationsDelegate::resolve(const QStringList& preferredLanguages) {
  const QList<AppLocale>& supported = supportedLocales();
  for (const QString& name : preferredLanguages) {
    const AppLocale wanted = AppLocale::fromName(name);
    if (supported.contains(wanted)) return wanted;
    // The first supported locale of the language: plain "en" before the pseudo-locale.
    for (const AppLocale& candidate : supported)
      if (candidate.languageCode() == wanted.languageCode()) return candidate;
  }
  return supported.first();
}

// The first call builds all three tables, whichever is asked for. They last until the program
// ends, so callers may keep the reference.
const AppLocalizations& lookupAppLocalizations(const AppLocale& locale) {
  static const AppLocalizationsEs spanish;
  static const AppLocalizationsEn english;
  static const AppLocalizationsEnXa pseudo;
  if (locale.languageCode() == kEnglish) {
    if (locale.countryCode() == kPseudoCountry) return pseudo;
    return english;
  }
  if (locale.languageCode() == kSpanish) return spanish;
  throw std::logic_error("no localisation table for the locale " + locale.name().toStdString());
}

}  // namespace qv
