// The error mapping of HTTP client failures: the decision table, the server error body and the
// transport evidence.
#include "core/app_error_dtos.h"
#include "core/app_error_mapper.h"
#include "core/format_error.h"
#include "services/http/http_error_mapper.h"
#include "services/http/http_failure.h"
#include "services/http/request_stopwatch.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

using namespace std::chrono_literals;

namespace qv {
namespace {

// Builds HTTP failures by hand, runs them through the error mapping and compares the resulting
// AppError with literal expectations, without a network. Small builders combine a failure kind
// with an optional status, headers and JSON body on one constant GET request, and the decision
// table pairs such failures with the errors they must become. Table rows go through
// mapHttpFailure, which must leave diagnostics empty, while the tests about evidence and
// unanswered calls enter through fromHttpFailure or AppErrorMapper::fromObject, which add them.
// The last tests cover the smaller parsing helpers and the JSON form of the error body.
const HttpRequest kGet{.method = "GET", .path = "/api/v1/desktop/portfolio/apps/"};

// Only the status has to be given: Answer{503} has no headers and a null body, which failure()
// takes to mean that no body came.
struct Answer {
  int status;
  HttpHeaders headers{};
  Json body{};
};

HttpFailure failure(HttpFailureKind kind, std::optional<Answer> answer = std::nullopt) {
  std::optional<HttpResponse> response;
  if (answer) {
    response = HttpResponse{.statusCode = answer->status, .headers = answer->headers, .request = kGet};
    // Skipping a null body keeps "no body" apart from a body that holds the JSON value null; the
    // bare status rows of the table depend on this.
    if (!answer->body.is_null()) response->setJson(answer->body);
  }
  return HttpFailure(kind, kGet, response);
}

HttpFailure badResponse(Answer answer) { return failure(HttpFailureKind::badResponse, std::move(answer)); }

// The empty details array is needed even by rows that don't look at it, because the mapping treats
// a body without details as unreadable and would fall back to the status. No retryAfter or
// correlationId is written.
Json errorBody(const char* code, const char* message, bool retryable) {
  return {{"error", {{"code", code}, {"message", message}, {"retryable", retryable}, {"details", Json::array()}}}};
}

// The two optional fields are compared in every row, so leaving them out asserts that they are
// absent and doesn't mean they go unchecked.
struct Expected {
  AppErrorCode code;
  QString message;
  bool retryable;
  std::optional<std::chrono::seconds> retryAfter{};
  std::optional<QString> correlationId{};
};

struct Case {
  const char* name;
  HttpFailure failure;
  Expected expected;
};

const QString kTooSlow = QStringLiteral("El servicio está tardando en responder. Inténtalo de nuevo.");

std::vector<Case> decisionTable() {
  // Two spaces count as a blank message, so the default text for the code is expected. The 30.9
  // seconds must come out as 30s, the fraction dropped, and beat the header's 5. The header's
  // correlation id must not fill the gap either: this body is readable and names none, so the row
  // expects none.
  const Json spacedRateLimit = {{"error",
                                 {{"code", "rate_limit"},
                                  {"message", "  "},
                                  {"retryable", false},
                                  {"retryAfter", 30.9},
                                  {"details", Json::array()}}}};
  // Works on a copy because the complete body is still needed by its own row. With details gone,
  // the row expects the 429 status and its header to decide: retryable becomes true and the wait
  // 120s, where the body said false and 30.9.
  Json withoutDetails = spacedRateLimit;
  withoutDetails["error"].erase("details");
  // One wrong type must discard the whole body, not just that value. The row shows it through the
  // message: the default validation text is expected, not "Nombre vacío.".
  Json mistyped = errorBody("validation", "Nombre vacío.", false);
  mistyped["error"]["retryable"] = "no";

  // The rows fix an order of precedence. A time-out kind beats a status, so 503 with a connection
  // time-out still gives the "too slow" text; 426 beats its body; otherwise a readable body beats
  // the status. Thus 409 gives conflict when the body says so but duplicate when the body is plain
  // text, and 403 with the unlisted code "forbidden" gives unknown, while a bare 403 gives
  // permission.
  return {
      {"connection time-out with a 503", failure(HttpFailureKind::connectionTimeout, Answer{503}),
       {AppErrorCode::serviceUnavailable, kTooSlow, true}},
      {"send time-out", failure(HttpFailureKind::sendTimeout), {AppErrorCode::serviceUnavailable, kTooSlow, true}},
      {"receive time-out", failure(HttpFailureKind::receiveTimeout),
       {AppErrorCode::serviceUnavailable, kTooSlow, true}},
      {"no connection", failure(HttpFailureKind::connectionError),
       {AppErrorCode::offline, "No hemos podido conectar con Quorvanta. Inténtalo de nuevo.", true}},
      {"426 wins over its error body",
       badResponse({426, {{"X-Correlation-ID", "corr-426-abc"}}, errorBody("validation", "Otra cosa.", true)}),
       {AppErrorCode::conflict, "Debes actualizar Quorvanta para continuar.", false, {}, "corr-426-abc"}},
      {"a blank message takes the default; the body's retry hints win over status and header",
       badResponse({503, {{"Retry-After", "5"}, {"X-Correlation-ID", "header-id-123"}}, spacedRateLimit}),
       {AppErrorCode::rateLimit, "Has realizado demasiadas solicitudes. Inténtalo más tarde.", false, 30s}},
      {"a body without details is unreadable",
       badResponse({429, {{"Retry-After", "120"}}, withoutDetails}),
       {AppErrorCode::rateLimit, "Has realizado demasiadas solicitudes. Inténtalo más tarde.", true, 120s}},
      {"a text body is unreadable", badResponse({429, {{"Retry-After", "120"}}, Json("Too Many Requests")}),
       {AppErrorCode::rateLimit, "Has realizado demasiadas solicitudes. Inténtalo más tarde.", true, 120s}},
      {"a mistyped value makes the body unreadable", badResponse({400, {}, mistyped}),
       {AppErrorCode::validation, "Revisa los datos introducidos.", false}},
      {"server code offline reads as unknown", badResponse({400, {}, errorBody("offline", "Sin red.", true)}),
       {AppErrorCode::unknown, "Sin red.", true}},
      {"an unlisted server code reads as unknown",
       badResponse({403, {}, errorBody("forbidden", "No puedes.", false)}),
       {AppErrorCode::unknown, "No puedes.", false}},
      {"server code conflict", badResponse({409, {}, errorBody("conflict", "Choca.", false)}),
       {AppErrorCode::conflict, "Choca.", false}},
      {"404 without body", badResponse({404, {{"X-Correlation-ID", "corr-404-xyz"}}}),
       {AppErrorCode::notFound, "No hemos encontrado lo que buscas.", false, {}, "corr-404-xyz"}},
      {"409 with a text body", badResponse({409, {}, Json("duplicate key")}),
       {AppErrorCode::duplicate, "Ese registro ya existe.", false}},
      {"418", badResponse({418}),
       {AppErrorCode::unknown, "No hemos podido completar la operación. Inténtalo de nuevo.", false}},
      {"400", badResponse({400}), {AppErrorCode::validation, "Revisa los datos introducidos.", false}},
      {"422", badResponse({422}), {AppErrorCode::validation, "Revisa los datos introducidos.", false}},
      {"401", badResponse({401}), {AppErrorCode::authentication, "Tu sesión no es válida o ha caducado.", false}},
      {"403", badResponse({403}), {AppErrorCode::permission, "No tienes permiso para realizar esta acción.", false}},
      {"502 with a date as Retry-After",
       badResponse({502, {{"Retry-After", "Wed, 21 Oct 2026 07:28:00 GMT"}}}),
       {AppErrorCode::serviceUnavailable, "El servicio no está disponible temporalmente. Inténtalo de nuevo.", true}},
      {"a cancellation is decided by its status", failure(HttpFailureKind::cancel),
       {AppErrorCode::unknown, "No hemos podido completar la operación. Inténtalo de nuevo.", false}},
      {"an unknown failure with a 500", failure(HttpFailureKind::unknown, Answer{500, {{"Retry-After", "9"}}}),
       {AppErrorCode::serviceUnavailable, "El servicio no está disponible temporalmente. Inténtalo de nuevo.", true,
        9s}},
  };
}

TEST(AppErrorMapperHttp, followsTheDecisionTable) {
  for (const Case& c : decisionTable()) {
    const AppError error = HttpErrorMapper::mapHttpFailure(c.failure);
    // These checks are EXPECT, not ASSERT, so one wrong row doesn't hide the rows after it; the
    // streamed name tells which row failed.
    EXPECT_EQ(error.code(), c.expected.code) << c.name;
    EXPECT_EQ(error.message(), c.expected.message) << c.name;
    EXPECT_EQ(error.retryable(), c.expected.retryable) << c.name;
    EXPECT_EQ(error.retryAfter(), c.expected.retryAfter) << c.name;
    EXPECT_EQ(error.correlationId(), c.expected.correlationId) << c.name;
    // mapHttpFailure only decides what the user is told. The transport evidence is expected from
    // fromHttpFailure, so diagnostics here would mean the two have been mixed.
    EXPECT_FALSE(error.diagnostics()) << c.name;
  }
}

// The answer has neither body nor headers, so the detail checked here has to be supplied by the
// mapping itself.
TEST(AppErrorMapperHttp, updateRequiredCarriesItsDetail) {
  const AppError error = HttpErrorMapper::mapHttpFailure(badResponse({426}));
  // Must be an ASSERT: first() on an empty list is not allowed, so the test has to stop here if
  // the detail is missing.
  ASSERT_EQ(error.details().size(), 1);
  EXPECT_EQ(error.details().first().code, QStringLiteral("APP_UPDATE_REQUIRED"));
  EXPECT_EQ(error.details().first().message, QStringLiteral("Se requiere una actualización de la aplicación."));
  EXPECT_TRUE(error.isUpdateRequired());
  EXPECT_TRUE(error.details().first().field == std::nullopt && error.details().first().item == std::nullopt);
}

TEST(AppErrorMapperHttp, aReadableBodyGivesEveryServerField) {
  // The extra braces around the detail make details an array with one object in it; without them
  // the pairs would form a plain object. The null retryAfter is deliberate too: it must read as
  // absent and not spoil the body as a wrong type would.
  const Json body = {{"error",
                      {{"code", "permission"},
                       {"message", "Has llegado al límite."},
                       {"retryable", false},
                       {"retryAfter", nullptr},
                       {"correlationId", "srv-corr-1"},
                       {"reportId", 41.8},
                       {"supportCode", "QV-SRV-7"},
                       {"diagnosticSchemaVersion", 2},
                       {"details",
                        {{{"code", "portfolio_limit"}, {"message", "Máximo 5."}, {"field", "apps"}, {"item", 3.9}}}}}}};
  const AppError error =
      HttpErrorMapper::mapHttpFailure(badResponse({403, {{"X-Correlation-ID", "header-corr-1"}}, body}));
  EXPECT_EQ(error.code(), AppErrorCode::permission);
  // The header carries header-corr-1, so this shows that the body's own id wins when both are
  // present.
  EXPECT_EQ(error.correlationId(), QStringLiteral("srv-corr-1"));
  // Whole-number fields accept a fraction and drop it: 41.8 becomes 41 here, and the detail's item
  // goes from 3.9 to 3 below.
  EXPECT_EQ(error.reportId(), 41);
  EXPECT_EQ(error.supportCode(), QStringLiteral("QV-SRV-7"));
  EXPECT_EQ(error.diagnosticSchemaVersion(), 2);
  EXPECT_FALSE(error.retryAfter());
  ASSERT_EQ(error.details().size(), 1);
  EXPECT_EQ(error.details().first(), (AppErrorDetail{"portfolio_limit", "Máximo 5.", "apps", 3}));
  EXPECT_TRUE(error.isPortfolioLimit());
}

TEST(AppErrorMapperHttp, aWrappedAppErrorAndTheBearerRefusalComeBackWithoutEvidence) {
  const AppError refusal(AppErrorCode::conflict, QStringLiteral("La sesión ha cambiado. Vuelve a intentar la operación."),
                         true);
  // The AppError travels as the cause of a failure of kind unknown with no response. Both entry
  // points must unwrap it and return an equal error; mapping the kind instead would replace its
  // conflict code and its message.
  const HttpFailure wrapped(HttpFailureKind::unknown, kGet, std::nullopt, std::make_exception_ptr(refusal));
  EXPECT_EQ(HttpErrorMapper::fromHttpFailure(wrapped), refusal);
  EXPECT_EQ(HttpErrorMapper::mapHttpFailure(wrapped), refusal);

  // The cancellation reason selects this result: the exact text authentication_required gives the
  // same code and message as a 401, without diagnostics, and counts as an expected interruption.
  const AppError expired = HttpErrorMapper::fromHttpFailure(HttpFailure::cancelled(kGet, "authentication_required"));
  EXPECT_EQ(expired.code(), AppErrorCode::authentication);
  EXPECT_EQ(expired.message(), QStringLiteral("Tu sesión no es válida o ha caducado."));
  EXPECT_FALSE(expired.retryable());
  EXPECT_FALSE(expired.diagnostics());
  EXPECT_TRUE(expired.isExpectedInterruption());

  // Another cancellation reason is an ordinary failure without response.
  const AppError other = HttpErrorMapper::fromHttpFailure(HttpFailure::cancelled(kGet, "superseded"));
  EXPECT_EQ(other.code(), AppErrorCode::unknown);
  // The reason is itself the cause of a cancelled failure, so the evidence names its type,
  // QString, and not an exception class.
  EXPECT_EQ(other.diagnostics()->causeType, QStringLiteral("QString"));
}

// A write that failed with these may have been applied all the same: it went out, or may have,
// and no answer came.
TEST(AppErrorMapperHttp, tellsAnUnansweredCallFromARefusedOne) {
  // The error code alone can't answer this question: a receive time-out and an answered 503 both
  // map to serviceUnavailable, yet only the first leaves the outcome open.
  const struct {
    const char* name;
    HttpFailure failure;
    bool unknown;
  } cases[] = {
      {"receive time-out", failure(HttpFailureKind::receiveTimeout), true},
      {"send time-out", failure(HttpFailureKind::sendTimeout), true},
      {"connection closed or reset", failure(HttpFailureKind::connectionError), true},
      {"never connected", failure(HttpFailureKind::connectionTimeout), false},
      {"answered 503", badResponse({503}), false},
      {"answered 409", badResponse({409}), false},
      {"cancelled", failure(HttpFailureKind::cancel), false},
      {"refused by a step before leaving",
       HttpFailure(HttpFailureKind::unknown, kGet, std::nullopt,
                   std::make_exception_ptr(AppError(AppErrorCode::offline, QStringLiteral("Sin red."), true))),
       false},
  };
  // Goes through fromHttpFailure because the answer rests on the transport evidence, which
  // mapHttpFailure leaves out. The check after the loop makes the same point with a
  // serviceUnavailable error built directly, which must report false.
  for (const auto& c : cases) EXPECT_EQ(HttpErrorMapper::fromHttpFailure(c.failure).outcomeUnknown(), c.unknown) << c.name;
  EXPECT_FALSE(AppError(AppErrorCode::serviceUnavailable, QStringLiteral("Lento."), true).outcomeUnknown())
      << "no transport evidence";
}

TEST(AppErrorMapperHttp, recordsTheTransportEvidence) {
  VirtualClock clock;
  HttpRequest request = kGet;
  request.headers.set("X-Correlation-ID", "3f2b6c1e-aaaa-4bbb-8ccc-123456789abc");
  // The stopwatch travels in the request's extra data and has to start before the clock moves; the
  // 1500 ms advanced next are what durationMs must report. The virtual clock makes that an exact
  // comparison.
  request.extra.insert(kRequestWatchKey, QVariant::fromValue(RequestStopwatch::start(clock)));
  clock.advance(1500ms);
  HttpResponse response{.statusCode = 500, .request = request};
  const HttpFailure thrown(HttpFailureKind::badResponse, request, response,
                           std::make_exception_ptr(FormatError(QStringLiteral("bad"))));

  const DiagnosticContext context{.area = DiagnosticArea::portfolio, .action = DiagnosticAction::load};
  // Enters as a caller's catch block would, with an exception pointer, a stack captured at this
  // point and a context, so the evidence can hold both the raising and the catching side.
  const AppError error =
      AppErrorMapper::fromObject(std::make_exception_ptr(thrown), StackTrace::capture(), context);

  EXPECT_EQ(error.code(), AppErrorCode::serviceUnavailable);
  // Has to stop the test when evidence is missing, since the next line dereferences it.
  ASSERT_TRUE(error.diagnostics());
  const ErrorDiagnostics& evidence = *error.diagnostics();
  EXPECT_EQ(evidence.exceptionType, QStringLiteral("HttpFailure"));
  EXPECT_EQ(evidence.causeType, QStringLiteral("FormatError"));
  EXPECT_EQ(evidence.transportType, QStringLiteral("badResponse"));
  EXPECT_EQ(evidence.method, QStringLiteral("GET"));
  EXPECT_EQ(evidence.status, 500);
  EXPECT_EQ(evidence.requestId, QStringLiteral("3f2b6c1e-aaaa-4bbb-8ccc-123456789abc"));
  EXPECT_EQ(evidence.durationMs, 1500);
  EXPECT_TRUE(evidence.capturedAt);
  EXPECT_GE(evidence.frames.size(), 2);  // where it was raised, then where it was caught
  // The stored context is expected in the form withExceptionEvidence() gives it, so comparing with
  // the plain context would be the wrong check.
  EXPECT_EQ(evidence.context, context.withExceptionEvidence());

  // Without a response, a stopwatch or a correlation header those stay absent.
  const AppError bare = HttpErrorMapper::fromHttpFailure(HttpFailure(HttpFailureKind::unknown, kGet));
  EXPECT_FALSE(bare.diagnostics()->status);
  EXPECT_FALSE(bare.diagnostics()->durationMs);
  EXPECT_FALSE(bare.diagnostics()->requestId);
  EXPECT_FALSE(bare.diagnostics()->causeType);
}

TEST(AppErrorMapperHttp, requestIdsRetryAfterAndWireCodes) {
  // The samples sit on the edges of the rule: seven characters are too few and eight are enough.
  // The underscore sample has nine, so its character and not its length gets it refused, while
  // capitals, digits and hyphens pass.
  const struct {
    const char* header;
    bool kept;
  } ids[] = {{"abcdefg", false}, {"abcdefgh", true}, {"abc_defgh", false}, {"ABC-123-xyz", true}};
  for (const auto& id : ids) {
    HttpRequest request = kGet;
    request.headers.set("X-Correlation-ID", id.header);
    EXPECT_EQ(HttpErrorMapper::requestId(request).has_value(), id.kept) << id.header;
  }
  HttpRequest longest = kGet;
  // The upper edge: 64 characters are kept and 65 give no id at all, not a shortened one.
  longest.headers.set("X-Correlation-ID", QString(64, 'a'));
  EXPECT_TRUE(HttpErrorMapper::requestId(longest));
  longest.headers.set("X-Correlation-ID", QString(65, 'a'));
  EXPECT_FALSE(HttpErrorMapper::requestId(longest));

  EXPECT_EQ(HttpErrorMapper::retryAfter({{"Retry-After", "120"}}), 120s);
  // The header name matches in any case and blanks around the number are ignored.
  EXPECT_EQ(HttpErrorMapper::retryAfter({{"retry-after", " 7 "}}), 7s);
  // Stricter than the body's retryAfter, where 30.9 is accepted and cut to 30: a fraction in the
  // header yields no wait.
  EXPECT_FALSE(HttpErrorMapper::retryAfter({{"Retry-After", "1.5"}}));
  EXPECT_FALSE(HttpErrorMapper::retryAfter({}));

  EXPECT_EQ(AppErrorMapper::codeFromWire("rate_limit"), AppErrorCode::rateLimit);
  EXPECT_EQ(AppErrorMapper::codeFromWire("service_unavailable"), AppErrorCode::serviceUnavailable);
  // Wire codes are matched with their exact case. The result unknown therefore covers both an
  // unrecognised text and the literal "unknown", and a caller can't tell them apart.
  EXPECT_EQ(AppErrorMapper::codeFromWire("Rate_Limit"), AppErrorCode::unknown);
  EXPECT_EQ(AppErrorMapper::codeFromWire("unknown"), AppErrorCode::unknown);
}

TEST(AppErrorDtos, writeEveryKeyWithNullForAbsentValues) {
  const AppErrorResponseDto dto{.error = {.code = "validation",
                                          .message = "Revisa.",
                                          .retryable = false,
                                          .details = {{.code = "name", .message = "Vacío."}}}};
  const Json written = dto.toJson();
  // Compares the bytes, so the order of the keys, the compact spacing and each written null are
  // part of the contract, not just the values.
  EXPECT_EQ(jsonText(written),
            QByteArray(R"({"error":{"code":"validation","message":"Revisa.","retryable":false,"retryAfter":null,)"
                       R"("correlationId":null,"reportId":null,"supportCode":null,"diagnosticSchemaVersion":null,)"
                       R"("details":[{"code":"name","message":"Vacío.","field":null,"item":null}]}})"));
  // Reading the text form back must turn every null into an absent value again, or the two objects
  // would differ.
  EXPECT_EQ(AppErrorResponseDto::fromJson(written), dto);
}

}  // namespace
}  // namespace qv
