#include "services/http/server/loopback_http_server.h"

#include "services/http/server/http_server_connection.h"

#include <QTcpSocket>

#include <algorithm>

namespace qv {
namespace {

constexpr int kListenBacklog = 1024;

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
  // A crowd connecting at once is accepted and sorted by makeRoom() in one turn, rather than left
  // retrying its handshakes past a short queue.
  m_listener->setListenBacklogSize(kListenBacklog);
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

// A client that opens connections and sends their requests slowly, never finishes them, or never
// reads its answers must not lock out the others until the time limits end them; nor may a crowd
// of new connections cut a request still arriving or an answer still being taken. Progress counts
// only at the minimum rate: a client sending a byte now and then is no more entitled to its place
// than one that stopped, and one keeping the rate is moving and keeps its place, though a crowd
// read after its last byte has been heard more recently. One pass, oldest first: the first place
// holding nothing goes; else that of the transfer furthest behind the rate (the oldest of equal
// ones).
bool LoopbackHttpServer::makeRoom() {
  std::erase_if(m_open, [](const QPointer<HttpServerConnection>& open) { return !open || open->isGone(); });
  const HttpServerLimits& limits = m_setup->limits;
  const auto limit = static_cast<std::size_t>(std::max(1, limits.maxConnections));
  if (m_open.size() < limit) return true;
  using Holds = HttpServerConnection::Holds;
  auto givesWay = m_open.end();
  Duration furthestBehind{};
  for (auto open = m_open.begin(); open != m_open.end(); ++open) {
    const HttpServerConnection::Standing standing = (*open)->standing();
    if (standing.holds == Holds::nothing) {
      givesWay = open;
      break;
    }
    if (standing.holds == Holds::aTransfer && !standing.moving &&
        (givesWay == m_open.end() || standing.paidUntil < furthestBehind)) {
      givesWay = open;
      furthestBehind = standing.paidUntil;
    }
  }
  if (givesWay == m_open.end()) return false;
  (*givesWay)->drop();
  m_open.erase(givesWay);
  return true;
}

}  // namespace qv
