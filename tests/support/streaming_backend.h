// A loopback server for bodies too large to answer at once: one path gets a body the test
// releases piece by piece, other routes a small fixed answer. It records how much of the body went
// out and whether the client hung up before its end.
//
//   test::StreamingBackend backend;
//   backend.stream("/big.pdf", 30 * 1024 * 1024, "%PDF-");   // no Content-Length: ends on close
//   while (backend.release(1024 * 1024)) { …wait for the client… }
//   EXPECT_TRUE(backend.clientLeft());
#pragma once

#include <QByteArray>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

#include <optional>

namespace qv::test {

class StreamingBackend {
 public:
  StreamingBackend();
  ~StreamingBackend();

  QString baseUrl() const;  // "http://127.0.0.1:<port>"

  // A complete answer for `method` and `path` (the encoded path, without the query).
  void on(const QString& method, const QString& path, int status, const QByteArray& body,
          const QByteArray& contentType = "application/json");
  // GET `path` answers 200 with a `total`-byte body beginning with `head`. Without
  // `declaredLength` it has no Content-Length and ends when the server closes the connection.
  void stream(const QString& path, qint64 total, const QByteArray& head, std::optional<qint64> declaredLength = {});

  // Writes up to `bytes` more of the streamed body; false when nothing was written (the request
  // has not come, the client left, or the body is complete).
  bool release(qint64 bytes);
  qint64 written() const { return m_written; }
  bool streaming() const { return m_stream != nullptr; }
  // The client closed the streaming connection before the body was complete.
  bool clientLeft() const { return m_clientLeft; }
  // "METHOD target" of every request, in arrival order.
  const QStringList& requests() const { return m_requests; }

 private:
  struct Answer {
    int status = 200;
    QByteArray contentType;
    QByteArray body;
  };
  void accept();
  void readFrom(QTcpSocket* socket);

  QTcpServer m_server;
  QMap<QString, Answer> m_answers;
  QString m_streamPath;
  qint64 m_total = 0;
  QByteArray m_head;
  std::optional<qint64> m_declaredLength;
  QPointer<QTcpSocket> m_stream;
  qint64 m_written = 0;
  bool m_clientLeft = false;
  QMap<QTcpSocket*, QByteArray> m_pending;
  QStringList m_requests;
};

}  // namespace qv::test
