#include "services/http/server/loopback_http_server.h"

#include "services/http/server/http_server_connection.h"

#include <QTcpSocket>

#include <algorithm>

namespace qv {

LoopbackHttpServer::LoopbackHttpServer(Handler handler, HttpServerLimits limits, QObject* parent)
    : QObject(parent),
      m_setup(std::make_shared<HttpServerSetup>(HttpServerSetup{std::move(handler), {}, limits})),
      m_listener(new QTcpServer(this)),
      m_connections(new QObject(this)) {
  connect(m_listener, &QTcpServer::newConnection, this, &LoopbackHttpServer::acceptPending);
}

LoopbackHttpServer::~LoopbackHttpServer() = default;

void LoopbackHttpServer::setBodyTooLargeAnswer(BodyTooLargeAnswer answer) {
  m_setup->bodyTooLarge = std::move(answer);
}

bool LoopbackHttpServer::listen(const QHostAddress& address, quint16 port) {
  if (!address.isLoopback()) {
    m_error = QAbstractSocket::UnsupportedSocketOperationError;
    m_errorString = QStringLiteral("Only loopback addresses are served.");
    return false;
  }
  if (m_listener->listen(address, port)) return true;
  m_error = m_listener->serverError();
  m_errorString = m_listener->errorString();
  return false;
}

bool LoopbackHttpServer::isListening() const { return m_listener->isListening(); }

QHostAddress LoopbackHttpServer::address() const { return m_listener->serverAddress(); }

quint16 LoopbackHttpServer::port() const { return m_listener->serverPort(); }

QAbstractSocket::SocketError LoopbackHttpServer::serverError() const { return m_error; }

QString LoopbackHttpServer::errorString() const { return m_errorString; }

void LoopbackHttpServer::close() {
  m_listener->close();
  const auto open = m_connections->findChildren<HttpServerConnection*>(Qt::FindDirectChildrenOnly);
  for (HttpServerConnection* connection : open) connection->drop();
  m_open.clear();
}

void LoopbackHttpServer::acceptPending() {
  while (QTcpSocket* socket = m_listener->nextPendingConnection()) {
    if (!makeRoom()) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    m_open.emplace_back(new HttpServerConnection(socket, m_setup, m_connections));
  }
}

// A client that opens connections and sends their requests slowly, or never finishes them, must not
// lock out the others until the arrival limit drops them: a place held by no whole request is
// taken back, oldest first.
bool LoopbackHttpServer::makeRoom() {
  std::erase_if(m_open, [](const QPointer<HttpServerConnection>& open) { return !open || open->isGone(); });
  const auto limit = static_cast<std::size_t>(std::max(1, m_setup->limits.maxConnections));
  if (m_open.size() < limit) return true;
  const auto oldest = std::find_if(m_open.begin(), m_open.end(),
                                   [](const QPointer<HttpServerConnection>& open) { return open->mayGiveWay(); });
  if (oldest == m_open.end()) return false;
  (*oldest)->drop();
  m_open.erase(oldest);
  return true;
}

}  // namespace qv
