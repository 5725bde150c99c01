// One client connection of the loopback server: parses requests with http_parser, enforces the
// header and body limits from the parser callbacks, and answers one request at a time (bytes of
// a pipelined next request wait unread until the system has taken all of the answer before).
#pragma once

#include "core/task.h"
#include "services/http/server/http_server_request.h"
#include "services/http/server/http_server_response.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>

#include <http_parser.h>

#include <functional>
#include <memory>

namespace qv {

struct HttpServerSetup {
  std::function<Task<HttpServerResponse>(HttpServerRequest)> handle;
  // Given the request without its body; empty for a plain 413.
  std::function<HttpServerResponse(const HttpServerRequest&)> bodyTooLarge;
  HttpServerLimits limits;
};

class HttpServerConnection : public QObject {
  Q_OBJECT

 public:
  // Takes the socket over; the connection deletes itself once the socket is closed.
  HttpServerConnection(QTcpSocket* socket, std::shared_ptr<const HttpServerSetup> setup, QObject* parent);

  // Closes the socket at once; an answer still being prepared or going out is discarded.
  void drop();
  // Dropped, or closed by the client: going away.
  bool isGone() const { return m_phase == Phase::gone; }

  // What closing it to make room for a new connection would cut, least first.
  enum class Holds { nothing, aTransfer, aHandler };
  struct Standing {
    Holds holds = Holds::nothing;
    // Up to when what the client sent of its request or took of its answer pays for its place at
    // HttpServerLimits::minimumRate, on the clock's monotonic reading (bytes waiting to be read
    // count as read now; one accepted a moment ago that has sent nothing yet: its acceptance): the
    // lowest is furthest behind.
    Duration paidUntil{};
    // What it paid reaches now.
    bool moving = false;
  };
  // Nothing: idle (no byte of a request yet, past its first moment, or between requests, the last
  // answer all taken by the client) or lingering after its last answer. A request arriving or an answer going out is
  // a transfer; a request whose handler is at work, a handler's. Looks at what the client has
  // taken of the answer since it was last asked.
  Standing standing();

 private:
  enum class Stop { none, headerTooLarge, bodyTooLarge, messageDone };
  // serving → (last answer handed over) sending → (all of it with the system) lingering → gone;
  // drop() from any.
  enum class Phase { serving, sending, lingering, gone };

  void readIncoming();
  void parse();
  void dispatch();
  void answerAndClose(const HttpServerResponse& response);
  void refuse(int status);
  void startAnswer(const HttpServerResponse& response, bool headRequest, bool closeAfter);
  void handOver();
  bool answerUnsent() const;
  void onBytesWritten(qint64 bytes);
  void noteTaken();
  void progressed(qint64 bytes);
  Duration paidFor(Duration paid, Duration at, qint64 bytes) const;
  Duration requestDue() const;
  void linger();
  void discardIncoming();
  qint64 unreadBytes() const;
  void commitHeader();
  bool countHeaderBytes(size_t length);
  Duration now() const;
  void armTimer();
  void checkTime();

  static Task<void> respond(QPointer<HttpServerConnection> connection, std::shared_ptr<const HttpServerSetup> setup,
                            HttpServerRequest request, bool headRequest);

  static const http_parser_settings& parserSettings();
  static int onMessageBegin(http_parser* parser);
  static int onUrl(http_parser* parser, const char* at, size_t length);
  static int onHeaderField(http_parser* parser, const char* at, size_t length);
  static int onHeaderValue(http_parser* parser, const char* at, size_t length);
  static int onHeadersComplete(http_parser* parser);
  static int onBody(http_parser* parser, const char* at, size_t length);
  static int onMessageComplete(http_parser* parser);

  QTcpSocket* m_socket;
  std::shared_ptr<const HttpServerSetup> m_setup;
  http_parser m_parser{};
  QByteArray m_pending;

  HttpServerRequest m_request;
  QByteArray m_target;
  QByteArray m_field;
  QByteArray m_value;
  bool m_inValue = false;
  qint64 m_headerBytes = 0;
  bool m_keepAlive = true;
  Stop m_stop = Stop::none;

  bool m_busy = false;       // a handler is answering; parsing waits
  Phase m_phase = Phase::serving;
  bool m_inMessage = false;  // a request has begun and is not fully received
  qint64 m_discarded = 0;    // bytes read and dropped after the last answer

  // The answer going out: its head and the handler's body (shared, not copied), handed to the
  // socket a slice at a time as the system takes them, so that what waits in the socket's buffer
  // stays small however long the answer and however slow its reader.
  QByteArray m_answerHead;
  QByteArray m_answerBody;
  qint64 m_handed = 0;       // bytes of them given to the socket
  qint64 m_written = 0;      // bytes the system has taken from the socket, in all
  qint64 m_taken = 0;        // of those, the ones the client has acknowledged, as last looked at
  qint64 m_unacknowledged = 0;
  bool m_shut = false;       // the sending half, after the last answer

  // Progress: bytes of a request read, or of an answer taken; at first, when it was accepted.
  Duration m_progressAt{};
  Duration m_acceptedAt{};
  Duration m_paidUntil{};        // see Standing::paidUntil
  Duration m_requestFrom{};      // the request's first byte
  Duration m_bodyFrom{};         // the end of its head
  bool m_headDone = false;
  quint64 m_requestsBegun = 0;
  Duration m_lingerFrom{};   // when the last answer was all with the system
  TimerHandle m_timer;
  Duration m_timerDue{};
};

}  // namespace qv
