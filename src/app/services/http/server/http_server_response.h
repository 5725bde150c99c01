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
  // With a scheduler, a request must arrive in time, counted from its first byte: its head within
  // `requestTimeout` and one second more for every `minimumRate` bytes of it, never past
  // `longestHead` (zero: no such bound); its body within `requestTimeout` of the head's end and one
  // second more for every `minimumRate` bytes of it. A request of which nothing arrives for
  // `requestTimeout` ends sooner. A connection with nothing to do, or whose client takes nothing of
  // the answer going out, ends after `idleTimeout` (a handler at work stops both clocks). So a
  // client sending a byte now and then keeps no place for long, and a slow but steady one is never
  // cut. Zero or no scheduler: no limit.
  Scheduler* scheduler = nullptr;
  Duration requestTimeout{};
  Duration longestHead{};
  Duration idleTimeout{};
  // Connections open at once. A new one past it takes the place of one that holds nothing: idle
  // (no byte of a request yet `movingWithin` after it was accepted, or between requests, its last
  // answer all taken) or lingering after its last answer, the oldest first. When there is none, it takes the place of the request still
  // arriving or the answer going out whose client is furthest behind `minimumRate` (see
  // `movingWithin`); one not read yet counts what waits to be read. A request being answered, and
  // a connection that is moving, never give way: when those take every place, the new one is
  // refused.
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
  // Bytes a second below which a client's progress does not hold its place. Each byte it sends of
  // its request, or takes of its answer, pays for 1/`minimumRate` of a second; a connection is
  // moving while what it paid reaches now. A new connection begins `movingWithin` in debt; the
  // account never runs more than twice that behind now, so a long pause is not held against a
  // client for ever while a trickler soon ranks below a newcomer, and never more than
  // `movingWithin` ahead, so a burst buys no lasting place. So a client must keep the rate for
  // about `movingWithin` to be moving; one that trickles never is, however recently it sent a
  // byte, and one whose progress the system reports late, in large steps, still is. Zero or less:
  // any progress counts, and a request is timed by its silence alone.
  qint64 minimumRate = 500;
  Duration movingWithin = std::chrono::seconds(1);
};

}  // namespace qv
