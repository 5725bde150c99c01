// Error reports, additions and feedback against a fake backend: what is sent and what is not,
// the diagnostic document with its filters and size limit, and calls that outlive their session.
#include "services/reporting/django_reporting_service.h"

#include "reporting_test_support.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::FakeAnswer;
using test::kErrorsPath;
using test::kFeedbackPath;

// 1'700'000'000 s is 2023-11-14T22:13:20Z. The extra 123 ms set this time apart from the fixture
// clock, which reports show as .000Z, so a test can tell whether an error's own time or the
// clock's was used.
const Instant kOccurred = Instant(std::chrono::seconds(1'700'000'000) + std::chrono::milliseconds(123));
// Carries version and build number but sets no commit, so "commit" appears in the missing_fields
// lists even when a build is passed.
const ClientBuildBo kBuild{.version = QStringLiteral("1.4.0"), .build = 140};

Json document(const QString& text) {
  return parseJson(text.toUtf8());
}

// A count of 0 gives a context that exists but has no variables, which the document treats
// differently from no context at all. A count of 30 goes past the limit of 24.
DiagnosticContext keywordsContext(int variables = 1) {
  DiagnosticContext context{.area = DiagnosticArea::keywords, .action = DiagnosticAction::keywords};
  for (int i = 0; i < variables; ++i) context.variables.append(DiagnosticVariable(DiagnosticVariableName::page, 2));
  return context;
}

// Status and cause type are separate arguments because together they decide whether an
// authentication error counts as a plain end of session or as an incident to report.
AppError httpError(AppErrorCode code, std::optional<int> status, std::optional<QString> causeType = std::nullopt) {
  ErrorDiagnostics evidence{.exceptionType = QStringLiteral("HttpFailure"), .causeType = causeType, .status = status};
  return AppError(AppErrorFields{.code = code, .message = defaultMessage(code), .diagnostics = evidence});
}

// The queue must be opened before the service is built, because service() hands over whatever
// `queue` holds at that moment. The constructor takes care of this order.
struct ReportingServiceTest : test::ReportingFixture {
  ReportingServiceTest() { openQueue(); }

  // Built on first use and then kept, so all calls in one test share one service. The generation
  // goes in as a callback rather than a number: a test that increments `generation` in the middle
  // of a call is seen by that same call.
  DjangoReportingService& service() {
    if (!m_service) {
      m_service = std::make_unique<DjangoReportingService>(
          queue, api, clientBuild, QStringLiteral("pro"), [this] { return generation; }, clock);
    }
    return *m_service;
  }

  std::shared_ptr<test::FakeClientBuildService> clientBuild = std::make_shared<test::FakeClientBuildService>();
  // Declared last so that it is destroyed first, while clientBuild and the fixture members its
  // callback reads through `this` still exist.
  std::unique_ptr<DjangoReportingService> m_service;
};

// --- the diagnostic document ---

TEST(DiagnosticDocument, carriesTheContextBuildIdsAndFilteredEvidenceInItsKeyOrder) {
  // Mixes entries that pass the filters with entries that do not. Of the four references, the one
  // with a directory and the .txt one are dropped. Of the four frames only the first stays: the
  // others have a symbol with brackets, no source, or a source that is a full path.
  ErrorDiagnostics evidence{
      .exceptionType = QStringLiteral("HttpFailure"),
      .transportType = QStringLiteral("badResponse"),
      .method = QStringLiteral("GET"),
      .status = 503,
      .requestId = QStringLiteral("abc12345"),
      .durationMs = 250,
      .sourceReferences = {QStringLiteral("keywords_service.cpp:42:7"), QStringLiteral("src/app/x.cpp:1"),
                           QStringLiteral("notes.txt:3"), QStringLiteral("guarded.h:60")},
      .context = keywordsContext(),
      .frames = {{QStringLiteral("KeywordsService.load"), QStringLiteral("keywords_service.cpp:42:7")},
                 {QStringLiteral("operator()<int>"), QStringLiteral("x.cpp:1")},
                 {QStringLiteral("Task.resume"), QString()},
                 {QStringLiteral("Main.run"), QStringLiteral("/home/ana/main.cpp:3")}},
  };
  // The space makes this correlation id unacceptable, so the document must carry null instead of
  // the text, while the plain request id "abc12345" goes through.
  const AppError error(AppErrorFields{.code = AppErrorCode::serviceUnavailable,
                                      .correlationId = QStringLiteral("abc def"),
                                      .diagnostics = evidence});

  const QString text = DjangoReportingService::encodeDiagnostic(error, kBuild, QStringLiteral("pro"),
                                                                QStringLiteral("1700000000123000-serviceUnavailable"),
                                                                kOccurred, QStringLiteral("QV-FL-KWD-09"));
  // Comparing the raw text, not parsed JSON, also pins the key order and the compact format.
  // Filtered references and frames do not set "truncated", and the null correlation_id and
  // cause_type are not listed as missing: here "incomplete" comes from the commit alone.
  EXPECT_EQ(text,
            QStringLiteral(
                R"({"schema_version":2,"operation":"keywords.keywords","phase":"execution",)"
                R"("failure_point":"keywords.keywords.execution",)"
                R"("diagnostic":"No se pudo completar la operación de keywords, contextos o etiquetas.",)"
                R"("expected":"operation_completed","observed":"operationFailed","detected_condition":"operationFailed",)"
                R"("variables":[{"name":"page","type":"int","value":2}],)"
                R"("occurred_at":"2023-11-14T22:13:20.123Z","environment":"pro","app_version":"1.4.0","build":140,)"
                R"("os":"macos","architecture":"x64","channel":"beta","commit":null,"support_code":"QV-FL-KWD-09",)"
                R"("incident_id":"1700000000123000-serviceUnavailable","correlation_id":null,"request_id":"abc12345",)"
                R"("exception_type":"HttpFailure","cause_type":null,"transport_type":"badResponse","method":"GET",)"
                R"("status":503,"duration_ms":250,"source_references":["keywords_service.cpp:42:7","guarded.h:60"],)"
                R"("stacktrace":[{"symbol":"KeywordsService.load","source":"keywords_service.cpp:42:7"}],)"
                R"("missing_fields":["commit"],"incomplete":true,"truncated":false})"));
}

TEST(DiagnosticDocument, namesWhatIsMissingWhenThereIsNoEvidence) {
  const AppError bare(AppErrorCode::unknown, QStringLiteral("x"));
  const Json withBuild = document(DjangoReportingService::encodeDiagnostic(bare, kBuild, QStringLiteral("pro"),
                                                                           QStringLiteral("i-1"), kOccurred, QStringLiteral("c")));
  // Without a context the operation and variables keys are left out entirely, and missing_fields
  // names them as context and variables. Other absent values, such as exception_type, keep their
  // key with null.
  EXPECT_EQ(withBuild["missing_fields"], Json::array({"context", "variables", "commit", "stacktrace"}));
  EXPECT_EQ(withBuild["incomplete"], true);
  EXPECT_FALSE(withBuild.contains("operation"));
  EXPECT_FALSE(withBuild.contains("variables"));
  EXPECT_EQ(withBuild["exception_type"], nullptr);

  // An empty context removes "context" from the missing list and brings back the variables key as
  // [], yet "variables" still counts as missing. Leaving out the build adds "build" and
  // "architecture" to the list; app_version and channel only turn null.
  const Json withoutBuild = document(DjangoReportingService::encodeDiagnostic(
      bare.withContext(keywordsContext(0)), std::nullopt, QStringLiteral("pro"), QStringLiteral("i-1"), kOccurred, QStringLiteral("c")));
  EXPECT_EQ(withoutBuild["missing_fields"], Json::array({"variables", "build", "architecture", "commit", "stacktrace"}));
  EXPECT_EQ(withoutBuild["app_version"], nullptr);
  EXPECT_EQ(withoutBuild["build"], nullptr);
  EXPECT_EQ(withoutBuild["channel"], nullptr);
  EXPECT_EQ(withoutBuild["variables"], Json::array());
}

TEST(DiagnosticDocument, writesMicrosecondsOnlyWhenThereAreAny) {
  const AppError bare(AppErrorCode::unknown, QStringLiteral("x"));
  const auto occurredAt = [&](Instant at) {
    return document(DjangoReportingService::encodeDiagnostic(bare, kBuild, QStringLiteral("pro"), QStringLiteral("i"), at,
                                                             QStringLiteral("c")))["occurred_at"];
  };
  // A whole second still gets three decimals, so the shortest form ends in .000Z.
  EXPECT_EQ(occurredAt(Instant(std::chrono::seconds(1'700'000'000))), "2023-11-14T22:13:20.000Z");
  // 123 ms plus 456 µs gives six decimals, .123456; the same instant without the 456 µs would end
  // in .123.
  EXPECT_EQ(occurredAt(kOccurred + 456us), "2023-11-14T22:13:20.123456Z");
}

TEST(DiagnosticDocument, capsEachListAndSaysItWasCut) {
  // The 30 variables here and the 25 references and 25 frames added below each exceed their own
  // limit: 24 for variables, 20 for the other two.
  ErrorDiagnostics evidence{.exceptionType = QStringLiteral("AppError"), .context = keywordsContext(30)};
  for (int i = 0; i < 25; ++i) {
    // arg() replaces both %1 markers, so i = 19 gives "file_19.cpp:19". The number in each entry
    // shows which ones were kept.
    evidence.sourceReferences << QStringLiteral("file_%1.cpp:%1").arg(i);
    evidence.frames.append({QStringLiteral("Type.method%1").arg(i), QStringLiteral("file_%1.cpp:%1").arg(i)});
  }
  const AppError error(AppErrorFields{.code = AppErrorCode::runtime, .diagnostics = evidence});
  const Json doc = document(DjangoReportingService::encodeDiagnostic(error, kBuild, QStringLiteral("pro"), QStringLiteral("i"),
                                                                     kOccurred, QStringLiteral("c")));
  EXPECT_EQ(doc["source_references"].size(), 20u);
  // Index 19 as the last entry proves that the first 20 are kept and the tail is cut.
  EXPECT_EQ(doc["source_references"].back(), "file_19.cpp:19");
  EXPECT_EQ(doc["stacktrace"].size(), 20u);
  EXPECT_EQ(doc["variables"].size(), 24u);
  EXPECT_EQ(doc["truncated"], true);
}

TEST(DiagnosticDocument, oversizedDocumentsLoseFramesThenReferencesThenVariablesFromTheEnd) {
  Json doc = Json::object();
  doc["variables"] = Json::array({"v1", "v2"});
  doc["source_references"] = Json::array({"r1", "r2"});
  doc["stacktrace"] = Json::array({"f1", "f2"});
  doc["truncated"] = false;
  // Passes the limit explicitly, so the tests below can move it byte by byte around the document's
  // full size.
  const auto fitted = [&](qsizetype limit) { return parseJson(DjangoReportingService::fitDiagnostic(doc, limit)); };
  const qsizetype full = jsonText(doc).size();

  // The limit is inclusive: a document of exactly that size comes back unchanged, with truncated
  // still false.
  EXPECT_EQ(fitted(full), doc);
  const Json oneFrameLess = fitted(full - 1);
  EXPECT_EQ(oneFrameLess["stacktrace"], Json::array({"f1"}));
  EXPECT_EQ(oneFrameLess["truncated"], true) << "even when nothing else was cut";
  // Removing "f2" with its comma saves 5 bytes and "f1" another 4, and changing false to true
  // saves 1. That makes 10, short of the 12 needed, so one reference goes too: "r2" with its comma
  // saves 5 more. The limit is then met and the variables stay whole.
  const Json framesAndAReferenceGone = fitted(full - 12);
  EXPECT_EQ(framesAndAReferenceGone["stacktrace"], Json::array());
  EXPECT_EQ(framesAndAReferenceGone["source_references"], Json::array({"r1"}));
  EXPECT_EQ(framesAndAReferenceGone["variables"], Json::array({"v1", "v2"}));
  // Nothing left to drop: sent at the size it has then.
  EXPECT_EQ(fitted(10)["variables"], Json::array());

  Json large = doc;
  // Each of these frames takes 153 bytes with quotes and comma, about 15,300 in all. Whatever has
  // to go comes out of the frames first, so both references must survive under the default limit.
  for (int i = 0; i < 100; ++i) large["stacktrace"].push_back(std::string(150, 'f'));
  const QByteArray text = DjangoReportingService::fitDiagnostic(large);
  EXPECT_LE(text.size(), DjangoReportingService::kMaxDocumentBytes);
  EXPECT_EQ(parseJson(text)["source_references"], Json::array({"r1", "r2"}));
}

TEST(DiagnosticDocument, safeIdentifiersAreShortAndPlain) {
  EXPECT_EQ(DjangoReportingService::safeIdentifier(QStringLiteral("abc-1.2_x")), QStringLiteral("abc-1.2_x"));
  EXPECT_EQ(DjangoReportingService::safeIdentifier(QString(96, 'a')), QString(96, 'a'));
  // 97 characters is one over the longest accepted length. The trailing newline has its own case
  // because a pattern ending in $ can match just before a final newline and let it through.
  for (const QString& unsafe : {QString(97, 'a'), QString(), QStringLiteral("abc def"), QStringLiteral("a/b"),
                                QStringLiteral("ñ"), QStringLiteral("a\n")}) {
    EXPECT_EQ(DjangoReportingService::safeIdentifier(unsafe), std::nullopt) << unsafe.toStdString();
  }
}

// --- reportError ---

TEST_F(ReportingServiceTest, reportsThroughTheQueueAndAnswersTheBackendsReportId) {
  // Has no incident id and no time of its own, so both must come from the clock.
  const AppError error(AppErrorFields{.code = AppErrorCode::serviceUnavailable,
                                      .message = QStringLiteral("El servicio no responde."),
                                      .correlationId = QStringLiteral("abc def")});
  const Result<std::int64_t> result = test::await(service().reportError(error, QStringLiteral("QV-FL-KWD-09")));
  ASSERT_TRUE(result.isSuccess());
  EXPECT_EQ(result.value(), 1);

  const auto sent = backend.requestsTo(QStringLiteral("POST"), kErrorsPath);
  ASSERT_EQ(sent.size(), 1);
  const Json body = sent[0].json();
  // The made-up id is the clock in microseconds, a dash and the code's name: 1'700'000'000 s
  // becomes 1700000000000000. The category field spells the same code in snake case.
  const QString incident = QStringLiteral("1700000000000000-serviceUnavailable");
  EXPECT_EQ(body["client_event_id"], incident.toStdString());
  EXPECT_EQ(body["category"], "service_unavailable");
  EXPECT_EQ(body["support_code"], "QV-FL-KWD-09");
  EXPECT_EQ(body["correlation_id"], nullptr);
  EXPECT_EQ(body["message"], "El servicio no responde.");
  // The diagnostic document travels as a string inside the JSON body, so it needs a second parse.
  const Json doc = parseJson(QByteArray::fromStdString(body["additional_information"].get<std::string>()));
  EXPECT_EQ(doc["incident_id"], incident.toStdString());
  EXPECT_EQ(doc["correlation_id"], nullptr);
  EXPECT_EQ(doc["occurred_at"], "2023-11-14T22:13:20.000Z");
  EXPECT_EQ(doc["channel"], "beta");
  // The request was pinned to generation 3, the one current when the report was made.
  EXPECT_EQ(*recorder->pins, QVariantList{QVariant(3)});
  // An empty array, not a null value, means the queue was written to the store and its entry
  // removed after delivery. stored() gives null when the key was never written.
  EXPECT_EQ(stored(), Json::array());
}

TEST_F(ReportingServiceTest, theErrorsOwnIdsAndCodeWin) {
  const AppError error(AppErrorFields{.code = AppErrorCode::conflict,
                                      .correlationId = QStringLiteral("corr-1"),
                                      .supportCode = QStringLiteral("QV-BE-KWD-08"),
                                      .incidentId = QStringLiteral("fl-abc12345"),
                                      .occurredAt = kOccurred});
  // The code passed here is only a fallback, used when the error brings none. The body and the
  // document must agree on the code that won.
  ASSERT_TRUE(test::await(service().reportError(error, QStringLiteral("QV-FL-GEN-08"))).isSuccess());
  const Json body = backend.requests().first().json();
  EXPECT_EQ(body["client_event_id"], "fl-abc12345");
  EXPECT_EQ(body["support_code"], "QV-BE-KWD-08");
  EXPECT_EQ(body["correlation_id"], "corr-1");
  const Json doc = parseJson(QByteArray::fromStdString(body["additional_information"].get<std::string>()));
  EXPECT_EQ(doc["support_code"], "QV-BE-KWD-08");
  EXPECT_EQ(doc["occurred_at"], "2023-11-14T22:13:20.123Z");
}

TEST_F(ReportingServiceTest, expectedInterruptionsAndThePortfolioLimitComeBackUnreported) {
  const AppError portfolioLimit(AppErrorFields{
      .code = AppErrorCode::permission, .details = {AppErrorDetail{.code = QStringLiteral("portfolio_limit")}}});
  // The cases are a 401, an authentication error without a status, one without any diagnostics, a
  // conflict with status 426, and a permission error recognised by its portfolio_limit detail, not
  // by its code alone.
  const AppError notReported[] = {
      httpError(AppErrorCode::authentication, 401),
      httpError(AppErrorCode::authentication, std::nullopt),
      AppError(AppErrorCode::authentication, QStringLiteral("Inicia sesión.")),
      httpError(AppErrorCode::conflict, 426),
      portfolioLimit,
  };
  for (const AppError& error : notReported) {
    const Result<std::int64_t> result = test::await(service().reportError(error, QStringLiteral("QV-FL-AUT-06")));
    ASSERT_TRUE(result.isFailure());
    EXPECT_EQ(result.error(), error) << "the very same error object, so callers can tell";
  }
  EXPECT_TRUE(backend.requests().isEmpty());

  // An authentication error that is not a plain end of session is an incident.
  EXPECT_TRUE(test::await(service().reportError(httpError(AppErrorCode::authentication, 500), QStringLiteral("c"))).isSuccess());
  // Same code and status as the first unreported case. The cause type alone turns it into an
  // incident.
  EXPECT_TRUE(test::await(service().reportError(httpError(AppErrorCode::authentication, 401, QStringLiteral("FormatError")),
                                                QStringLiteral("c")))
                  .isSuccess());
  EXPECT_EQ(backend.requests().size(), 2);
}

TEST_F(ReportingServiceTest, aReportTheBackendAlreadyHoldsIsCompletedOnlyForSchemaTwo) {
  backend.on(QStringLiteral("PATCH"), QStringLiteral("/api/v1/desktop/reports/errors/77/"), FakeAnswer::empty(204));
  const auto serverReport = [](std::optional<std::int64_t> schema) {
    return AppError(AppErrorFields{.code = AppErrorCode::serviceUnavailable, .reportId = 77, .diagnosticSchemaVersion = schema});
  };
  // With schema 1 or no schema the known id 77 is returned at once, without any request.
  for (const auto schema : {std::optional<std::int64_t>(1), std::optional<std::int64_t>()}) {
    const Result<std::int64_t> result = test::await(service().reportError(serverReport(schema), QStringLiteral("c")));
    ASSERT_TRUE(result.isSuccess());
    EXPECT_EQ(result.value(), 77);
  }
  EXPECT_TRUE(backend.requests().isEmpty());

  // Schema 2 sends the document to the existing report. The PATCH answers 204 with no body, so the
  // 77 returned is the id the error already had.
  const Result<std::int64_t> completed = test::await(service().reportError(serverReport(2), QStringLiteral("c")));
  ASSERT_TRUE(completed.isSuccess());
  EXPECT_EQ(completed.value(), 77);
  ASSERT_EQ(backend.requests().size(), 1);
  EXPECT_EQ(backend.requests()[0].method, QStringLiteral("PATCH"));
  EXPECT_EQ(backend.requests()[0].path, QStringLiteral("/api/v1/desktop/reports/errors/77/"));
  const Json body = backend.requests()[0].json();
  ASSERT_EQ(body.size(), 1u);
  EXPECT_EQ(parseJson(QByteArray::fromStdString(body["additional_information"].get<std::string>()))["schema_version"], 2);
}

TEST_F(ReportingServiceTest, aReportWithoutBuildInformationStillGoesOut) {
  // With no build the fake's read throws, so this covers a failing read and not just an empty
  // answer. The report must go out with null build fields.
  clientBuild->build.reset();
  ASSERT_TRUE(test::await(service().reportError(AppError(AppErrorCode::runtime, QStringLiteral("x")), QStringLiteral("c"))).isSuccess());
  const Json doc = parseJson(QByteArray::fromStdString(backend.requests()[0].json()["additional_information"].get<std::string>()));
  EXPECT_EQ(doc["app_version"], nullptr);
  EXPECT_EQ(doc["missing_fields"], Json::array({"context", "variables", "build", "architecture", "commit", "stacktrace"}));
}

TEST_F(ReportingServiceTest, aReportLeftOutOfThePassIsTheGenericFailureAndStaysQueued) {
  // The caller gets a generic failure, but the entry stays in the store, so the report is not
  // lost.
  backend.on(QStringLiteral("POST"), kErrorsPath, FakeAnswer::empty(503));
  const Result<std::int64_t> result =
      test::await(service().reportError(AppError(AppErrorCode::runtime, QStringLiteral("x")), QStringLiteral("c")));
  ASSERT_TRUE(result.isFailure());
  EXPECT_EQ(result.error(), AppError::genericFailure());
  EXPECT_EQ(stored().size(), 1u);
}

TEST_F(ReportingServiceTest, aRefusedEnqueueIsAGenericFailureNamingTheQueue) {
  // A disposed queue refuses the entry before anything is sent. The exception type in the
  // diagnostics is what tells this apart from other unknown failures.
  queue->dispose();
  const Result<std::int64_t> result =
      test::await(service().reportError(AppError(AppErrorCode::runtime, QStringLiteral("x")), QStringLiteral("c")));
  ASSERT_TRUE(result.isFailure());
  EXPECT_EQ(result.error().code(), AppErrorCode::unknown);
  ASSERT_TRUE(result.error().diagnostics());
  EXPECT_EQ(result.error().diagnostics()->exceptionType, QStringLiteral("DiagnosticQueueError"));
  EXPECT_TRUE(backend.requests().isEmpty());
}

TEST_F(ReportingServiceTest, aSessionThatEndsDuringTheReportGetsTheChangedSessionFailure) {
  // The build is read after the call has taken its generation and before it queues anything, so
  // raising the number here ends the session between those two steps.
  clientBuild->onRead = [this] { ++generation; };
  Result<std::int64_t> result =
      test::await(service().reportError(AppError(AppErrorCode::runtime, QStringLiteral("x")), QStringLiteral("c")));
  ASSERT_TRUE(result.isFailure());
  EXPECT_EQ(result.error(), AppError::sessionChangedFailure());
  EXPECT_TRUE(backend.requests().isEmpty());
  EXPECT_FALSE(store->containsKey(test::kQueueKey)) << "nothing queued for the ended session";

  // The hook must be cleared, or this call would fail at the build read as well. It starts from
  // the raised generation and now the session ends later, while the backend answers: the report is
  // delivered as id 8, yet the caller still gets the session failure.
  clientBuild->onRead = nullptr;
  backend.on(QStringLiteral("POST"), kErrorsPath, [this](const test::FakeRequest&) {
    ++generation;
    return FakeAnswer::json({{"report_id", 8}}, 201);
  });
  result = test::await(service().reportError(AppError(AppErrorCode::runtime, QStringLiteral("y")), QStringLiteral("c")));
  ASSERT_TRUE(result.isFailure());
  EXPECT_EQ(result.error(), AppError::sessionChangedFailure());
}

// --- additions and feedback ---

TEST_F(ReportingServiceTest, addsTheUsersTrimmedTextToAReport) {
  const QString path = QStringLiteral("/api/v1/desktop/reports/errors/77/");
  backend.on(QStringLiteral("PATCH"), path, FakeAnswer::json({{"ok", true}}));
  EXPECT_TRUE(test::await(service().addErrorInformation(77, QStringLiteral("  pasó al guardar \n"))).isSuccess());
  // The user's text goes under "information", unlike the diagnostic document, which uses
  // "additional_information".
  EXPECT_EQ(backend.requestsTo(QStringLiteral("PATCH"), path)[0].json(), Json({{"information", "pasó al guardar"}}));
  EXPECT_EQ(*recorder->pins, QVariantList{QVariant(3)});

  // This call does not pass through the queue, so a 503 reaches the caller as serviceUnavailable
  // and not as the generic failure.
  backend.on(QStringLiteral("PATCH"), path, FakeAnswer::empty(503));
  const Result<void> failed = test::await(service().addErrorInformation(77, QStringLiteral("x")));
  ASSERT_TRUE(failed.isFailure());
  EXPECT_EQ(failed.error().code(), AppErrorCode::serviceUnavailable);

  // The backend accepts the change, but the generation moves before the answer arrives, and that
  // outweighs the success.
  backend.on(QStringLiteral("PATCH"), path, [this](const test::FakeRequest&) {
    ++generation;
    return FakeAnswer::empty(204);
  });
  const Result<void> late = test::await(service().addErrorInformation(77, QStringLiteral("x")));
  ASSERT_TRUE(late.isFailure());
  EXPECT_EQ(late.error(), AppError::sessionChangedFailure());
}

TEST_F(ReportingServiceTest, sendsTrimmedFeedbackAndDropsTheAnswerOfAnEndedSession) {
  // A fractional id is cut, not rounded: 12.7 becomes 12.
  backend.on(QStringLiteral("POST"), kFeedbackPath, FakeAnswer::json({{"feedback_id", 12.7}}, 201));
  const Result<std::int64_t> sent = test::await(service().sendFeedback(QStringLiteral("  Me gusta \t")));
  ASSERT_TRUE(sent.isSuccess());
  EXPECT_EQ(sent.value(), 12);
  EXPECT_EQ(backend.requests()[0].json(), Json({{"message", "Me gusta"}}));

  backend.on(QStringLiteral("POST"), kFeedbackPath, [this](const test::FakeRequest&) {
    ++generation;
    return FakeAnswer::json({{"feedback_id", 13}}, 201);
  });
  const Result<std::int64_t> late = test::await(service().sendFeedback(QStringLiteral("x")));
  ASSERT_TRUE(late.isFailure());
  EXPECT_EQ(late.error(), AppError::sessionChangedFailure());

  // An empty 204 is enough for the PATCH calls above, but here the new id has to come from the
  // body, so an empty 201 is a failure.
  backend.on(QStringLiteral("POST"), kFeedbackPath, FakeAnswer::empty(201));
  EXPECT_TRUE(test::await(service().sendFeedback(QStringLiteral("x"))).isFailure()) << "a create needs an answer body";
  // Exactly one entry means that the earlier answers, including the fractional id and the one for
  // the ended session, logged no parse error.
  ASSERT_EQ(console->entries.size(), 1u);
  EXPECT_EQ(console->entries[0].event, QStringLiteral("response_parse_error"));
}

}  // namespace
}  // namespace qv
