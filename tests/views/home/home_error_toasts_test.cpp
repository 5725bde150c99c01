// How the home page presents failures: one toast per source for network failures and one per
// occurrence otherwise, the support code and its area, the expected interruptions that show
// nothing, the report that follows each toast, and "Informar" waiting for a report in flight.
#include "home_fixture.h"

#include "core/support_error_codes.h"
#include "views/components/qv_button.h"

#include <QTest>

namespace qv {
namespace {

using test::HomeFixture;
using test::ModeServices;

// A status is stored in diagnostics only when one is given, so an error without a status has no
// diagnostics at all. That difference matters for authentication errors, which are tested both
// ways.
AppError errorOf(AppErrorCode code, std::optional<int> status = std::nullopt,
                 std::optional<QString> supportCode = std::nullopt) {
  AppErrorFields fields{.code = code, .message = QStringLiteral("falló"), .supportCode = std::move(supportCode)};
  if (status) fields.diagnostics = ErrorDiagnostics{.exceptionType = QStringLiteral("HttpFailure"), .status = status};
  return AppError(fields);
}

class HomeErrorToastsTest : public HomeFixture {
 protected:
  // The page is open before a test body runs, so answers scripted there affect later refreshes and
  // not the first load.
  void SetUp() override { open(); }

  // Keeps the ids that begin with "error-", so that toasts of another kind do not disturb the
  // counts.
  QStringList errorToasts() const {
    QStringList ids;
    for (const QString& id : host().toastIds())
      if (id.startsWith(QStringLiteral("error-"))) ids << id;
    return ids;
  }
  // Waits for the presentation to end. The test that holds the report back starts the same call
  // detached instead, so that it can go on while the report is pending.
  void present(const AppError& error, const QString& source) {
    test::await(page()->presentErrorToast(error, source));
  }
};

TEST_F(HomeErrorToastsTest, networkFailuresOfOneSourceShareOneToastAndOtherFailuresGetOneEach) {
  ModeServices& normal = services(ExperienceMode::normal);
  // Every answer is a new error object, as every failed request makes one.
  for (int attempt = 0; attempt < 2; ++attempt) {
    // A new error object is made in each round. Reusing one would count as the same occurrence and
    // would be reported once, not twice.
    normal.portfolio->refreshAnswer = Failure{AppError(AppErrorCode::offline, QStringLiteral("sin red"))};
    test::await(portfolio().refresh());
    settle();
  }
  settle();

  // Two failures leave one toast because the id of a network failure is built from the source
  // alone, with nothing that tells the occurrences apart.
  EXPECT_EQ(errorToasts(), QStringList{QStringLiteral("error-network-portfolio")});
  QvToast* shown = toast(QStringLiteral("error-network-portfolio"));
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->params().message,
            QStringLiteral("No hemos podido conectar con Quorvanta. Inténtalo de nuevo. · Código QV-FL-POR-01"));
  EXPECT_EQ(shown->params().tone, QvToastTone::danger);
  EXPECT_TRUE(shown->params().persistent);
  ASSERT_TRUE(shown->params().action);
  EXPECT_EQ(shown->params().action->label, QStringLiteral("Informar"));
  // Each failure is an occurrence of its own, reported with the code the user saw.
  EXPECT_EQ(reportingService->codes, (QStringList{"QV-FL-POR-01", "QV-FL-POR-01"}));

