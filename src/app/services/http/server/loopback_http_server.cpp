#include "services/http/server/loopback_http_server.h"

#include "services/http/server/http_server_connection.h"

#include <QTcpSocket>

#include <algorithm>

namespace qv {
namespace {

HttpServerLimits withClock(HttpServerLimits limits) {
  if (!limits.clock) limits.clock = &systemClock();
  return limits;
}

}  // namespace

LoopbackHttpServer::LoopbackHttpServer(Handler handler, HttpServerLimits limits, QObject* parent)
    : QObject(parent),
      m_setup(std::make_shared<HttpServerSetup>(HttpServerSetup{std::move(handler), {}, withClock(limits)})),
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
// lock out the others until the arrival limit drops them; nor may a crowd of new connections cut an
// answer, or a request that is still arriving while others have gone silent. One pass, oldest
// first: the first place holding nothing is taken; else that of the request whose client has been
// silent longest (the oldest of equally silent ones).
bool LoopbackHttpServer::makeRoom() {
  std::erase_if(m_open, [](const QPointer<HttpServerConnection>& open) { return !open || open->isGone(); });
  const auto limit = static_cast<std::size_t>(std::max(1, m_setup->limits.maxConnections));
  if (m_open.size() < limit) return true;
  auto givesWay = m_open.end();
  Duration quietest{};
  for (auto open = m_open.begin(); open != m_open.end(); ++open) {
    const HttpServerConnection::Standing standing = (*open)->standing();
    if (standing.holds == HttpServerConnection::Holds::nothing) {
      givesWay = open;
      break;
    }
    if (standing.holds == HttpServerConnection::Holds::partOfARequest &&
        (givesWay == m_open.end() || standing.lastHeard < quietest)) {
      givesWay = open;
      quietest = standing.lastHeard;
    }
  }
  if (givesWay == m_open.end()) return false;
  (*givesWay)->drop();
  m_open.erase(givesWay);
  return true;
}

}  // namespace qv
