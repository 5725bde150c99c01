// Pseudo-locale texts.
#include "l10n/app_localizations_en_xa.h"

namespace qv {

AppLocalizationsEnXa::AppLocalizationsEnXa()
    : AppLocalizations(
          QStringLiteral("en_XA"),
          {
              .errorOffline = QStringLiteral("[!! Unable to connect to Quorvanta. Please try again. !!]"),
              .errorValidation = QStringLiteral("[!! Please carefully review all information that was provided. !!]"),
              .errorDuplicate = QStringLiteral("[!! The requested record already exists in this workspace. !!]"),
              .errorRateLimit = QStringLiteral(
                  "[!! Too many requests were submitted. Please wait before trying the operation again. !!]"),
              .errorPermission =
                  QStringLiteral("[!! Your account does not have permission to perform this operation. !!]"),
              .errorAuthentication = QStringLiteral("[!! Your authenticated session is invalid or has expired. !!]"),
              .errorNotFound = QStringLiteral("[!! The requested resource could not be found. !!]"),
              .errorConflict = QStringLiteral("[!! The information changed. Refresh the workspace before continuing. !!]"),
              .errorServiceUnavailable = QStringLiteral("[!! The requested service is temporarily unavailable. !!]"),
              .errorOperationFailed = QStringLiteral("[!! The requested operation could not be completed safely. !!]"),
              .authForgotPassword = QStringLiteral("[!! I forgot my password !!]"),
              .accountChangeEmailTitle = QStringLiteral("[!! Change email !!]"),
              .accountRecoverPasswordTitle = QStringLiteral("[!! Recover password !!]"),
              .accountNewEmailLabel = QStringLiteral("[!! New email !!]"),
              .accountEmailLabel = QStringLiteral("[!! Your account email !!]"),
              .accountCurrentPasswordLabel = QStringLiteral("[!! Current password !!]"),
              .accountLinkNote = QStringLiteral("[!! We will send you a single-use link. Do not share that email or your password. !!]"),
              .accountClose = QStringLiteral("[!! Close !!]"),
              .accountCancel = QStringLiteral("[!! Cancel !!]"),
              .accountSendLink = QStringLiteral("[!! Send link !!]"),
          }) {}

}  // namespace qv
