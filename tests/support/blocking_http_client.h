// A client as simple HTTP clients are: on its own thread, with blocking calls, it sends the whole
// request and only then reads the answer, to the server's close. A server that closes while such a
// client is still sending makes it fail on a reset before it reads anything, even an answer that
// was already on its way. The test's thread keeps running the event loop meanwhile.
#pragma once

#include <QByteArray>

#include <chrono>
#include <cstdint>

namespace qv::test {

struct BlockingExchange {
  bool connected = false;
  bool sentWhole = false;  // every byte of the request went out
  int sendError = 0;       // errno of the send that failed
  int receiveError = 0;    // errno of the read that failed; 0 when the server closed cleanly
  QByteArray received;     // every byte read until the close or the failure
};

// A blocking TCP socket connected to 127.0.0.1:`port`, or -1. Loopback connects complete in the
// kernel's queue, before the server's loop accepts; with a `limit`, a connect the full queue holds
// back fails after it instead of waiting for the server.
int connectLoopback(std::uint16_t port, std::chrono::milliseconds limit = {});

// Sends `request` to 127.0.0.1:`port` and reads until the server closes. Runs the event loop until
// the client is done; a client still blocked after the pump's limit is cut off (the exchange then
// shows the failure).
BlockingExchange sendWholeThenRead(std::uint16_t port, const QByteArray& request);

}  // namespace qv::test
