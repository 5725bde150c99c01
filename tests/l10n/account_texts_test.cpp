// The sign-in and account access texts of the table: Spanish as the screens show them, English
// renderings, and the pseudo-locale wrapping the English one.
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_delegate.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// One row pairs a getter with its two expected texts. Holding the getter as a pointer to a const
// member function lets a single loop call it on three different tables, so covering a new text
// takes one more row.
struct AccountText {
  QString (AppLocalizations::*text)() const;
  const char* spanish;
  const char* english;
};

TEST(AccountTexts, spanishAsShownEnglishRenderedAndThePseudoLocaleWrapsTheEnglish) {
  const AccountText texts[] = {
      {&AppLocalizations::authForgotPassword, "He olvidado mi contraseña", "I forgot my password"},
      {&AppLocalizations::accountChangeEmailTitle, "Cambiar email", "Change email"},
      {&AppLocalizations::accountRecoverPasswordTitle, "Recuperar contraseña", "Recover password"},
      {&AppLocalizations::accountNewEmailLabel, "Nuevo email", "New email"},
      {&AppLocalizations::accountEmailLabel, "Email de tu cuenta", "Your account email"},
      {&AppLocalizations::accountCurrentPasswordLabel, "Contraseña actual", "Current password"},
      {&AppLocalizations::accountLinkNote,
       "Te enviaremos un enlace de un solo uso. No compartas ese correo ni tu contraseña.",
       "We will send you a single-use link. Do not share that email or your password."},
      {&AppLocalizations::accountClose, "Cerrar", "Close"},
      {&AppLocalizations::accountCancel, "Cancelar", "Cancel"},
      {&AppLocalizations::accountSendLink, "Enviar enlace", "Send link"},
  };
  // The three tables are looked up once and held by reference. The pseudo-locale is language en
  // with region XA, which selects a table other than plain en.
  const AppLocalizations& es = lookupAppLocalizations(AppLocale(QStringLiteral("es")));
  const AppLocalizations& en = lookupAppLocalizations(AppLocale(QStringLiteral("en")));
  const AppLocalizations& xa = lookupAppLocalizations(AppLocale(QStringLiteral("en"), QStringLiteral("XA")));
  for (const AccountText& t : texts) {
    // The parentheses around es.*t.text are needed because a call binds tighter than the member
    // pointer operator. The literals hold letters such as ñ, so they are decoded as UTF-8.
    EXPECT_EQ((es.*t.text)(), QString::fromUtf8(t.spanish));
    EXPECT_EQ((en.*t.text)(), QString::fromUtf8(t.english));
    // For these texts the pseudo table wraps the plain English, so "Close" becomes "[!! Close
    // !!]".
    EXPECT_EQ((xa.*t.text)(), QStringLiteral("[!! ") + QString::fromUtf8(t.english) + QStringLiteral(" !!]"));
  }
}

}  // namespace
}  // namespace qv
