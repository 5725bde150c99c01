// The page of the route "/auth": restore progress at start-up, the sign-in and registration
// form, the two-factor step, the Twitch steps and the expired-session prompt, each chosen by the
// session state. The page keeps only what the user types; every session decision is the
// session state holder's. Whenever the credentials form appears (the page shows, another step
// gives way to it, the mode changes) the keyboard goes to its first empty field, so what the user
// types lands where they mean it: the e-mail, or the password when the e-mail is kept.
#pragma once

#include "core/task.h"
#include "state/auth/global_state.h"
#include "views/auth/auth_mode.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <optional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace qv {

class AuthGlow;
class AuthModeSelector;
class AuthTextField;
class FieldLabel;
class GlobalCubit;
class QvBrand;
class QvButton;
class RegistrationConsent;
class StatusMessage;

class AuthPage : public QWidget {
  Q_OBJECT

 public:
  // `parent` is already inside the view tree that provides the session state holder.
  // `embedded`: only the content, on a transparent ground (the onboarding slide).
  explicit AuthPage(QWidget* parent, bool embedded = false, bool startInRegistration = false);
  ~AuthPage() override;

  static constexpr int kWideLayoutMinWidth = 900;
  static constexpr int kCardMaxWidth = 460;

  AuthMode mode() const { return m_mode; }
  // E-mail, password, confirmation and both acceptances, joined with U+001F.
  QString registrationFingerprint() const;
  // The registration form is exactly what the backend last accepted.
  bool registrationAlreadySubmitted() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void buildFrame(QWidget* content);
  QWidget* buildStory();
  QWidget* buildContent();
  QWidget* buildRestoreProgress();
  QWidget* buildRestoreFailure();
  QWidget* buildTwitchWait();
  QWidget* buildTwitchEmail();
  QWidget* buildTwoFactor();
  QWidget* buildCredentials();

  void onStateChanged();
  void render();
  void renderCredentials(const GlobalState& state);
  void renderTwoFactor(const GlobalState& state);
  void renderTwitchEmail(const GlobalState& state);
  void placeEmailField(bool inTwitchStep);
  // From the event loop, once the form is laid out and shown.
  void focusFirstEmptyFieldSoon();
  void focusFirstEmptyField();
  void applyWidth();
  void placeGlows();

  void onRegistrationFormChanged();
  void chooseMode(AuthMode mode);
  void submitCredentials();
  void verifyCode();
  void onCodeChanged(const QString& code);
  void continueWithTwitch();
  Task<void> confirmTwitch();
  void openPasswordRecovery();
  void leaveForWorkspace(const GlobalState& state);

  GlobalCubit& m_cubit;
  const bool m_embedded;
  GlobalState m_previous;

  AuthMode m_mode;
  bool m_passwordVisible = false;
  bool m_confirmationVisible = false;
  bool m_acceptedTerms = false;
  bool m_acceptedEmailContact = false;
  std::optional<QString> m_submittedRegistrationFingerprint;
  // The step shown at the last render: a change of step is the form appearing.
  QWidget* m_shownSection = nullptr;
  bool m_focusScheduled = false;
  // Whether the two-factor step was busy when it was last drawn; a code completed by an edit is
  // verified only when it was not.
  bool m_twoFactorBusy = false;

  // Frame (full page only).
  QWidget* m_story = nullptr;
  QWidget* m_formPanel = nullptr;
  QvBrand* m_narrowBrand = nullptr;
  QWidget* m_card = nullptr;
  AuthGlow* m_glowTop = nullptr;
  AuthGlow* m_glowBottom = nullptr;

  // Sections, one shown at a time; m_sections holds them in the order of AuthStep.
  std::array<QWidget*, 6> m_sections{};
  QWidget* m_restoreProgress = nullptr;
  QWidget* m_restoreFailure = nullptr;
  QLabel* m_restoreFailureMessage = nullptr;
  QWidget* m_twitchWait = nullptr;
  QLabel* m_twitchWaitMessage = nullptr;
  QWidget* m_twitchEmail = nullptr;
  QVBoxLayout* m_twitchEmailColumn = nullptr;
  QLabel* m_twitchEmailMessage = nullptr;
  QLabel* m_twitchEmailError = nullptr;
  QWidget* m_twoFactor = nullptr;
  QLabel* m_twoFactorText = nullptr;
  StatusMessage* m_twoFactorStatus = nullptr;
  QvButton* m_verify = nullptr;
  QvButton* m_resend = nullptr;
  QvButton* m_backToLogin = nullptr;
  QWidget* m_credentials = nullptr;
  QLabel* m_subtitle = nullptr;
  AuthModeSelector* m_modeSelector = nullptr;
  FieldLabel* m_emailLabel = nullptr;
  FieldLabel* m_confirmationLabel = nullptr;
  RegistrationConsent* m_termsConsent = nullptr;
  RegistrationConsent* m_contactConsent = nullptr;
  StatusMessage* m_status = nullptr;
  QvButton* m_submit = nullptr;
  QvButton* m_twitch = nullptr;
  QvButton* m_forgotPassword = nullptr;
  QvButton* m_cancelReauthentication = nullptr;

  // The four inputs live as long as the page, whichever step shows them.
  AuthTextField* m_email = nullptr;
  AuthTextField* m_password = nullptr;
  AuthTextField* m_confirmation = nullptr;
  AuthTextField* m_code = nullptr;
};

}  // namespace qv
