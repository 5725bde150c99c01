// The account access dialog over the real account access holder: recovery and e-mail change,
// Enter, the locked dialog while a request runs, the localised error sentence, the reply, a
// fresh form on every opening, and the focus going back to the opener.
#include "views/auth/account_dialog.h"
#include "views/components/qv_modal_base.h"
#include "views/components/qv_modal_presenter.h"
#include "views/components/qv_progress_bar.h"

#include "auth_view_fixture.h"

namespace qv {
namespace {

using test::AuthViewTest;

class AccountDialogTest : public AuthViewTest {
 public:
  // Opens the dialog from a focused button of the page, like "He olvidado mi contraseña".
  void open(bool changeEmail, const QString& email) {
    opener = new QLineEdit(host);
    hostLayout->addWidget(opener);
    root.show();
    opener->setFocus();
    settle();
    done = std::make_shared<bool>(false);
    detach(track(showAccountAccess(opener, changeEmail, email), done));
    settle();
  }

  // Not a member: a dialog still open when the test ends closes while the fixture is destroyed.
  static Task<void> track(Task<void> dialog, std::shared_ptr<bool> closed) {
    co_await std::move(dialog);
    *closed = true;
  }

  AccountDialog* dialog() const { return root.findChild<AccountDialog*>(); }
  QvButton* closeButton() const { return buttonLabelled(QStringList{"Cancelar", "Cerrar"}); }
  QvButton* sendButton() const { return buttonLabelled(QStringList{"Enviar enlace"}); }
  QvButton* buttonLabelled(const QStringList& labels) const {
    if (!dialog()) return nullptr;
    for (QvButton* b : dialog()->findChildren<QvButton*>()) {
      if (labels.contains(b->params().label) && b->isVisibleTo(dialog())) return b;
    }
    return nullptr;
  }
  QStringList visibleTexts() const {
    QStringList texts;
    for (QLabel* label : dialog()->findChildren<QLabel*>()) {
      if (label->isVisibleTo(dialog())) texts << label->text();
    }
    return texts;
  }
  void escape() {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settle();
  }

