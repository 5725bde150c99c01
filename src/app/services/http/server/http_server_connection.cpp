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

HttpServerConnection* self(http_parser* parser) { return static_cast<HttpServerConnection*>(parser->data); }

}  // namespace

HttpServerConnection::HttpServerConnection(QTcpSocket* socket, std::shared_ptr<const HttpServerSetup> setup,
                                           QObject* parent)
    : QObject(parent), m_socket(socket), m_setup(std::move(setup)) {
  m_socket->setParent(this);
  m_socket->setReadBufferSize(kReadBufferBytes);
  http_parser_init(&m_parser, HTTP_REQUEST);
  m_parser.data = this;
  connect(m_socket, &QTcpSocket::readyRead, this, &HttpServerConnection::readIncoming);
  // A client that leaves while its request is answered is simply forgotten: the answer finds
  // the connection gone.
  connect(m_socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
  QMetaObject::invokeMethod(this, &HttpServerConnection::readIncoming, Qt::QueuedConnection);
}

void HttpServerConnection::drop() {
  m_requestTimer.cancel();
  m_idleTimer.cancel();
  m_lingerTimer.cancel();
  m_phase = Phase::gone;
  m_socket->abort();
  deleteLater();
}

HttpServerConnection::Standing HttpServerConnection::standing() const {
  if (m_phase == Phase::lingering || m_phase == Phase::gone) return {};
  // A keep-alive answer the system has not taken yet is lost with the connection, though its
  // handler is done.
  if (m_phase == Phase::sending || m_busy || m_socket->bytesToWrite() > 0) return {.holds = Holds::anAnswer};
  // Bytes the loop has not read yet (a connection accepted together with others) are a request
  // begun, not an idle connection.
  if (hasUnreadBytes()) return {.holds = Holds::partOfARequest, .lastHeard = Duration::max()};
  if (m_inMessage || !m_pending.isEmpty()) return {.holds = Holds::partOfARequest, .lastHeard = m_heardAt};
  return {};
}

bool HttpServerConnection::hasUnreadBytes() const {
  if (m_socket->bytesAvailable() > 0) return true;
#ifdef Q_OS_UNIX
  int waiting = 0;
  const qintptr descriptor = m_socket->socketDescriptor();
  return descriptor >= 0 && ::ioctl(static_cast<int>(descriptor), FIONREAD, &waiting) == 0 && waiting > 0;
#else
  return false;
#endif
}

void HttpServerConnection::readIncoming() {
  if (m_phase == Phase::sending || m_phase == Phase::lingering) {
    discardIncoming();
    return;
  }
  if (m_busy || m_phase != Phase::serving) return;
  const QByteArray incoming = m_socket->readAll();
  if (!incoming.isEmpty()) {
    m_heardAt = m_setup->limits.clock->elapsed();
    m_pending += incoming;
  }
  parse();
  armTimers();
}

// The request clock runs from a request's first byte until it is fully received; the idle clock
// whenever nothing is received, answered or being answered.
void HttpServerConnection::armTimers() {
  const HttpServerLimits& limits = m_setup->limits;
  if (!limits.scheduler || m_phase != Phase::serving) return;
  if (m_busy) {
    m_requestTimer.cancel();
    m_idleTimer.cancel();
    return;
  }
  if (m_inMessage || !m_pending.isEmpty()) {
    m_idleTimer.cancel();
    if (!m_requestTimer.isActive() && limits.requestTimeout > Duration::zero()) {
      m_requestTimer = dropAfter(limits.requestTimeout);
    }
    return;
  }
  m_requestTimer.cancel();
  if (!m_idleTimer.isActive() && limits.idleTimeout > Duration::zero()) m_idleTimer = dropAfter(limits.idleTimeout);
}

TimerHandle HttpServerConnection::dropAfter(Duration delay) {
  QPointer<HttpServerConnection> guard(this);
  return m_setup->limits.scheduler->singleShot(delay, [guard] {
    if (guard && !guard->isGone()) guard->drop();
  });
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
  armTimers();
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
  const bool close = !connection->m_keepAlive;
  if (close) {
    connection->closeAfterLastAnswer(response.serialized(headRequest, true));
    co_return;
  }
  connection->m_socket->write(response.serialized(headRequest, false));
  connection->m_busy = false;
  // Not from here: the handler may have answered inside dispatch(), within the parse loop.
  QMetaObject::invokeMethod(connection, &HttpServerConnection::readIncoming, Qt::QueuedConnection);
}

void HttpServerConnection::answerAndClose(const HttpServerResponse& response) {
  closeAfterLastAnswer(response.serialized(false, true));
}

// Closing at once with unread bytes from the client makes the system reset the connection, and a
// client still sending its body then sees the reset, not the answer (a refused body is the common
// case). So the answer goes out first, then the sending half is shut so the client reads to its
// end, and the rest of what the client sends is read and dropped, within the linger bounds.
void HttpServerConnection::closeAfterLastAnswer(const QByteArray& answer) {
  m_requestTimer.cancel();
  m_idleTimer.cancel();
  m_phase = Phase::sending;
  m_pending.clear();
  const HttpServerLimits& limits = m_setup->limits;
  if (limits.scheduler && limits.lingerTimeout > Duration::zero()) m_lingerTimer = dropAfter(limits.lingerTimeout);
  connect(m_socket, &QTcpSocket::bytesWritten, this, &HttpServerConnection::lingerOnceSent);
  m_socket->write(answer);
  m_socket->flush();
  lingerOnceSent();
  discardIncoming();
}

void HttpServerConnection::lingerOnceSent() {
  if (m_phase != Phase::sending || m_socket->bytesToWrite() > 0) return;
  m_phase = Phase::lingering;
#ifdef Q_OS_UNIX
  if (m_socket->socketDescriptor() >= 0) ::shutdown(static_cast<int>(m_socket->socketDescriptor()), SHUT_WR);
#endif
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
