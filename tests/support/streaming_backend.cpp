/*
 * Serves HTTP over loopback from the Qt event loop: each new connection gets its handlers,
 * arriving bytes collect per socket until a request is whole, and the answer is a fixed one or
 * just the head of the streamed body. From there the test sends the body itself through release(),
 * so routes must be set before the request they answer. The count of bytes written against the
 * total decides both when the connection closes and whether a disconnection means the client left
 * early.
 */
#include "support/streaming_backend.h"

#include <QHostAddress>

#include <algorithm>
#include <stdexcept>

namespace qv::test {

StreamingBackend::StreamingBackend() {
  if (!m_server.listen(QHostAddress::LocalHost)) throw std::runtime_error("StreamingBackend cannot listen");
  QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] { accept(); });
}

StreamingBackend::~StreamingBackend() {
  // The sockets are children of the server; their handlers must not run against a half-gone object.
  for (QTcpSocket* socket : m_server.findChildren<QTcpSocket*>()) socket->disconnect();
}

QString StreamingBackend::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }

void StreamingBackend::on(const QString& method, const QString& path, int status, const QByteArray& body,
                          const QByteArray& contentType) {
  m_answers.insert(method.toUpper() + u' ' + path, Answer{status, contentType, body});
}

void StreamingBackend::stream(const QString& path, qint64 total, const QByteArray& head,
                              std::optional<qint64> declaredLength) {
  m_streamPath = path;
  m_total = total;
  m_head = head;
  m_declaredLength = declaredLength;
}

void StreamingBackend::accept() {
  while (QTcpSocket* socket = m_server.nextPendingConnection()) {
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { readFrom(socket); });
    QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
      // release() raises the count before it closes, so its own close after the last byte is not
      // taken for the client leaving.
      if (socket == m_stream && m_written < m_total) m_clientLeft = true;
      // The key is a bare pointer: an entry left behind could pass its bytes to a later socket at
      // the same address.
      m_pending.remove(socket);
      socket->deleteLater();
    });
  }
}

// Requests may follow each other on one connection; each is answered once its head (and any
// declared body) is in.
void StreamingBackend::readFrom(QTcpSocket* socket) {
  QByteArray& buffer = m_pending[socket];
  buffer += socket->readAll();
  for (;;) {
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0) return;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    qint64 length = 0;
    for (const QByteArray& line : lines.mid(1)) {
      if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
    }
    // With the blank line found at 50 and a declared length of 10, the request is whole at 50 + 4
    // + 10 = 64 bytes; until then all of it stays buffered.
    if (buffer.size() < end + 4 + length) return;
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    buffer.remove(0, end + 4 + length);
    const QString method = QString::fromLatin1(requestLine.value(0));
    const QString target = QString::fromLatin1(requestLine.value(1));
    m_requests << method + u' ' + target;
    const QString path = target.section(u'?', 0, 0);

    if (method == QLatin1String("GET") && path == m_streamPath) {
      QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/pdf\r\nConnection: close\r\n";
      if (m_declaredLength) head += "Content-Length: " + QByteArray::number(*m_declaredLength) + "\r\n";
      socket->write(head + "\r\n");
      m_stream = socket;
      return;
    }
    const Answer answer = m_answers.value(method + u' ' + path, Answer{404, "text/plain", "not found"});
    socket->write("HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\nContent-Type: " + answer.contentType +
                  "\r\nContent-Length: " + QByteArray::number(answer.body.size()) + "\r\n\r\n" + answer.body);
  }
}

bool StreamingBackend::release(qint64 bytes) {
  if (!m_stream || m_clientLeft || m_stream->state() != QAbstractSocket::ConnectedState || m_written >= m_total)
    return false;
  const qint64 count = std::min(bytes, m_total - m_written);
  QByteArray piece(count, 'x');
  // The head may span several pieces: with "%PDF-", two calls of release(3) write "%PD" and then
  // "F-x".
  for (qint64 i = m_written; i < std::min<qint64>(m_head.size(), m_written + count); ++i) piece[i - m_written] = m_head[i];
  m_stream->write(piece);
  m_written += count;
  // Data still buffered goes out before the socket closes; without a Content-Length that close
  // marks the end of the body.
  if (m_written == m_total) m_stream->disconnectFromHost();
  return true;
}

}  // namespace qv::test
