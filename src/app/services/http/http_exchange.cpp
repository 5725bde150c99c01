#include "services/http/http_exchange.h"

#include "core/async_event.h"
#include "services/files/atomic_write.h"
#include "services/http/http_failure.h"

#include <QFileInfo>
#include <QMetaEnum>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <stdexcept>

namespace qv {
namespace {

// While a body is limited, Qt buffers at most this much of it ahead of our reads, so a refused
// body never sits in memory beyond the limit plus one such read.
constexpr qint64 kLimitedReadBuffer = 64 * 1024;

// Which time-out watches the call. QNetworkReply has no "connected" signal: the connection phase
// lasts until the request starts going out; the sending phase until the body has gone out.
enum class Phase { connecting, sending, receiving };

struct Exchange {
  QPointer<QNetworkReply> reply;
  Scheduler* scheduler = nullptr;
  Duration connectTimeout{};
  Duration sendTimeout{};
  Duration receiveTimeout{};
  Phase phase = Phase::connecting;
  TimerHandle timer;
  std::optional<HttpFailureKind> stoppedAs;
  QString cancelReason;
  AsyncEvent finished;

  QByteArray body;
  std::optional<qint64> maxBody;
  // Set once a body passed maxBody: the call fails with it even when the answer was complete.
  std::exception_ptr refusal;
  QString savePath;
  // The download's partial file beside savePath; it replaces savePath only once the answer is
  // complete, so a failed download leaves whatever was there before.
  std::unique_ptr<AtomicFile> file;
  qint64 written = 0;
  std::exception_ptr fileError;
  ReceiveProgress progress;
};

void stop(const std::shared_ptr<Exchange>& exchange, HttpFailureKind kind, const QString& reason = {}) {
  if (exchange->stoppedAs || !exchange->reply || exchange->reply->isFinished()) return;
  exchange->stoppedAs = kind;
  exchange->cancelReason = reason;
  exchange->timer.cancel();
  exchange->reply->abort();
}

// Marks a reply whose request has gone out in full (see answersAwaited).
constexpr char kAnswerAwaited[] = "qvAnswerAwaited";

// Starts the time-out of `phase` afresh: every sign of progress restarts the current one.
void watch(const std::shared_ptr<Exchange>& exchange, Phase phase) {
  exchange->phase = phase;
  if (phase == Phase::receiving && exchange->reply) exchange->reply->setProperty(kAnswerAwaited, true);
  Duration limit = exchange->receiveTimeout;
  HttpFailureKind kind = HttpFailureKind::receiveTimeout;
  if (phase == Phase::connecting) {
    limit = exchange->connectTimeout;
    kind = HttpFailureKind::connectionTimeout;
  } else if (phase == Phase::sending) {
    limit = exchange->sendTimeout;
    kind = HttpFailureKind::sendTimeout;
  }
  std::weak_ptr<Exchange> weak = exchange;
  exchange->timer = exchange->scheduler->singleShot(limit, [weak, kind] {
    if (auto alive = weak.lock()) stop(alive, kind);
  });
}

int httpExchangeStatusOf(const QNetworkReply* reply) {
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  return status.isValid() ? status.toInt() : 0;
}

bool isRedirect(int status, const QNetworkReply* reply) {
  const bool redirecting = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
  return redirecting && reply->hasRawHeader("Location");
}

// Reply errors that only report the HTTP status of a complete answer.
bool isStatusError(QNetworkReply::NetworkError error) {
  const int code = static_cast<int>(error);
  return error == QNetworkReply::NoError || (code >= 201 && code <= 299) ||
         error == QNetworkReply::ProtocolInvalidOperationError || (code >= 401 && code <= 499);
}

HttpFailureKind kindOf(QNetworkReply::NetworkError error) {
  switch (error) {
    case QNetworkReply::TimeoutError:
      return HttpFailureKind::receiveTimeout;
    case QNetworkReply::OperationCanceledError:
      return HttpFailureKind::cancel;
    case QNetworkReply::UnknownNetworkError:
      return HttpFailureKind::unknown;
    default:
      break;
  }
  const int code = static_cast<int>(error);
  // The network layer (refused, closed, unknown host, TLS handshake) and the proxy layer.
  if ((code >= 1 && code < 99) || (code >= 101 && code <= 199)) return HttpFailureKind::connectionError;
  return HttpFailureKind::unknown;
}

// Runs a step on the download's file; a failure is kept to end the call with.
template <typename Step>
void onDownload(const std::shared_ptr<Exchange>& exchange, Step step) {
  if (exchange->fileError) return;
  try {
    if (!exchange->file) {
      exchange->file = std::make_unique<AtomicFile>(exchange->savePath, systemClock().now());
    }
    step(*exchange->file);
  } catch (...) {
    exchange->fileError = std::current_exception();
  }
}

// Only a successful final answer of a download goes to the file; every other body (an error body
// kept for the failure, a redirect's) stays in memory.
bool goesToFile(const Exchange& exchange, const QNetworkReply* reply) {
  const int status = httpExchangeStatusOf(reply);
  return !exchange.savePath.isEmpty() && isSuccessStatus(status) && !isRedirect(status, reply);
}

// Drops what was held of a body over the limit and aborts the transfer.
void refuseBody(const std::shared_ptr<Exchange>& exchange) {
  if (exchange->refusal) return;
  exchange->refusal = std::make_exception_ptr(ResponseTooLargeError(*exchange->maxBody));
  exchange->body = QByteArray();
  stop(exchange, HttpFailureKind::unknown);
}

// A declared length over the limit is refused before any of the body is read.
void checkDeclaredLength(const std::shared_ptr<Exchange>& exchange) {
  QNetworkReply* reply = exchange->reply;
  if (!reply || !exchange->maxBody || goesToFile(*exchange, reply)) return;
  const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
  if (length.isValid() && length.toLongLong() > *exchange->maxBody) refuseBody(exchange);
}

// Progress of a successful answer's body, per chunk taken: downloadProgress is throttled by the
// network stack.
void httpExchangeReportProgress(const Exchange& exchange, const QNetworkReply* reply, qint64 received) {
  const int status = httpExchangeStatusOf(reply);
  if (!exchange.progress || !isSuccessStatus(status) || isRedirect(status, reply)) return;
  const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
  exchange.progress(received, length.isValid() ? length.toLongLong() : -1);
}

void collect(const std::shared_ptr<Exchange>& exchange) {
  QNetworkReply* reply = exchange->reply;
  if (!reply || !reply->isOpen() || exchange->fileError || exchange->refusal) return;
  if (goesToFile(*exchange, reply)) {
    const QByteArray chunk = reply->readAll();
    onDownload(exchange, [&chunk](AtomicFile& file) { file.write(chunk); });
    if (exchange->fileError) {
      stop(exchange, HttpFailureKind::unknown);
      return;
    }
    exchange->written += chunk.size();
    if (!chunk.isEmpty()) httpExchangeReportProgress(*exchange, reply, exchange->written);
    return;
  }
  // What has arrived is already bounded by the read buffer; a limited body that would not fit is
  // refused without reading it. (Reading "room + 1" instead would allocate the whole room on
  // every chunk.)
  if (exchange->maxBody && reply->bytesAvailable() > *exchange->maxBody - exchange->body.size()) {
    refuseBody(exchange);
    return;
  }
  const QByteArray chunk = reply->readAll();
  exchange->body += chunk;
  if (!chunk.isEmpty()) httpExchangeReportProgress(*exchange, reply, exchange->body.size());
}

// A body shorter than its declared length. A compressed body is measured after decoding, so only
// an uncompressed one can be compared.
bool endedShort(const Exchange& exchange, const QNetworkReply* reply, const QByteArray& verb) {
  const int status = httpExchangeStatusOf(reply);
  if (verb == "HEAD" || status == 204 || status == 304 || (status >= 100 && status < 200)) return false;
  const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
  if (!encoding.isEmpty() && encoding != "identity") return false;
  bool known = false;
  const qint64 declared = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
  if (!known) return false;
  const qint64 received = goesToFile(exchange, reply) ? exchange.written : exchange.body.size();
  return received < declared;
}

// Only the partial file goes: the target keeps what it held before the call.
void discardDownload(const std::shared_ptr<Exchange>& exchange) {
  if (exchange->file) exchange->file->discard();
}

QNetworkRequest networkRequest(const HttpHeaders& headers, const QUrl& url) {
  QNetworkRequest out(url);
  QStringList done;
  for (const auto& [name, value] : headers.fields()) {
    if (done.contains(name, Qt::CaseInsensitive)) continue;
    done << name;
    out.setRawHeader(name.toUtf8(), headers.values(name).join(QStringLiteral(", ")).toUtf8());
  }
  // Redirects are ours: Qt would carry the Authorization header to another origin.
  out.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  out.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  return out;
}

QByteArray payloadOf(const HttpRequest& request) {
  if (const Json* json = std::get_if<Json>(&request.body)) return jsonText(*json);
  if (const QByteArray* bytes = std::get_if<QByteArray>(&request.body)) return *bytes;
  return {};
}

// One request and its answer on the network: a single hop of a call. Throws HttpFailure (for
// `call`) when no answer with a status arrives.
struct Hop {
  int status = 0;
  QString reason;
  HttpHeaders headers;
  QByteArray body;
  std::optional<QUrl> location;  // a redirect to follow
};

Task<Hop> transmit(std::shared_ptr<QNetworkAccessManager> network, Scheduler* scheduler, HttpRequest call, QUrl url,
                   QByteArray verb, HttpHeaders headers, QByteArray payload) {
  if (call.cancelToken && call.cancelToken->isCancelled()) throw HttpFailure::cancelled(call, call.cancelToken->reason());

  const QNetworkRequest outgoing = networkRequest(headers, url);
  QNetworkReply* reply = nullptr;
  if (verb == "GET" && payload.isEmpty()) {
    reply = network->get(outgoing);
  } else if (verb == "HEAD") {
    reply = network->head(outgoing);
  } else {
    reply = network->sendCustomRequest(outgoing, verb, payload);
  }

  auto state = std::make_shared<Exchange>();
  state->reply = reply;
  state->scheduler = scheduler;
  state->connectTimeout = call.connectTimeout.value_or(Duration::zero());
  state->sendTimeout = call.sendTimeout.value_or(Duration::zero());
  state->receiveTimeout = call.receiveTimeout.value_or(Duration::zero());
  state->savePath = call.saveTo;
  state->progress = call.onReceiveProgress;
  state->maxBody = call.maxResponseBytes;
  if (state->maxBody) reply->setReadBufferSize(kLimitedReadBuffer);
  std::weak_ptr<Exchange> weak = state;

  QObject::connect(reply, &QNetworkReply::socketStartedConnecting, reply, [weak] {
    if (auto s = weak.lock()) watch(s, Phase::connecting);
  });
  QObject::connect(reply, &QNetworkReply::uploadProgress, reply, [weak](qint64 sent, qint64 total) {
    auto s = weak.lock();
    if (!s || sent <= 0 || s->phase == Phase::receiving) return;
    watch(s, total > 0 && sent >= total ? Phase::receiving : Phase::sending);
  });
  // Emitted once the request is handed to the socket, which may be before a large body has
  // actually left: with a body, only its last upload progress ends the sending phase.
  QObject::connect(reply, &QNetworkReply::requestSent, reply, [weak, hasBody = !payload.isEmpty()] {
    auto s = weak.lock();
    if (!s) return;
    if (!hasBody) {
      watch(s, Phase::receiving);
    } else if (s->phase == Phase::connecting) {
      watch(s, Phase::sending);
    }
  });
  QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [weak] {
    if (auto s = weak.lock()) {
      watch(s, Phase::receiving);
      checkDeclaredLength(s);
    }
  });
  QObject::connect(reply, &QNetworkReply::readyRead, reply, [weak] {
    if (auto s = weak.lock()) {
      watch(s, Phase::receiving);
      collect(s);
    }
  });
  // Resumed from the event loop, never inside abort() or a signal of the network stack.
  auto settle = [weak] {
    auto s = weak.lock();
    if (!s || !s->reply) return;
    s->timer.cancel();
    QMetaObject::invokeMethod(
        s->reply, [weak] {
          if (auto alive = weak.lock()) alive->finished.set();
        },
        Qt::QueuedConnection);
  };
  QObject::connect(reply, &QNetworkReply::finished, reply, settle);
  if (reply->isFinished()) settle();

