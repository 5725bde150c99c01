// English texts.
#include "l10n/app_localizations_en.h"

namespace qv {

AppLocalizationsEn::AppLocalizationsEn()
    : AppLocalizations(QStringLiteral("en"),
                       {
                           .errorOffline = QStringLiteral("Unable to connect to Quorvanta. Please try again."),
                           .errorValidation = QStringLiteral("Review the information provided."),
                           .errorDuplicate = QStringLiteral("That record already exists."),
                           .errorRateLimit = QStringLiteral("Too many requests were made. Try again later."),
                           .errorPermission = QStringLiteral("You do not have permission to perform this action."),
                           .errorAuthentication = QStringLiteral("Your session is invalid or has expired."),
                           .errorNotFound = QStringLiteral("We could not find what you requested."),
                           .errorConflict = QStringLiteral("The data changed. Refresh before continuing."),
                           .errorServiceUnavailable = QStringLiteral("The service is temporarily unavailable."),
                           .errorOperationFailed = QStringLiteral("The operation could not be completed."),
                           .authForgotPassword = QStringLiteral("I forgot my password"),
                           .accountChangeEmailTitle = QStringLiteral("Change email"),
                           .accountRecoverPasswordTitle = QStringLiteral("Recover password"),
                           .accountNewEmailLabel = QStringLiteral("New email"),
                           .accountEmailLabel = QStringLiteral("Your account email"),
                           .accountCurrentPasswordLabel = QStringLiteral("Current password"),
                           .accountLinkNote = QStringLiteral("We will send you a single-use link. Do not share that email or your password."),
                           .accountClose = QStringLiteral("Close"),
                           .accountCancel = QStringLiteral("Cancel"),
                           .accountSendLink = QStringLiteral("Send link"),
                       }) {}

}  // namespace qv
