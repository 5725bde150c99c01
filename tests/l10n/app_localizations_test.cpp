// The localisation table: error texts by code in each language, which locales are supported
// (deprecated codes replaced first), how a widget finds its table, and start-up resolution.
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_context.h"
#include "l10n/app_localizations_delegate.h"

#include "support/qt_printers.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <stdexcept>

namespace qv {
namespace {

// Short names for the three tables under test. The tables come back by reference, and the pseudo
// one is asked for as language en with region XA.
const AppLocalizations& spanish() { return lookupAppLocalizations(AppLocale(QStringLiteral("es"))); }
const AppLocalizations& english() { return lookupAppLocalizations(AppLocale(QStringLiteral("en"))); }
const AppLocalizations& pseudo() { return lookupAppLocalizations(AppLocale(QStringLiteral("en"), QStringLiteral("XA"))); }

struct ErrorText {
  AppErrorCode code;
  const char* spanish;
  const char* english;
};

// Adds nothing to the gtest base; it exists so that a row can be the test parameter.
class ErrorTextByCode : public ::testing::TestWithParam<ErrorText> {};

TEST_P(ErrorTextByCode, isTheFixedSentenceOfEachLanguage) {
  const ErrorText& expected = GetParam();
  EXPECT_EQ(spanish().errorText(expected.code), QString::fromUtf8(expected.spanish));
  EXPECT_EQ(english().errorText(expected.code), QString::fromUtf8(expected.english));
  // Here the check covers just the opening and closing marks, because the pseudo table has error
  // sentences of its own that need not contain the English one.
  const QString pseudoText = pseudo().errorText(expected.code);
  EXPECT_TRUE(pseudoText.startsWith(QStringLiteral("[!! ")) && pseudoText.endsWith(QStringLiteral(" !!]")))
      << pseudoText.toStdString();
}

// One row per code, with the exact sentence in both languages. A changed wording in either table
// fails the row of its code, and a code added to the enum needs a row here to be covered.
INSTANTIATE_TEST_SUITE_P(
    AllCodes, ErrorTextByCode,
    ::testing::Values(
        ErrorText{AppErrorCode::offline, "No hemos podido conectar con Quorvanta. Inténtalo de nuevo.",
                  "Unable to connect to Quorvanta. Please try again."},
        ErrorText{AppErrorCode::validation, "Revisa los datos introducidos.", "Review the information provided."},
        ErrorText{AppErrorCode::duplicate, "Ese registro ya existe.", "That record already exists."},
        ErrorText{AppErrorCode::rateLimit, "Has realizado demasiadas solicitudes. Inténtalo más tarde.",
                  "Too many requests were made. Try again later."},
        ErrorText{AppErrorCode::permission, "No tienes permiso para realizar esta acción.",
                  "You do not have permission to perform this action."},
        ErrorText{AppErrorCode::authentication, "Tu sesión no es válida o ha caducado.",
                  "Your session is invalid or has expired."},
        ErrorText{AppErrorCode::notFound, "No hemos encontrado lo que buscas.", "We could not find what you requested."},
        ErrorText{AppErrorCode::conflict, "Los datos han cambiado. Actualiza antes de continuar.",
                  "The data changed. Refresh before continuing."},
        ErrorText{AppErrorCode::serviceUnavailable, "El servicio no está disponible temporalmente.",
                  "The service is temporarily unavailable."},
        // runtime and unknown share one sentence.
        ErrorText{AppErrorCode::runtime, "No se ha podido completar la operación.", "The operation could not be completed."},
        ErrorText{AppErrorCode::unknown, "No se ha podido completar la operación.", "The operation could not be completed."}));

// For the validation code, English says "Review the information provided." while the pseudo table
// holds a longer sentence inside the marks, so wrapping the English text would not pass.
TEST(AppLocalizations, thePseudoLocaleWrapsItsOwnLongerSentences) {
  EXPECT_EQ(pseudo().errorText(AppErrorCode::validation),
            QStringLiteral("[!! Please carefully review all information that was provided. !!]"));
  EXPECT_EQ(pseudo().errorText(AppErrorCode::runtime), pseudo().errorText(AppErrorCode::unknown));
  EXPECT_EQ(pseudo().localeName(), QStringLiteral("en_XA"));
}

// One row follows a locale name through two steps: the name after parsing, then the table picked
// for it.
struct LocaleCase {
  const char* name;
  const char* canonical;  // after deprecated codes are replaced
  const char* table;      // locale name of the table it gets, or "" when unsupported
};

class LocaleSupport : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(LocaleSupport, followsTheCanonicalLanguage) {
  // Parsing normalises the name before support is decided: "EN-us" becomes "en_US", "en-Latn-XA"
  // loses its script and becomes "en_XA", and "iw_IL" becomes "he_IL".
  const AppLocale locale = AppLocale::fromName(QString::fromLatin1(GetParam().name));
  EXPECT_EQ(locale.name(), QString::fromLatin1(GetParam().canonical));
  const QString table = QString::fromLatin1(GetParam().table);
  const AppLocalizationsDelegate delegate;
  // An empty table name doubles as the expectation that the locale is unsupported, so one field
  // drives both this check and the branch below.
  EXPECT_EQ(delegate.isSupported(locale), !table.isEmpty());
  // An unsupported locale makes the lookup throw rather than fall back to English. Callers need to
  // check isSupported or resolve the locale first.
  if (table.isEmpty())
    EXPECT_THROW(lookupAppLocalizations(locale), std::logic_error);
  else
    EXPECT_EQ(delegate.load(locale).localeName(), table);
}

// A region without a table of its own falls back to its language, so "es_MX" gets "es" and "en_US"
// gets "en", while "en_XA" has its own table. "iw" shows that replacing a deprecated code does not
// by itself make a language supported.
INSTANTIATE_TEST_SUITE_P(Locales, LocaleSupport,
                         ::testing::Values(LocaleCase{"es", "es", "es"}, LocaleCase{"es_MX", "es_MX", "es"},
                                           LocaleCase{"es-419", "es_419", "es"}, LocaleCase{"EN-us", "en_US", "en"},
                                           LocaleCase{"en_XA", "en_XA", "en_XA"},
                                           LocaleCase{"en-Latn-XA", "en_XA", "en_XA"},
                                           LocaleCase{"fr", "fr", ""}, LocaleCase{"iw", "he", ""},
                                           LocaleCase{"iw_IL", "he_IL", ""}, LocaleCase{"in", "id", ""},
                                           LocaleCase{"xx", "xx", ""}));

// The comparison is of whole lists, so a locale that is added, dropped or moved fails it.
TEST(AppLocalizations, declaresEnglishThePseudoLocaleAndSpanishInThatOrder) {
  QStringList names;
  for (const AppLocale& locale : AppLocalizationsDelegate::supportedLocales()) names << locale.name();
  EXPECT_EQ(names, (QStringList{"en", "en_XA", "es"}));
}

// The widgets form a chain from field through page to root. With a scope on root alone, the lookup
// from field has to climb two parents.
TEST(AppLocalizations, aWidgetReadsTheTableOfTheNearestScopeAbove) {
  QWidget root;
  QWidget page(&root);
  QWidget field(&page);
  AppLocalizations::setScope(&root, AppLocale(QStringLiteral("es")));
  EXPECT_EQ(AppLocalizations::of(&field).localeName(), QStringLiteral("es"));

  // A scope set on page hides the one on root for the widgets below page. Root itself still reads
  // Spanish, so setting a scope does not reach upwards.
  AppLocalizations::setScope(&page, AppLocale(QStringLiteral("en"), QStringLiteral("XA")));
  EXPECT_EQ(AppLocalizations::of(&field).localeName(), QStringLiteral("en_XA"));
  EXPECT_EQ(AppLocalizations::of(&root).localeName(), QStringLiteral("es"));
}

TEST(AppLocalizations, aWidgetOutsideEveryScopeIsAProgrammingError) {
  QWidget loose;
  EXPECT_THROW(AppLocalizations::of(&loose), std::logic_error);
  // Setting a scope for a language without a table fails at once, not later when a widget first
  // asks for a text.
  EXPECT_THROW(AppLocalizations::setScope(&loose, AppLocale(QStringLiteral("fr"))), std::logic_error);
}

TEST(AppLocalizations, localizedErrorIgnoresTheErrorsOwnMessage) {
  QWidget root;
  AppLocalizations::setScope(&root, AppLocale(QStringLiteral("es")));
  // The message differs from the table's sentence on purpose: the text shown must come from the
  // code and the widget's scope, so a server's wording does not reach the user this way.
  const AppError error(AppErrorCode::conflict, QStringLiteral("El servidor dice otra cosa"));
  EXPECT_EQ(localizedError(&root, error), QStringLiteral("Los datos han cambiado. Actualiza antes de continuar."));
}

// The user's languages in order of preference, and the name of the locale that start-up should
// settle on.
struct Resolution {
  QStringList preferred;
  const char* chosen;
};

class StartupResolution : public ::testing::TestWithParam<Resolution> {};

TEST_P(StartupResolution, takesTheFirstPreferenceWithASupportedLanguage) {
  // The result is the name of a supported locale, not the preference as written: "es-MX" gives
  // "es".
  EXPECT_EQ(AppLocalizationsDelegate::resolve(GetParam().preferred).name(), QString::fromLatin1(GetParam().chosen));
}

// In the first row "fr-FR" has no table and is skipped, then "es-MX" matches by language and wins
// over "en". When nothing matches, as with "iw" and "de" or an empty list, the answer is "en", so
// start-up has a usable locale either way.
INSTANTIATE_TEST_SUITE_P(Preferences, StartupResolution,
                         ::testing::Values(Resolution{{"fr-FR", "es-MX", "en"}, "es"},
                                           // A later exact match does not beat an earlier language.
                                           Resolution{{"en-GB", "es"}, "en"}, Resolution{{"en-XA"}, "en_XA"},
                                           Resolution{{"iw", "de"}, "en"}, Resolution{{}, "en"}));

}  // namespace
}  // namespace qv
