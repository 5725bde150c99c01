// One client connection of the loopback server: parses requests with http_parser, enforces the
// header and body limits from the parser callbacks, and answers one request at a time (bytes of
// a pipelined next request wait unparsed until the answer is written).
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

  // Closes the socket at once; an answer still being prepared is discarded.
  void drop();
  // Dropped, or closed by the client: going away.
  bool isGone() const { return m_phase == Phase::gone; }

  // What closing it to make room for a new connection would cut, least first.
  enum class Holds { nothing, partOfARequest, anAnswer };
  struct Standing {
    Holds holds = Holds::nothing;
    // For a request still arriving: when its client was last heard, on the clock's monotonic
    // reading; Duration::max() while its bytes wait to be read (it is being heard now).
    Duration lastHeard{};
  };
  // Nothing: idle (no byte of a request yet, or between requests) or lingering after its last
  // answer. A request being answered, or an answer with bytes still unwritten, is an answer.
  Standing standing() const;

 private:
  enum class Stop { none, headerTooLarge, bodyTooLarge, messageDone };
  // serving → (last answer written) sending → (on the wire) lingering → gone; drop() from any.
  enum class Phase { serving, sending, lingering, gone };

  void readIncoming();
  void parse();
  void dispatch();
  void answerAndClose(const HttpServerResponse& response);
  void refuse(int status);
  // The last answer is written: what the client still sends is read and dropped until it closes.
  void closeAfterLastAnswer(const QByteArray& answer);
  void lingerOnceSent();
  void discardIncoming();
  bool hasUnreadBytes() const;
  void commitHeader();
  bool countHeaderBytes(size_t length);
  void armTimers();
  TimerHandle dropAfter(Duration delay);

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
  Duration m_heardAt{};      // when bytes of a request were last taken, on the clock's monotonic reading
  TimerHandle m_requestTimer;
  TimerHandle m_idleTimer;
  TimerHandle m_lingerTimer;
};

}  // namespace qv
