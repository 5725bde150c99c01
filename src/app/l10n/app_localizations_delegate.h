// Which locales the localisation table serves and which table a locale gets. The shells declare
// supportedLocales(); the start-up screen, which sets no locale, resolves one from the system's
// preferred languages.
#pragma once

#include "l10n/app_locale.h"
#include "l10n/app_localizations.h"

#include <QList>
#include <QStringList>

namespace qv {

class AppLocalizationsDelegate {
 public:
  // English, English with country "XA" (the pseudo-locale), Spanish: in this order.
  static const QList<AppLocale>& supportedLocales();

  // The language, after deprecated codes are replaced, is "en" or "es"; the country is free.
  bool isSupported(const AppLocale& locale) const;
  // Synchronous: the tables are built in.
  const AppLocalizations& load(const AppLocale& locale) const;

  // The supported locale for preferred language names in order of preference ("es-MX", "en"):
  // the first preference decides, by its exact locale when supported, else by its language;
  // with no supported language at all, the first supported locale.
  static AppLocale resolve(const QStringList& preferredLanguages);
};

// "en" with country "XA" gives the pseudo-locale, other "en" English, "es" Spanish. Any other
// language is a programming error (std::logic_error): the delegate never accepts one.
const AppLocalizations& lookupAppLocalizations(const AppLocale& locale);

}  // namespace qv
