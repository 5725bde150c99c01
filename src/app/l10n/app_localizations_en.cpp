// English texts.
#include "l10n/app_localizations_en.h"

namespace qv {

// Fills the base class's Texts by field name and passes it up with the locale name that
// localeName() reports. Designated initialisers must follow the order in which Texts declares its
// fields, so a new text goes at the same place in the struct and in each language's table. A field
// left out still compiles and gives an empty string on screen. QStringLiteral lays the characters
// out at compile time, so building the table copies no text. The middle dots in the home entries
// need the compiler to read this source in the encoding it is saved in. homeTrackingNote explains
// the words "paused" and "removed" used by homePausedEntry and homeBannedEntry, so these change
// together.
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
                           .homeTitle = QStringLiteral("Your workspace"),
                           .homeLocalCopyNotice = QStringLiteral("You are viewing your last local copy. Connect to update it."),
                           .homeIntro = QStringLiteral("Select an app to review its data and continue your research."),
                           .homeAddApp = QStringLiteral("Add app"),
                           .homeResearchIdea = QStringLiteral("Research an idea"),
                           .homeGettingStarted = QStringLiteral("Getting started"),
                           .homeNextStep = QStringLiteral("Next step: open an app, choose its market and add the keywords you want to follow."),
                           .homeEntriesTitle = QStringLiteral("Your apps and research"),
                           .homeTrackingNote = QStringLiteral("Paused and removed describe the tracking status; they do not mean zero installs."),
                           .homeTemporaryEntry = QStringLiteral("Research · no own rankings"),
                           .homeBannedEntry = QStringLiteral("Removed from the App Store · review"),
                           .homePausedEntry = QStringLiteral("Tracking paused"),
                           .homePublishedEntry = QStringLiteral("Published app"),
                       }) {}

}  // namespace qv