  // A fresh load closes the network toast; two validation failures then show two toasts.
  normal.portfolio->refreshAnswer = Success{test::overviewOf({"a"})};
  test::await(portfolio().refresh());
  settle();
  // The toast is marked persistent, so it is the successful load that removes it. The count of two
  // below therefore starts from zero.
  EXPECT_TRUE(errorToasts().isEmpty()) << errorToasts().join(' ').toStdString();
  normal.portfolio->refreshAnswer = Failure{AppError::validation(QStringLiteral("mal"))};
  test::await(portfolio().refresh());
  settle();
  normal.portfolio->refreshAnswer = Failure{AppError::validation(QStringLiteral("peor"))};
  test::await(portfolio().refresh());
  settle();
  const QStringList ids = errorToasts();
  ASSERT_EQ(ids.size(), 2);
  // Both validation failures have the same code, so the part after the last hyphen is what keeps
  // their ids distinct and both toasts on show.
  for (const QString& id : ids) EXPECT_TRUE(id.startsWith(QStringLiteral("error-portfolio-QV-FL-POR-02-"))) << id.toStdString();
}

struct PresentCase {
  const char* name;
  AppError error;
  const char* source;
  // None: nothing shown, nothing reported.
  std::optional<QString> code;
  // Chooses the form of the expected toast id: source only for a network failure; source, code and
  // incident otherwise.
  bool network;
};
void PrintTo(const PresentCase& c, std::ostream* os) { *os << c.name; }

// Inherits SetUp as well, so each case starts with a freshly opened page and an empty list of
// reports.
class HomeErrorPresentation : public HomeErrorToastsTest, public ::testing::WithParamInterface<PresentCase> {};

TEST_P(HomeErrorPresentation, showsTheCodeOfTheSourceOrOfTheServerAndLeavesInterruptionsAlone) {
  const PresentCase& c = GetParam();
  present(c.error, QString::fromLatin1(c.source));
  settle();
  // An expected interruption must leave no trace: neither a toast nor a report.
  if (!c.code) {
    EXPECT_TRUE(errorToasts().isEmpty());
    EXPECT_TRUE(reportingService->reported.isEmpty());
    return;
  }
  const QStringList ids = errorToasts();
  ASSERT_EQ(ids.size(), 1);
  // Asked with the very error object that was presented, so the answer is the incident already
  // used in the toast id.
  const QString incident = read<ReportingCubit>(page()).incidentIdFor(c.error);
  EXPECT_EQ(ids.first(), c.network ? QStringLiteral("error-network-") + QString::fromLatin1(c.source)
                                   : QStringLiteral("error-%1-%2-%3").arg(QString::fromLatin1(c.source), *c.code, incident));
  EXPECT_TRUE(toast(ids.first())->params().message.endsWith(QStringLiteral(" · Código ") + *c.code));
  EXPECT_EQ(reportingService->codes, QStringList{*c.code});

  // The same error object again finds the same toast and is not reported twice.
  present(c.error, QString::fromLatin1(c.source));
  // An unchanged list shows that the incident belongs to the error object: presenting it again
  // leads to the same id and adds no toast.
  EXPECT_EQ(errorToasts(), ids);
  EXPECT_EQ(reportingService->reported.size(), 1);
}

// A 401 or a missing status stays silent, while a 403 is shown. A server code wins over the one
// derived from the source once trimmed and put in upper case: "  qv-be-kwd-08 " becomes
// "QV-BE-KWD-08". A source with no area of its own falls back to GEN, and a 503 gets the network
// id "error-network-external-link".
INSTANTIATE_TEST_SUITE_P(
    Errors, HomeErrorPresentation,
    ::testing::Values(
        PresentCase{"authentication_without_status", errorOf(AppErrorCode::authentication), "settings", std::nullopt, false},
        PresentCase{"authentication_401", errorOf(AppErrorCode::authentication, 401), "portfolio", std::nullopt, false},
        PresentCase{"authentication_403", errorOf(AppErrorCode::authentication, 403), "portfolio",
                    QStringLiteral("QV-FL-POR-06"), false},
        PresentCase{"canonical_server_code_in_lower_case", errorOf(AppErrorCode::conflict, 409, QStringLiteral("  qv-be-kwd-08 ")),
                    "app-context", QStringLiteral("QV-BE-KWD-08"), false},
        PresentCase{"source_without_area", errorOf(AppErrorCode::runtime), "somewhere", QStringLiteral("QV-FL-GEN-10"), false},
        PresentCase{"service_unavailable_is_a_network_failure", errorOf(AppErrorCode::serviceUnavailable, 503),
                    "external-link", QStringLiteral("QV-FL-LNK-09"), true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HomeErrorToastsTest, informarWaitsForTheReportInFlightThenOpensTheDialogForItsId) {
  reportingService->gate.hold(true);
  const AppError error = errorOf(AppErrorCode::runtime);
  // Detached because the report is held: the toast must appear while its report is still on the
  // way.
  detach(page()->presentErrorToast(error, QStringLiteral("settings")));
  settle();
  const QStringList ids = errorToasts();
  ASSERT_EQ(ids.size(), 1);
  QvButton* informar = toast(ids.first())->actionButton();
  ASSERT_TRUE(informar);
  QTest::mouseClick(informar, Qt::LeftButton);
  settle();
  EXPECT_FALSE(host().modalId()) << "the report has no id yet";

  // There is no second click. The earlier one is still waiting for the id, and releasing the
  // report must be enough to open the dialog.
  reportingService->gate.hold(false);
  settle();
  EXPECT_EQ(host().modalId(), QStringLiteral("error-report-1"));
  EXPECT_EQ(reportingService->reported.size(), 1) << "the report in flight is shared, not sent again";

  // Once known, the id opens the dialog at once.
  host().dismissModal();
  settle();
  QTest::mouseClick(toast(ids.first())->actionButton(), Qt::LeftButton);
  // Checked without settling, so the modal must open within the click itself now that the id is
  // known.
  EXPECT_EQ(host().modalId(), QStringLiteral("error-report-1"));
}

TEST_F(HomeErrorToastsTest, anErrorThatCarriesItsReportIdOpensThatReport) {
  // The id 77 comes with the error. It takes the place of the incident at the end of the toast id
  // and names the report that the button opens.
  AppErrorFields fields{.code = AppErrorCode::conflict, .message = QStringLiteral("ya existe"), .reportId = 77};
  present(AppError(fields), QStringLiteral("portfolio"));
  settle();
  const QStringList ids = errorToasts();
  ASSERT_EQ(ids.size(), 1);
  EXPECT_EQ(ids.first(), QStringLiteral("error-portfolio-QV-FL-POR-08-77"));
  QTest::mouseClick(toast(ids.first())->actionButton(), Qt::LeftButton);
  EXPECT_EQ(host().modalId(), QStringLiteral("error-report-77"));
}

}  // namespace
}  // namespace qv
