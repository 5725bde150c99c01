#include "services/http/response_decoding.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <memory>

namespace qv {
namespace {

struct Parsed {
  std::shared_ptr<const Json> value;
  std::exception_ptr error;
};

Parsed parse(QByteArray text) {
  try {
    return {std::make_shared<const Json>(parseJson(text)), nullptr};
  } catch (...) {
    return {nullptr, std::current_exception()};
  }
}

bool isJsonContentType(const std::optional<QString>& contentType) {
  if (!contentType) return false;
  const QString mime = contentType->section(QLatin1Char(';'), 0, 0).trimmed().toLower();
  return mime == QLatin1String("application/json") || mime == QLatin1String("text/json") ||
         mime.endsWith(QLatin1String("+json"));
}

}  // namespace

Task<HttpResponse> decodeResponse(HttpResponse response) {
  const bool success = isSuccessStatus(response.statusCode);
  // A successful download went to its file; an error answer of one is read like any other.
  if (response.request.responseType != HttpResponseType::json || (success && !response.request.saveTo.isEmpty())) {
    co_return response;
  }
  const QByteArray raw = std::move(response.bytes);
  response.bytes.clear();
  if (raw.isEmpty()) co_return response;
  if (!isJsonContentType(response.headers.value(QStringLiteral("Content-Type")))) {
    response.setJson(Json(QString::fromUtf8(raw).toStdString()));
    co_return response;
  }
  Parsed parsed;
  if (raw.size() >= kWorkerDecodeThreshold) {
    // A named future and no closure: GCC 12 destroys a lambda temporary inside a co_await
    // operand twice. The worker holds its own copy of the bytes.
    QFuture<Parsed> work = QtConcurrent::run(&parse, raw);
    parsed = co_await work;
  } else {
    parsed = parse(raw);
  }
  if (parsed.error) {
    if (success) std::rethrow_exception(parsed.error);
    response.setJson(Json(QString::fromUtf8(raw).toStdString()));
    co_return response;
  }
  response.data = std::move(parsed.value);
  co_return response;
}

}  // namespace qv
