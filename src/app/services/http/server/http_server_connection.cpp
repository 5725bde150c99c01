#include "services/http/server/http_server_connection.h"

#include <QtGlobal>

#include <climits>

#ifdef Q_OS_UNIX
#include <sys/ioctl.h>
#include <sys/socket.h>
#endif

namespace qv {
namespace {

// Kernel-side backpressure while a handler runs: Qt stops reading once this much waits.
constexpr qint64 kReadBufferBytes = 64 * 1024;
// At most this much of an answer waits in the socket's own buffer; the rest stays in the one
// answer the handler made, however many slow readers there are.
constexpr qint64 kWriteSliceBytes = 64 * 1024;

HttpServerConnection* self(http_parser* parser) { return static_cast<HttpServerConnection*>(parser->data); }

}  // namespace

HttpServerConnection::HttpServerConnection(QTcpSocket* socket, std::shared_ptr<const HttpServerSetup> setup,
                                           QObject* parent)
    : QObject(parent), m_socket(socket), m_setup(std::move(setup)) {
  m_socket->setParent(this);
  m_socket->setReadBufferSize(kReadBufferBytes);
  http_parser_init(&m_parser, HTTP_REQUEST);
  m_parser.data = this;
  m_progressAt = now();
  m_acceptedAt = m_progressAt;
  m_paidUntil = m_progressAt - m_setup->limits.movingWithin;
  connect(m_socket, &QTcpSocket::readyRead, this, &HttpServerConnection::readIncoming);
  connect(m_socket, &QTcpSocket::bytesWritten, this, &HttpServerConnection::onBytesWritten);
  // A client that leaves while its request is answered is simply forgotten: the answer finds
  // the connection gone.
  connect(m_socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
  QMetaObject::invokeMethod(this, &HttpServerConnection::readIncoming, Qt::QueuedConnection);
}

void HttpServerConnection::drop() {
  m_timer.cancel();
  m_phase = Phase::gone;
  m_answerHead.clear();
  m_answerBody.clear();
  m_socket->abort();
  deleteLater();
}

Duration HttpServerConnection::now() const { return m_setup->limits.clock->elapsed(); }

void HttpServerConnection::progressed(qint64 bytes) {
  m_progressAt = now();
  m_paidUntil = paidFor(m_paidUntil, m_progressAt, bytes);
}

// The account of HttpServerLimits::minimumRate: never more than twice `movingWithin` behind `at`,
// nor more than `movingWithin` ahead of it. A new connection starts only `movingWithin` behind, so
// a client that has been trickling for a while ranks below one that has just arrived.
Duration HttpServerConnection::paidFor(Duration paid, Duration at, qint64 bytes) const {
  const HttpServerLimits& limits = m_setup->limits;
  const Duration window = limits.movingWithin;
  Duration bought = bytes > 0 ? 3 * window : Duration::zero();
  if (limits.minimumRate > 0) {
    const std::chrono::duration<double> seconds(static_cast<double>(bytes) / static_cast<double>(limits.minimumRate));
    if (seconds < bought) bought = std::chrono::duration_cast<Duration>(seconds);
  }
  return std::min(std::max(paid, at - 2 * window) + bought, at + window);
}

HttpServerConnection::Standing HttpServerConnection::standing() {
  if (m_phase == Phase::gone) return {};
  noteTaken();
  if (m_busy) return {.holds = Holds::aHandler};
  const Duration current = now();
  const auto transfer = [current](Duration paid) {
    return Standing{.holds = Holds::aTransfer, .paidUntil = paid, .moving = paid >= current};
  };
  // Bytes of an answer not yet with the client are lost with the connection, also once the
  // system has them all.
  if (answerUnsent() || m_unacknowledged > 0) return transfer(m_paidUntil);
  if (m_phase == Phase::serving) {
    // Bytes the loop has not read yet are a request begun, not an idle connection; they count as
    // read now, so a client read late, after a crowd accepted in the same turn, loses nothing by it.
    if (const qint64 unread = unreadBytes(); unread > 0) return transfer(paidFor(m_paidUntil, current, unread));
    if (m_inMessage || !m_pending.isEmpty()) return transfer(m_paidUntil);
    // Clients connect, then send: one accepted a moment ago that has sent nothing yet is a request
    // about to arrive, not an idle connection. Nothing it sent counts against it yet, so it ranks
    // by its acceptance, ahead of every client that has been sending below the rate, though in a
    // crowd reopening as fast as it is cut those have all just arrived too.
    if (m_requestsBegun == 0 && current - m_acceptedAt < m_setup->limits.movingWithin) {
      return {.holds = Holds::aTransfer, .paidUntil = m_acceptedAt};
    }
  }
  return {.holds = Holds::nothing, .paidUntil = m_paidUntil};
}

qint64 HttpServerConnection::unreadBytes() const {
  qint64 unread = m_socket->bytesAvailable();
#ifdef Q_OS_UNIX
  int waiting = 0;
  const qintptr descriptor = m_socket->socketDescriptor();
  if (descriptor >= 0 && ::ioctl(static_cast<int>(descriptor), FIONREAD, &waiting) == 0) unread += waiting;
#endif
  return unread;
}

// What the client has taken is what the system no longer holds unacknowledged of what it took
// from the socket: an answer the socket has handed over may still sit in the system's buffer.
void HttpServerConnection::noteTaken() {
#ifdef Q_OS_LINUX
  int unacknowledged = 0;
  const qintptr descriptor = m_socket->socketDescriptor();
  if (descriptor < 0 || ::ioctl(static_cast<int>(descriptor), TIOCOUTQ, &unacknowledged) != 0) return;
  // Once the sending half is shut, the end of sending takes one place in the count.
  if (m_shut && unacknowledged > 0) --unacknowledged;
  m_unacknowledged = unacknowledged;
  const qint64 taken = m_written - unacknowledged;
  if (taken > m_taken) {
    progressed(taken - m_taken);
    m_taken = taken;
  }
#endif
}

void HttpServerConnection::readIncoming() {
  noteTaken();
  if (m_phase == Phase::sending || m_phase == Phase::lingering) {
    discardIncoming();
    return;
  }
  // A request sent behind an answer the client is not taking waits unread: it neither counts as
  // the client's progress nor is answered, so a client cannot pile answers up by asking again.
  if (m_busy || m_phase != Phase::serving || answerUnsent()) return;
  const QByteArray incoming = m_socket->readAll();
  m_pending += incoming;
  const quint64 begun = m_requestsBegun;
  parse();
  // Line ends before a request are skipped by the parser: they are no request's progress, and an
  // idle connection that receives only those stays idle.
  if (!incoming.isEmpty() && (m_inMessage || m_requestsBegun != begun)) progressed(incoming.size());
  armTimer();
}

bool HttpServerConnection::answerUnsent() const {
  return m_handed < m_answerHead.size() + m_answerBody.size() || m_socket->bytesToWrite() > 0;
}

// One timer, looked at again when it fires: progress only moves its deadline later, so it is not
// re-armed for every byte. While a handler is at work nothing is timed. A request ends at its
// limits (requestDue()); an answer the client is not taking, or an idle connection, after the idle
// limit without progress; a connection lingering after its last answer, once the client has all
// of it, after the linger limit from then.
void HttpServerConnection::armTimer() {
  const HttpServerLimits& limits = m_setup->limits;
  if (!limits.scheduler || m_phase == Phase::gone) return;
  if (m_busy) {
    m_timer.cancel();
    return;
  }
  noteTaken();
  const auto after = [](Duration since, Duration limit) {
    return limit > Duration::zero() ? since + limit : Duration::max();
  };
  Duration due = after(m_progressAt, limits.idleTimeout);
  // Lingering with part of the answer still in the system's buffer: nothing to notice its end
  // but a look now and then.
  Duration lookAgain = Duration::max();
  if (m_phase == Phase::lingering && m_unacknowledged == 0) {
    due = after(std::max(m_progressAt, m_lingerFrom), limits.lingerTimeout);
  } else if (m_phase == Phase::lingering) {
    if (limits.lingerTimeout > Duration::zero()) lookAgain = limits.lingerTimeout;
  } else if (m_phase == Phase::serving && !answerUnsent() && m_inMessage) {
    due = requestDue();
  }
  const Duration current = now();
  if (current >= due) {
    drop();
    return;
  }
  const Duration wake = lookAgain == Duration::max() ? due : std::min(due, current + lookAgain);
  if (wake == Duration::max()) {
    m_timer.cancel();
    return;
  }
  if (m_timer.isActive() && m_timerDue <= wake) return;
  m_timerDue = wake;
  QPointer<HttpServerConnection> guard(this);
  m_timer = limits.scheduler->singleShot(wake - current, [guard] {
    if (guard && !guard->isGone()) guard->checkTime();
  });
}

// A request that grows buys itself time at the minimum rate, its head only up to the longest a
// head may take; one whose client falls silent ends all the same.
Duration HttpServerConnection::requestDue() const {
  const HttpServerLimits& limits = m_setup->limits;
  if (limits.requestTimeout <= Duration::zero()) return Duration::max();
  const Duration silence = m_progressAt + limits.requestTimeout;
  if (limits.minimumRate <= 0) return silence;
  const auto timeFor = [&](qint64 bytes) { return Duration(bytes * 1'000'000 / limits.minimumRate); };
  if (m_headDone) return std::min(silence, m_bodyFrom + limits.requestTimeout + timeFor(m_request.body.size()));
  Duration head = m_requestFrom + limits.requestTimeout + timeFor(m_headerBytes);
  if (limits.longestHead > Duration::zero()) head = std::min(head, m_requestFrom + limits.longestHead);
  return std::min(silence, head);
}

void HttpServerConnection::checkTime() {
  m_timer = TimerHandle();
  // Bytes the system already holds for a request arrived in time, though the loop has not read
  // them yet: they are read (readIncoming(), from readyRead) before the time is judged.
  if (m_phase == Phase::serving && !m_busy && !answerUnsent() && unreadBytes() > m_socket->bytesAvailable()) {
    const QPointer<HttpServerConnection> guard(this);
    m_socket->waitForReadyRead(0);
    if (!guard || m_phase == Phase::gone) return;
  }
  armTimer();
}

void HttpServerConnection::parse() {
  while (!m_busy && m_phase == Phase::serving && !m_pending.isEmpty()) {
    m_stop = Stop::none;
    const size_t used = http_parser_execute(&m_parser, &parserSettings(), m_pending.constData(),
                                            static_cast<size_t>(m_pending.size()));
    m_pending.remove(0, static_cast<qsizetype>(used));
    const auto error = HTTP_PARSER_ERRNO(&m_parser);
    if (m_stop == Stop::messageDone) {
      http_parser_pause(&m_parser, 0);
      dispatch();
    } else if (m_stop == Stop::bodyTooLarge) {
      const HttpServerRequest head = m_request;
      answerAndClose(m_setup->bodyTooLarge ? m_setup->bodyTooLarge(head) : HttpServerResponse{.status = 413});
    } else if (m_stop == Stop::headerTooLarge || error == HPE_HEADER_OVERFLOW) {
      refuse(431);
    } else if (error != HPE_OK) {
      refuse(400);
    }
  }
}

void HttpServerConnection::dispatch() {
  m_busy = true;
  armTimer();
  const bool head = m_request.method == QLatin1String("HEAD");
  detach(respond(QPointer<HttpServerConnection>(this), m_setup, std::move(m_request), head));
}

Task<void> HttpServerConnection::respond(QPointer<HttpServerConnection> connection,
                                         std::shared_ptr<const HttpServerSetup> setup, HttpServerRequest request,
                                         bool headRequest) {
  HttpServerResponse response;
  try {
    response = co_await setup->handle(std::move(request));
  } catch (...) {
    response = HttpServerResponse{.status = 500};
  }
  if (!connection || connection->m_phase != Phase::serving) co_return;
  if (response.dropConnection) {
    connection->drop();
    co_return;
  }
  connection->m_busy = false;
  connection->startAnswer(response, headRequest, !connection->m_keepAlive);
}

void HttpServerConnection::answerAndClose(const HttpServerResponse& response) {
  startAnswer(response, false, true);
}

// Closing at once with unread bytes from the client makes the system reset the connection, and a
// client still sending its body then sees the reset, not the answer (a refused body is the common
// case). So the last answer goes out first, then the sending half is shut so the client reads to
// its end, and the rest of what the client sends is read and dropped, within the linger bounds.
void HttpServerConnection::startAnswer(const HttpServerResponse& response, bool headRequest, bool closeAfter) {
  m_answerHead = response.head(closeAfter);
  m_answerBody = response.sendsBody(headRequest) ? response.body : QByteArray();
  m_handed = 0;
  if (closeAfter) {
    m_phase = Phase::sending;
    m_pending.clear();
  }
  // The answer's clocks start now, not when the request ended: the handler's time is not the
  // client's.
  progressed(0);
  handOver();
  if (m_phase == Phase::sending) {
    m_socket->flush();
    discardIncoming();
  }
  armTimer();
}

void HttpServerConnection::handOver() {
  const qint64 headSize = m_answerHead.size();
  const qint64 total = headSize + m_answerBody.size();
  while (m_handed < total && m_socket->bytesToWrite() < kWriteSliceBytes) {
    const qint64 room = kWriteSliceBytes - m_socket->bytesToWrite();
    const bool inHead = m_handed < headSize;
    const char* from = inHead ? m_answerHead.constData() + m_handed : m_answerBody.constData() + (m_handed - headSize);
    const qint64 count = std::min(room, inHead ? headSize - m_handed : total - m_handed);
    if (m_socket->write(from, count) != count) return;  // the socket is closing
    m_handed += count;
  }
  if (answerUnsent()) return;
  m_answerHead.clear();
  m_answerBody.clear();
  m_handed = 0;
  if (m_phase == Phase::sending) {
    linger();
  } else if (m_phase == Phase::serving) {
    // Not from here: the handler may have answered inside dispatch(), within the parse loop.
    QMetaObject::invokeMethod(this, &HttpServerConnection::readIncoming, Qt::QueuedConnection);
  }
}

void HttpServerConnection::onBytesWritten(qint64 bytes) {
  if (m_phase == Phase::gone) return;
  m_written += bytes;
#ifdef Q_OS_LINUX
  // Bytes the system took are the client's only once it acknowledges them: one step, counted there.
  noteTaken();
#else
  progressed(bytes);
#endif
  handOver();
}

void HttpServerConnection::linger() {
  m_phase = Phase::lingering;
  m_lingerFrom = now();
#ifdef Q_OS_UNIX
  if (m_socket->socketDescriptor() >= 0) m_shut = ::shutdown(static_cast<int>(m_socket->socketDescriptor()), SHUT_WR) == 0;
#endif
  armTimer();
}

void HttpServerConnection::discardIncoming() {
  if (m_phase != Phase::sending && m_phase != Phase::lingering) return;
  if (m_socket->bytesAvailable() > 0) m_discarded += m_socket->readAll().size();
  if (m_discarded > m_setup->limits.lingerBytes) drop();
}

void HttpServerConnection::refuse(int status) { answerAndClose(HttpServerResponse{.status = status}); }

void HttpServerConnection::commitHeader() {
  if (m_field.isEmpty()) return;
  m_request.headers.add(QString::fromUtf8(m_field), QString::fromUtf8(m_value).trimmed());
  m_field.clear();
  m_value.clear();
}

bool HttpServerConnection::countHeaderBytes(size_t length) {
  m_headerBytes += static_cast<qint64>(length);
  if (m_headerBytes <= m_setup->limits.maxHeaderBytes) return true;
  m_stop = Stop::headerTooLarge;
  return false;
}

int HttpServerConnection::onMessageBegin(http_parser* parser) {
  HttpServerConnection* c = self(parser);
  c->m_request = HttpServerRequest{};
  c->m_inMessage = true;
  c->m_request.peerAddress = c->m_socket->peerAddress();
  c->m_request.peerPort = c->m_socket->peerPort();
  c->m_target.clear();
  c->m_field.clear();
  c->m_value.clear();
  c->m_inValue = false;
  c->m_headerBytes = 0;
  c->m_requestFrom = c->now();
  c->m_headDone = false;
  ++c->m_requestsBegun;
  return 0;
}

int HttpServerConnection::onUrl(http_parser* parser, const char* at, size_t length) {
  HttpServerConnection* c = self(parser);
  if (!c->countHeaderBytes(length)) return -1;
  c->m_target.append(at, static_cast<qsizetype>(length));
  return 0;
}

int HttpServerConnection::onHeaderField(http_parser* parser, const char* at, size_t length) {
  HttpServerConnection* c = self(parser);
  if (!c->countHeaderBytes(length)) return -1;
  if (c->m_inValue) {
    c->commitHeader();
    c->m_inValue = false;
  }
  c->m_field.append(at, static_cast<qsizetype>(length));
  return 0;
}

int HttpServerConnection::onHeaderValue(http_parser* parser, const char* at, size_t length) {
  HttpServerConnection* c = self(parser);
  if (!c->countHeaderBytes(length)) return -1;
  c->m_inValue = true;
  c->m_value.append(at, static_cast<qsizetype>(length));
  return 0;
}

int HttpServerConnection::onHeadersComplete(http_parser* parser) {
  HttpServerConnection* c = self(parser);
  c->commitHeader();
  c->m_headDone = true;
  c->m_bodyFrom = c->now();
  HttpServerRequest& request = c->m_request;
  request.method = QString::fromLatin1(http_method_str(static_cast<http_method>(parser->method)));
  request.target = QString::fromUtf8(c->m_target);
  const qsizetype mark = request.target.indexOf(QLatin1Char('?'));
  request.path = mark < 0 ? request.target : request.target.left(mark);
  request.query = mark < 0 ? QString() : request.target.mid(mark + 1);
  if (parser->content_length != ULLONG_MAX && !(parser->flags & F_CHUNKED)) {
    request.contentLength = static_cast<qint64>(std::min<uint64_t>(parser->content_length, LLONG_MAX));
    // Refused on the declaration alone: not one byte of the body is read.
    if (*request.contentLength > c->m_setup->limits.maxBodyBytes) {
      c->m_stop = Stop::bodyTooLarge;
      return -1;
    }
  }
  c->m_keepAlive = http_should_keep_alive(parser) != 0;
  return 0;
}

int HttpServerConnection::onBody(http_parser* parser, const char* at, size_t length) {
  HttpServerConnection* c = self(parser);
  if (c->m_request.body.size() + static_cast<qint64>(length) > c->m_setup->limits.maxBodyBytes) {
    c->m_stop = Stop::bodyTooLarge;
    return -1;
  }
  c->m_request.body.append(at, static_cast<qsizetype>(length));
  return 0;
}

int HttpServerConnection::onMessageComplete(http_parser* parser) {
  HttpServerConnection* c = self(parser);
  c->m_keepAlive = http_should_keep_alive(parser) != 0;
  c->m_stop = Stop::messageDone;
  c->m_inMessage = false;
  // Stops the parser right after this message; what follows waits for the answer.
  http_parser_pause(parser, 1);
  return 0;
}

const http_parser_settings& HttpServerConnection::parserSettings() {
  static const http_parser_settings settings = [] {
    http_parser_settings s;
    http_parser_settings_init(&s);
    s.on_message_begin = &HttpServerConnection::onMessageBegin;
    s.on_url = &HttpServerConnection::onUrl;
    s.on_header_field = &HttpServerConnection::onHeaderField;
    s.on_header_value = &HttpServerConnection::onHeaderValue;
    s.on_headers_complete = &HttpServerConnection::onHeadersComplete;
    s.on_body = &HttpServerConnection::onBody;
    s.on_message_complete = &HttpServerConnection::onMessageComplete;
    return s;
  }();
  return settings;
}

}  // namespace qv