  CancelToken::Subscription subscription = 0;
  if (call.cancelToken) {
    subscription = call.cancelToken->onCancel([weak](const QString& reason) {
      if (auto s = weak.lock()) stop(s, HttpFailureKind::cancel, reason);
    });
  }
  watch(state, Phase::connecting);

  co_await state->finished.wait();

  if (call.cancelToken) call.cancelToken->unsubscribe(subscription);
  state->timer.cancel();
  reply->deleteLater();
  collect(state);

  if (state->stoppedAs == HttpFailureKind::cancel) {
    discardDownload(state);
    throw HttpFailure::cancelled(call, state->cancelReason);
  }
  if (state->fileError) {
    discardDownload(state);
    throw HttpFailure(HttpFailureKind::unknown, call, std::nullopt, state->fileError);
  }
  if (state->refusal) {
    throw HttpFailure(HttpFailureKind::unknown, call, std::nullopt, state->refusal, QStringLiteral("ResponseTooLargeError"));
  }
  if (state->stoppedAs) {
    discardDownload(state);
    throw HttpFailure(*state->stoppedAs, call);
  }
  const int status = httpExchangeStatusOf(reply);
  if (status == 0 || !isStatusError(reply->error())) {
    discardDownload(state);
    // The error's name, not Qt's text: that may quote the URL with its ids.
    const char* name = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(reply->error());
    throw HttpFailure(kindOf(reply->error()), call, std::nullopt, nullptr, QString::fromLatin1(name));
  }
  if (endedShort(*state, reply, verb)) {
    // The network stack can finish a body whose peer closed before sending all it declared as if
    // it were whole; a file cut short must never replace the one already there.
    discardDownload(state);
    throw HttpFailure(HttpFailureKind::connectionError, call, std::nullopt, nullptr,
                      QStringLiteral("RemoteHostClosedError"));
  }

