// What a handler of the loopback server answers: a status, header fields and a body, or the
// instruction to drop the connection without any answer.
#pragma once

#include "core/clock.h"
#include "services/http/http_headers.h"

#include <QByteArray>

namespace qv {

struct HttpServerResponse {
  int status = 200;
  HttpHeaders headers{};
  QByteArray body{};
  // Close the connection at once and answer nothing (a server that went away).
  bool dropConnection = false;

  // The status line and header fields on the wire. Content-Length, Connection and
  // Transfer-Encoding are the server's: the handler's fields of those names are replaced.
  QByteArray head(bool closeAfter) const;
  // No body for HEAD, 1xx, 204 and 304.
  bool sendsBody(bool headRequest) const;
};

// The limits a server enforces while it reads a request, before its handler sees it.
struct HttpServerLimits {
  // Request line and header fields together; more is answered 431.
  qint64 maxHeaderBytes = 64 * 1024;
  // A declared length above this is answered 413 before any body byte is read; a chunked body is
  // cut off as soon as it passes it.
  qint64 maxBodyBytes = 1024 * 1024;
  // With a scheduler, a connection is closed when nothing more of a request it began arrives for
  // `requestTimeout`, or when for `idleTimeout` it has nothing to do or its client takes nothing
  // of the answer going out (a handler at work does not count). A client that keeps sending its
  // request or taking its answer is never cut for time. Zero or no scheduler: no limit.
  Scheduler* scheduler = nullptr;
  Duration requestTimeout{};
  Duration idleTimeout{};
  // Connections open at once. A new one past it takes the place of one that holds nothing: idle
  // (no byte of a request yet, or between requests, its last answer all taken) or lingering after
  // its last answer, the oldest first. When there is none, it takes the place of the request still
  // arriving or the answer going out whose client made progress (sent or took a byte) longest ago;
  // one that has not been read yet counts from when it was accepted. A request being answered, and
  // a connection that is moving (two steps of progress within `movingWithin`), never give way:
  // when those take every place, the new one is refused.
  int maxConnections = 64;
  // Whose monotonic reading measures progress and silence; null: the system clock.
  Clock* clock = nullptr;
  // After its last answer (a refusal sent before the request was read to its end, or a close the
  // client asked for), a connection goes on reading and discarding what the client still sends,
  // so that a client busy sending its body gets to read the answer instead of a reset. It closes
  // when the client does, after `lingerBytes` more bytes, or `lingerTimeout` after the client has
  // taken the last byte of the answer, on the scheduler (zero or no scheduler: no time bound).
  qint64 lingerBytes = 4 * 1024 * 1024;
  Duration lingerTimeout = std::chrono::seconds(2);
  // A connection whose last two steps of progress both fall within this span is moving: a steady
  // client is not taken for the most silent one between two of its bytes, when a crowd arrives and
  // is read after it.
  Duration movingWithin = std::chrono::seconds(1);
};

}  // namespace qv
