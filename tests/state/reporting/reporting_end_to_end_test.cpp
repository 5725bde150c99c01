// The reporting state holder over the real reporting service, queue and HTTP client against a
// fake backend: what actually goes over the wire when screens show errors.
#include "services/reporting/django_reporting_service.h"
#include "services/observability/recording_sinks.h"
#include "services/reporting/reporting_test_support.h"
#include "state/reporting/reporting_cubit.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

struct ReportingEndToEndTest : test::ReportingFixture {
  ReportingEndToEndTest() {
    openQueue();
    auto service = std::make_shared<DjangoReportingService>(queue, api, std::make_shared<test::FakeClientBuildService>(), QStringLiteral("pro"),
                                                            [this] { return generation; }, clock);
    cubit = std::make_unique<ReportingCubit>(service, console,
                                             [this] { return generation; }, clock);
  }

  qsizetype posts() const { return backend.requestsTo(QStringLiteral("POST"), test::kErrorsPath).size(); }

  std::unique_ptr<ReportingCubit> cubit;
};

TEST_F(ReportingEndToEndTest, anErrorShownTwiceIsPostedOnceUntilNewerReportsPushItOut) {
  QList<AppError> errors;
  for (int i = 0; i < 129; ++i) errors.append(AppError(AppErrorCode::runtime, QStringLiteral("falló")));

  EXPECT_EQ(test::await(cubit->ensureErrorReported(errors[0], QStringLiteral("QV-FL-GEN-10"))), 1);
  EXPECT_EQ(test::await(cubit->ensureErrorReported(errors[0], QStringLiteral("QV-FL-GEN-10"))), 1);
  EXPECT_EQ(posts(), 1);

  for (int i = 1; i < 129; ++i) test::await(cubit->ensureErrorReported(errors[i], QStringLiteral("QV-FL-GEN-10")));
  EXPECT_EQ(posts(), 129);
  EXPECT_EQ(test::await(cubit->ensureErrorReported(errors[0], QStringLiteral("QV-FL-GEN-10"))), 130);
  EXPECT_EQ(posts(), 130);
  // Sent again under the same incident id: the backend can tell it is the same occurrence.
  const auto sent = backend.requestsTo(QStringLiteral("POST"), test::kErrorsPath);
  EXPECT_EQ(sent.first().json()["client_event_id"], sent.last().json()["client_event_id"]);
}

}  // namespace
}  // namespace qv
