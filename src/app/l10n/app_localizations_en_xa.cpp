// Pseudo-locale texts.
#include "l10n/app_localizations_en_xa.h"

namespace qv {

// The markers are typed into every text by hand; no code adds them, so a new text needs its own
// "[!! " and " !!]". They add eight characters: "Close" grows from 5 to 13. Most of the error
// sentences are also reworded to run longer: errorDuplicate goes from 27 characters in the English
// table to 62 here. The other texts repeat the English wording, and nothing links the two tables,
// so a change to an English sentence has to be made here too. The name "en_XA" is only what
// localeName() reports; the lookup picks this table by language and country code.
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
              .homeTitle = QStringLiteral("[!! Your workspace !!]"),
              .homeLocalCopyNotice = QStringLiteral("[!! You are viewing your last local copy. Connect to update it. !!]"),
              .homeIntro = QStringLiteral("[!! Select an app to review its data and continue your research. !!]"),
              .homeAddApp = QStringLiteral("[!! Add app !!]"),
              .homeResearchIdea = QStringLiteral("[!! Research an idea !!]"),
              .homeGettingStarted = QStringLiteral("[!! Getting started !!]"),
              .homeNextStep = QStringLiteral("[!! Next step: open an app, choose its market and add the keywords you want to follow. !!]"),
              .homeEntriesTitle = QStringLiteral("[!! Your apps and research !!]"),
              .homeTrackingNote = QStringLiteral("[!! Paused and removed describe the tracking status; they do not mean zero installs. !!]"),
              .homeTemporaryEntry = QStringLiteral("[!! Research · no own rankings !!]"),
              .homeBannedEntry = QStringLiteral("[!! Removed from the App Store · review !!]"),
              .homePausedEntry = QStringLiteral("[!! Tracking paused !!]"),
              .homePublishedEntry = QStringLiteral("[!! Published app !!]"),
          }) {}

}  // namespace qv
