// The table of user texts kept in three languages (Spanish, English and a pseudo-locale), and
// how a widget finds the table of the localisation scope it lives in.
#pragma once

#include "core/app_error_code.h"
#include "l10n/app_locale.h"

#include <QString>

class QWidget;

namespace qv {

class AppLocalizations {
 public:
  virtual ~AppLocalizations() = default;
  AppLocalizations(const AppLocalizations&) = delete;
  AppLocalizations& operator=(const AppLocalizations&) = delete;

  // The table of the nearest scope above `context` (the widget itself included). A widget
  // outside every scope is a programming error: std::logic_error.
  static const AppLocalizations& of(const QWidget* context);
  // Makes `root` and everything below it a scope of `locale`'s table. The locale must be one
  // the delegate supports.
  static void setScope(QWidget* root, const AppLocale& locale);
  // Where `widget` holds no scope of its own, the lookup from it (and from everything below it)
  // goes on at `source` instead of its parent: a layer that stands beside the views it serves,
  // above them in the window, speaks their language. A later call replaces the source; a source
  // that is gone leaves the usual walk.
  static void followScopeOf(QWidget* widget, const QWidget* source);

  const QString& localeName() const { return m_localeName; }

  QString errorOffline() const { return m_texts.errorOffline; }
  QString errorValidation() const { return m_texts.errorValidation; }
  QString errorDuplicate() const { return m_texts.errorDuplicate; }
  QString errorRateLimit() const { return m_texts.errorRateLimit; }
  QString errorPermission() const { return m_texts.errorPermission; }
  QString errorAuthentication() const { return m_texts.errorAuthentication; }
  QString errorNotFound() const { return m_texts.errorNotFound; }
  QString errorConflict() const { return m_texts.errorConflict; }
  QString errorServiceUnavailable() const { return m_texts.errorServiceUnavailable; }
  QString errorOperationFailed() const { return m_texts.errorOperationFailed; }

  // Sign-in page and account access dialog.
  QString authForgotPassword() const { return m_texts.authForgotPassword; }
  QString accountChangeEmailTitle() const { return m_texts.accountChangeEmailTitle; }
  QString accountRecoverPasswordTitle() const { return m_texts.accountRecoverPasswordTitle; }
  QString accountNewEmailLabel() const { return m_texts.accountNewEmailLabel; }
  QString accountEmailLabel() const { return m_texts.accountEmailLabel; }
  QString accountCurrentPasswordLabel() const { return m_texts.accountCurrentPasswordLabel; }
  QString accountLinkNote() const { return m_texts.accountLinkNote; }
  QString accountClose() const { return m_texts.accountClose; }
  QString accountCancel() const { return m_texts.accountCancel; }
  QString accountSendLink() const { return m_texts.accountSendLink; }
  // Portfolio home page.
  QString homeTitle() const { return m_texts.homeTitle; }
  QString homeLocalCopyNotice() const { return m_texts.homeLocalCopyNotice; }
  QString homeIntro() const { return m_texts.homeIntro; }
  QString homeAddApp() const { return m_texts.homeAddApp; }
  QString homeResearchIdea() const { return m_texts.homeResearchIdea; }
  QString homeGettingStarted() const { return m_texts.homeGettingStarted; }
  QString homeNextStep() const { return m_texts.homeNextStep; }
  QString homeEntriesTitle() const { return m_texts.homeEntriesTitle; }
  QString homeTrackingNote() const { return m_texts.homeTrackingNote; }
  QString homeTemporaryEntry() const { return m_texts.homeTemporaryEntry; }
  QString homeBannedEntry() const { return m_texts.homeBannedEntry; }
  QString homePausedEntry() const { return m_texts.homePausedEntry; }
  QString homePublishedEntry() const { return m_texts.homePublishedEntry; }

  // The generic text for an error code; `runtime` and `unknown` share one.
  QString errorText(AppErrorCode code) const;

 protected:
  // Every language gives every text: a field left out of the initialiser warns.
  struct Texts {
    QString errorOffline;
    QString errorValidation;
    QString errorDuplicate;
    QString errorRateLimit;
    QString errorPermission;
    QString errorAuthentication;
    QString errorNotFound;
    QString errorConflict;
    QString errorServiceUnavailable;
    QString errorOperationFailed;
    QString authForgotPassword;
    QString accountChangeEmailTitle;
    QString accountRecoverPasswordTitle;
    QString accountNewEmailLabel;
    QString accountEmailLabel;
    QString accountCurrentPasswordLabel;
    QString accountLinkNote;
    QString accountClose;
    QString accountCancel;
    QString accountSendLink;
    QString homeTitle;
    QString homeLocalCopyNotice;
    QString homeIntro;
    QString homeAddApp;
    QString homeResearchIdea;
    QString homeGettingStarted;
    QString homeNextStep;
    QString homeEntriesTitle;
    QString homeTrackingNote;
    QString homeTemporaryEntry;
    QString homeBannedEntry;
    QString homePausedEntry;
    QString homePublishedEntry;
  };

  AppLocalizations(QString localeName, Texts texts);

 private:
  QString m_localeName;
  Texts m_texts;
};

}  // namespace qv