  Hop hop;
  hop.status = status;
  hop.reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
  for (const auto& [name, value] : reply->rawHeaderPairs()) {
    hop.headers.add(QString::fromUtf8(name), QString::fromUtf8(value));
  }
  hop.body = std::move(state->body);
  if (isRedirect(status, reply)) {
    hop.location = url.resolved(QUrl::fromEncoded(reply->rawHeader("Location")));
    co_return hop;
  }

  if (!call.saveTo.isEmpty() && isSuccessStatus(status)) {
    // An empty body still replaces the target with an empty file.
    onDownload(state, [](AtomicFile& file) { file.commit(); });
    if (state->fileError) {
      discardDownload(state);
      throw HttpFailure(HttpFailureKind::unknown, call, std::nullopt, state->fileError);
    }
  }
  co_return hop;
}

}  // namespace

int answersAwaited(const QNetworkAccessManager& network) {
  int awaited = 0;
  for (const QNetworkReply* reply : network.findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly)) {
    if (!reply->isFinished() && reply->property(kAnswerAwaited).toBool()) ++awaited;
  }
  return awaited;
}

Task<HttpResponse> exchange(std::shared_ptr<QNetworkAccessManager> network, Scheduler* scheduler, int maxRedirects,
                            HttpRequest request) {
  QUrl url = request.url();
  if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
    throw HttpFailure(HttpFailureKind::unknown, request, std::nullopt, nullptr, QStringLiteral("no usable URL"));
  }
  if (!request.saveTo.isEmpty() && QFileInfo(request.saveTo).isSymLink()) {
    throw HttpFailure(HttpFailureKind::unknown, request, std::nullopt,
                      std::make_exception_ptr(std::runtime_error("the download target is a symbolic link")));
  }

  QByteArray verb = request.method.toUpper().toLatin1();
  HttpHeaders headers = request.headers;
  QByteArray payload = payloadOf(request);
  for (int followed = 0;; ++followed) {
    Hop hop = co_await transmit(network, scheduler, request, url, verb, headers, payload);
    if (!hop.location) {
      HttpResponse response;
      response.statusCode = hop.status;
      response.statusMessage = hop.reason;
      response.headers = std::move(hop.headers);
      response.bytes = std::move(hop.body);
      response.request = std::move(request);
      response.url = url;
      co_return response;
    }
    const QUrl next = *hop.location;
    if (followed >= maxRedirects) {
      throw HttpFailure(HttpFailureKind::unknown, request, std::nullopt, nullptr, QStringLiteral("TooManyRedirectsError"));
    }
    const bool downgrade = url.scheme() == QLatin1String("https") && next.scheme() != QLatin1String("https");
    if (!next.isValid() || (next.scheme() != QLatin1String("http") && next.scheme() != QLatin1String("https")) ||
        downgrade) {
      throw HttpFailure(HttpFailureKind::unknown, request, std::nullopt, nullptr, QStringLiteral("InsecureRedirectError"));
    }
    // Credentials stay with the origin they were meant for.
    if (!sameOrigin(url, next)) {
      headers.remove(QStringLiteral("Authorization"));
      headers.remove(QStringLiteral("Cookie"));
    }
    // As browsers do: 303 asks for a GET, and so do 301 and 302 after a POST.
    if ((hop.status == 303 && verb != "HEAD") || ((hop.status == 301 || hop.status == 302) && verb == "POST")) {
      verb = "GET";
      payload.clear();
      headers.remove(QStringLiteral("Content-Type"));
    }
    url = next;
  }
}

}  // namespace qv