  QLineEdit* opener = nullptr;
  std::shared_ptr<bool> done = std::make_shared<bool>(false);
};

TEST_F(AccountDialogTest, recoverySendsTheNormalisedAddressOnEnterAndShowsOnlyTheReply) {
  open(false, QStringLiteral("  Ana@X.com "));
  ASSERT_TRUE(dialog());
  EXPECT_TRUE(visibleTexts().contains(QStringLiteral("Recuperar contraseña")));
  EXPECT_TRUE(visibleTexts().contains(QStringLiteral("Email de tu cuenta")));
  EXPECT_TRUE(visibleTexts().contains(
      QStringLiteral("Te enviaremos un enlace de un solo uso. No compartas ese correo ni tu contraseña.")));
  EXPECT_FALSE(dialog()->passwordInput());
  EXPECT_TRUE(dialog()->emailInput()->hasFocus());

  QTest::keyClick(dialog()->emailInput(), Qt::Key_Return);
  settle();
  EXPECT_EQ(auth->calls, QStringList{QStringLiteral("recover ana@x.com")});
  EXPECT_FALSE(dialog()->emailInput()->isVisibleTo(dialog()));
  EXPECT_TRUE(visibleTexts().contains(QStringLiteral("Te hemos enviado un enlace.")));
  ASSERT_TRUE(closeButton());
  EXPECT_EQ(closeButton()->params().label, QStringLiteral("Cerrar"));
  EXPECT_FALSE(sendButton());

  QTest::mouseClick(closeButton(), Qt::LeftButton);
  settle();
  EXPECT_TRUE(*done);
  EXPECT_FALSE(dialog());
  // The keyboard is back where it was.
  EXPECT_TRUE(opener->hasFocus());

  // Every opening starts from an empty form with its own address.
  open(false, QStringLiteral("otra@x.com"));
  ASSERT_TRUE(dialog());
  EXPECT_TRUE(dialog()->emailInput()->isVisibleTo(dialog()));
  EXPECT_EQ(dialog()->emailInput()->text(), QStringLiteral("otra@x.com"));
  EXPECT_FALSE(visibleTexts().contains(QStringLiteral("Te hemos enviado un enlace.")));
  escape();
  EXPECT_TRUE(*done);
}

TEST_F(AccountDialogTest, changingTheAddressNeedsThePasswordAndEnterInTheAddressSendsNothing) {
  open(true, QString());
  ASSERT_TRUE(dialog());
  EXPECT_TRUE(visibleTexts().contains(QStringLiteral("Cambiar email")));
  EXPECT_TRUE(visibleTexts().contains(QStringLiteral("Nuevo email")));
  EXPECT_TRUE(visibleTexts().contains(QStringLiteral("Contraseña actual")));
  ASSERT_TRUE(dialog()->passwordInput());
  EXPECT_EQ(dialog()->passwordInput()->echoMode(), QLineEdit::Password);
  EXPECT_TRUE(dialog()->passwordInput()->inputMethodHints().testFlag(Qt::ImhSensitiveData));

  QTest::keyClicks(dialog()->emailInput(), QStringLiteral("nueva@x.com"));
  QTest::keyClick(dialog()->emailInput(), Qt::Key_Return);
  settle();
  EXPECT_EQ(accountAccess.state().status, AccountAccessStatus::initial);

  // No password: the validation sentence, nothing sent.
  QTest::mouseClick(sendButton(), Qt::LeftButton);
  settle();
  EXPECT_TRUE(visibleTexts().contains(QStringLiteral("Revisa los datos introducidos.")));
  EXPECT_TRUE(auth->calls.isEmpty());

  QTest::keyClicks(dialog()->passwordInput(), QStringLiteral("clave actual"));
  QTest::keyClick(dialog()->passwordInput(), Qt::Key_Return);
  settle();
  EXPECT_EQ(auth->calls, QStringList{QStringLiteral("change nueva@x.com [clave actual]")});
}

TEST_F(AccountDialogTest, whileARequestRunsTheDialogCannotBeClosed) {
  auth->gate.hold(true);
  open(false, QStringLiteral("ana@x.com"));
  QTest::mouseClick(sendButton(), Qt::LeftButton);
  settle();
  ASSERT_EQ(accountAccess.state().status, AccountAccessStatus::loading);
  auto* progress = dialog()->findChild<QvProgressBar*>();
  ASSERT_TRUE(progress);
  EXPECT_TRUE(progress->isVisibleTo(dialog()));
  EXPECT_FALSE(closeButton()->isActive());
  EXPECT_FALSE(sendButton()->isActive());
  EXPECT_FALSE(dialog()->emailInput()->isEnabled());

  escape();
  EXPECT_FALSE(*done);
  EXPECT_TRUE(dialog());
  // A click on the backdrop does nothing either.
  QvModalPresenter* presenter = root.findChild<QvModalPresenter*>();
  QTest::mouseClick(presenter, Qt::LeftButton, {}, QPoint(5, 5));
  settle();
  EXPECT_FALSE(*done);

  auth->messageAnswer =
      Failure{AppError(AppErrorFields{.code = AppErrorCode::offline, .message = QStringLiteral("socket closed")})};
  auth->gate.hold(false);
  settle();
  // The localised sentence of the code, never the error's own words.
  EXPECT_TRUE(visibleTexts().contains(QStringLiteral("No hemos podido conectar con Quorvanta. Inténtalo de nuevo.")));
  EXPECT_FALSE(visibleTexts().contains(QStringLiteral("socket closed")));
  EXPECT_FALSE(progress->isVisibleTo(dialog()));
  escape();
  EXPECT_TRUE(*done);
}

TEST_F(AuthViewTest, theForgottenPasswordLinkOpensRecoveryWithTheTypedAddress) {
  openSignedOutPage();
  type("authEmail", QStringLiteral("ana@x.com"));
  EXPECT_EQ(button("authForgotPassword")->params().label, QStringLiteral("He olvidado mi contraseña"));
  click("authForgotPassword");
  auto* dialog = root.findChild<AccountDialog*>();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->emailInput()->text(), QStringLiteral("ana@x.com"));
  EXPECT_FALSE(dialog->passwordInput());
  // The page behind takes no pointer input while the dialog is up.
  QvModalPresenter* presenter = root.findChild<QvModalPresenter*>();
  ASSERT_TRUE(presenter);
  EXPECT_EQ(presenter->geometry(), presenter->parentWidget()->rect());
  QWidget* hit = root.childAt(find("authStory")->mapTo(&root, QPoint(10, 10)));
  EXPECT_EQ(hit, presenter) << (hit ? hit->metaObject()->className() : "none");
  QTest::keyClick(dialog->emailInput(), Qt::Key_Escape);
  settle();
  EXPECT_FALSE(root.findChild<AccountDialog*>());
}

}  // namespace
}  // namespace qv
