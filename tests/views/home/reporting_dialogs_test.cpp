// The error report and feedback dialogs as the home page opens them: titles, code and e-mail, the
// send button off for blank text and while sending, the 4000-character limit, success closing with
// thanks, and a failure keeping the typed text. Screenshots go to h44 in the shots folder.
#include "home_fixture.h"

#include "views/components/qv_button.h"
#include "views/components/qv_modal_presenter.h"
#include "views/components/qv_overlay_layer.h"
#include "views/home/error_report_dialog.h"
#include "views/home/feedback_dialog.h"

#include "support/screen_shots.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

namespace qv {
namespace {

using test::HomeFixture;

// Each test starts with the home page already open and no dialog shown, so it first opens the one
// it needs.
class ReportingDialogsTest : public HomeFixture {
 protected:
  void SetUp() override {
    open();
  }

  // Looked up by the shared base type, so it finds either dialog, and anew on each call, so it
  // follows the one that is open. It is null when there is none; the helpers below need one open.
  ReportingTextDialog* dialog() const { return window.findChild<ReportingTextDialog*>(); }
  QString subtitle() const { return dialog()->findChild<QLabel*>(QStringLiteral("reportingSubtitle"))->text(); }
  // As typed or pasted at the cursor (QTest types ASCII only).
  void type(const QString& text) { dialog()->textField()->insertPlainText(text); }
  // Settles first so that the picture shows the finished layout. The name carries its extension
  // here.
  void saveWindow(const QString& name) {
    settle();
    window.grab().save(test::shotPath(QStringLiteral("h44"), name));
  }
};

TEST_F(ReportingDialogsTest, informarOpensTheReportDialogThatSendsTheTypedTextAndThanks) {
  detach(page()->presentErrorToast(AppError(AppErrorCode::runtime, QStringLiteral("falló")), QStringLiteral("settings")));
  settle();
  const QString toastId = host().toastIds().first();
  saveWindow(QStringLiteral("error_toast.png"));
  QTest::mouseClick(toast(toastId)->actionButton(), Qt::LeftButton);
  settle();

  // The number after the prefix is the report's id, the same 1 that comes back in the sent pair
  // below. The failure test opens report 9 and gets error-report-9.
  ASSERT_EQ(host().modalId(), QStringLiteral("error-report-1"));
  ASSERT_TRUE(qobject_cast<ErrorReportDialog*>(dialog()));
  EXPECT_EQ(dialog()->findChild<QLabel*>(QStringLiteral("reportingTitle"))->text(), QStringLiteral("Informar de un error"));
  EXPECT_EQ(subtitle(), QStringLiteral("Código QV-FL-SET-10"));
  EXPECT_EQ(dialog()->textField()->placeholderText(), QStringLiteral("¿Qué estabas haciendo cuando ocurrió?"));
  EXPECT_TRUE(dialog()->textField()->hasFocus());
  EXPECT_EQ(dialog()->submitButton()->params().label, QStringLiteral("Informar"));
  EXPECT_FALSE(dialog()->submitButton()->params().enabled);
  saveWindow(QStringLiteral("error_report_dialog.png"));

  dialog()->textField()->insertPlainText(QStringLiteral("   \n \t "));
  EXPECT_FALSE(dialog()->submitButton()->params().enabled) << "blanks cannot be sent";
  // Emptied so that the text checked after sending is the typed sentence alone, with no blanks in
  // front.
  dialog()->textField()->clear();
  type(QStringLiteral("Estaba moviendo una app"));
  EXPECT_TRUE(dialog()->submitButton()->params().enabled);

  // Holding the gate keeps the send unanswered, so the busy state can be checked. Without it
  // settle() could run the send to its end and the dialog would be closed already.
  reportingService->gate.hold(true);
  QTest::mouseClick(dialog()->submitButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(dialog()->submitButton()->params().label, QStringLiteral("Enviando…"));
  EXPECT_FALSE(dialog()->submitButton()->params().enabled);
  EXPECT_FALSE(dialog()->cancelButton()->params().enabled);

  reportingService->gate.hold(false);
  settle();
  EXPECT_FALSE(host().modalId());
  // Comparing the whole list also shows that one click sent the text once.
  EXPECT_EQ(reportingService->informations,
            (QList<std::pair<std::int64_t, QString>>{{1, QStringLiteral("Estaba moviendo una app")}}));
  QvToast* thanks = toast(QStringLiteral("error-reported"));
  ASSERT_TRUE(thanks);
  EXPECT_EQ(thanks->params().message, QStringLiteral("Gracias. Hemos recibido la información del error."));
  EXPECT_EQ(thanks->params().tone, QvToastTone::success);
}

TEST_F(ReportingDialogsTest, aFailedSendKeepsTheDialogOpenWithItsTextAndTheFailure) {
  page()->showErrorReportDialog(9, QStringLiteral("QV-FL-POR-02"));
  settle();
  reportingService->failSends = true;
  type(QStringLiteral("Pasó al guardar"));
  // Ctrl+Enter is the field's own way to send.
  QTest::keyClick(dialog()->textField(), Qt::Key_Return, Qt::ControlModifier);
  settle();

  ASSERT_EQ(host().modalId(), QStringLiteral("error-report-9"));
  // The service records a send even when it fails, so one entry shows that the shortcut reached it
  // exactly once.
  EXPECT_EQ(reportingService->informations.size(), 1);
  EXPECT_EQ(dialog()->textField()->toPlainText(), QStringLiteral("Pasó al guardar"));
  EXPECT_TRUE(dialog()->errorLabel()->isVisible());
  EXPECT_EQ(dialog()->errorLabel()->text(), QStringLiteral("Sin conexión con el servidor."));
  // Both buttons come back on, so the kept text can be sent again or dropped.
  EXPECT_TRUE(dialog()->submitButton()->params().enabled);
  EXPECT_TRUE(dialog()->cancelButton()->params().enabled);
  EXPECT_FALSE(toast(QStringLiteral("error-reported")));
  saveWindow(QStringLiteral("error_report_dialog_failed.png"));

  // A failure the holder already showed does not greet the next dialog.
  QTest::mouseClick(dialog()->cancelButton(), Qt::LeftButton);
  settle();
  EXPECT_FALSE(host().modalId());
  page()->showFeedbackDialog();
  settle();
  EXPECT_FALSE(dialog()->errorLabel()->isVisible());
}

TEST_F(ReportingDialogsTest, theTextStopsAtFourThousandCharactersKeepingTheStartOfAPaste) {
  page()->showFeedbackDialog();
  settle();
  QPlainTextEdit* field = dialog()->textField();
  field->insertPlainText(QString(3990, QLatin1Char('a')));
  // 3990 + 20 is 10 over the limit, so the first 10 b's go in and the last 10 are dropped: the
  // paste is cut, not refused.
  field->insertPlainText(QString(20, QLatin1Char('b')));
  EXPECT_EQ(field->toPlainText(), QString(3990, QLatin1Char('a')) + QString(10, QLatin1Char('b')));
  // A character outside the basic plane is never cut in half.
  field->clear();
  field->insertPlainText(QString(3999, QLatin1Char('a')));
  // The emoji takes two UTF-16 units in a QString, and 3999 + 2 = 4001 passes the limit, so the
  // whole character is left out.
  field->insertPlainText(QStringLiteral("😀"));
  EXPECT_EQ(field->toPlainText(), QString(3999, QLatin1Char('a')));
  // One unit is still free after that, so a single letter fits and brings the size to exactly
  // 4000.
  QTest::keyClicks(field, QStringLiteral("c"));
  EXPECT_EQ(field->toPlainText().size(), ReportingTextDialog::kMaxLength);
}

TEST_F(ReportingDialogsTest, theReportFieldShowsFourToEightLinesAndScrollsBeyond) {
  page()->showErrorReportDialog(3, QStringLiteral("QV-FL-POR-02"));
  settle();
  QPlainTextEdit* field = dialog()->textField();
  // Gives the numbers 1 to count, one per line with no break after the last, so linesOf(4) is
  // exactly four lines. They are too short to wrap and add lines of their own.
  const auto linesOf = [](int count) {
    QStringList lines;
    for (int i = 1; i <= count; ++i) lines << QString::number(i);
    return lines.join(QLatin1Char('\n'));
  };
  // The empty field's height is the lower bound, which four lines must leave unchanged.
  const int empty = field->height();
  field->setPlainText(linesOf(4));
  settle();
  EXPECT_EQ(field->height(), empty);
  EXPECT_EQ(field->verticalScrollBar()->maximum(), 0) << "four lines fit";
  field->setPlainText(linesOf(8));
  settle();
  EXPECT_GT(field->height(), empty);
  EXPECT_EQ(field->verticalScrollBar()->maximum(), 0) << "eight lines fit";
  // The height at eight lines is the upper bound: twelve lines must keep it and leave the rest to
  // scrolling.
  const int full = field->height();
  field->setPlainText(linesOf(12));
  settle();
  EXPECT_EQ(field->height(), full);
  EXPECT_GT(field->verticalScrollBar()->maximum(), 0);
  saveWindow(QStringLiteral("error_report_dialog_long.png"));
}

TEST_F(ReportingDialogsTest, theFeedbackDialogShowsTheProfilesEmailAndSendsTheMessage) {
  page()->showFeedbackDialog();
  settle();
  ASSERT_EQ(host().modalId(), QStringLiteral("feedback"));
  ASSERT_TRUE(qobject_cast<FeedbackDialog*>(dialog()));
  EXPECT_EQ(dialog()->findChild<QLabel*>(QStringLiteral("reportingTitle"))->text(), QStringLiteral("Enviar feedback"));
  ASSERT_TRUE(dialog()->emailField());
  EXPECT_EQ(dialog()->emailField()->text(), QStringLiteral("ana@example.com"));
  EXPECT_TRUE(dialog()->emailField()->isReadOnly());
  EXPECT_EQ(dialog()->textField()->placeholderText(), QStringLiteral("Cuéntanos qué mejorarías o qué necesitas."));
  EXPECT_EQ(dialog()->submitButton()->params().label, QStringLiteral("Enviar"));
  EXPECT_FALSE(dialog()->submitButton()->params().enabled);
  type(QStringLiteral("Me gustaría exportar a PDF."));
  saveWindow(QStringLiteral("feedback_dialog.png"));

  // Opening it again while it is open changes nothing.
  page()->showFeedbackDialog();
  // Counted in the whole window, so a second dialog hidden behind the first would be found too.
  EXPECT_EQ(window.findChildren<FeedbackDialog*>().size(), 1);

  QTest::mouseClick(dialog()->submitButton(), Qt::LeftButton);
  settle();
  EXPECT_FALSE(host().modalId());
  EXPECT_EQ(reportingService->feedback, QStringList{QStringLiteral("Me gustaría exportar a PDF.")});
  QvToast* thanks = toast(QStringLiteral("feedback-sent"));
  ASSERT_TRUE(thanks);
  EXPECT_EQ(thanks->params().message, QStringLiteral("Gracias. Hemos recibido tu feedback."));
}

TEST_F(ReportingDialogsTest, aSendAnsweredAfterThePageWentTouchesNothing) {
  page()->showFeedbackDialog();
  settle();
  type(QStringLiteral("hola"));
  // The answer is held back so that the page can go away while the send is still pending.
  reportingService->gate.hold(true);
  QTest::mouseClick(dialog()->submitButton(), Qt::LeftButton);
  settle();
  navigator->pushNamedAndRemoveAll(QStringLiteral("/auth"));
  // Leaving the route may not destroy the page at once. Deleting it here makes sure the answer
  // arrives after the page and its dialog are gone.
  test::deleteRetiredWidgets();
  ASSERT_FALSE(page());
  reportingService->gate.hold(false);
  settle();
  // The send had already reached the service and still counts, but its answer must not bring up a
  // thanks toast on the new route.
  EXPECT_EQ(reportingService->feedback.size(), 1);
  EXPECT_FALSE(window.findChild<QvToast*>());
}

}  // namespace
}  // namespace qv
