/*
 * Plays a blocking client against a server on the caller's own event loop: the socket is connected
 * here, a second thread sends and receives, and the calling thread pumps events until that one
 * reports done, then joins it before returning the result.
 */
#include "support/blocking_http_client.h"

#include "support/async_wait.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

namespace qv::test {

int connectLoopback(std::uint16_t port, std::chrono::milliseconds limit) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (limit.count() > 0) {
    // 1500 ms becomes 1 s and 500000 µs. On Linux the send timeout also bounds connect.
    const timeval wait{.tv_sec = limit.count() / 1000, .tv_usec = (limit.count() % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd;
  ::close(fd);
  return -1;
}

BlockingExchange sendWholeThenRead(std::uint16_t port, const QByteArray& request) {
  BlockingExchange exchange;
  const int fd = connectLoopback(port);
  exchange.connected = fd >= 0;
  if (!exchange.connected) return exchange;
  std::atomic<bool> done = false;
  std::thread client([&] {
    qsizetype sent = 0;
    while (sent < request.size()) {
      // Without MSG_NOSIGNAL, writing to a connection the server has closed could raise SIGPIPE
      // and end the test process.
      const ssize_t n = ::send(fd, request.constData() + sent, static_cast<size_t>(request.size() - sent), MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        exchange.sendError = errno;
        break;
      }
      sent += n;
    }
    exchange.sentWhole = sent == request.size();
    if (exchange.sentWhole) {
      char buffer[16 * 1024];
      for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) exchange.receiveError = errno;
        if (n <= 0) break;
        exchange.received.append(buffer, n);
      }
    }
    done = true;
  });
  // Shutting down wakes a client stuck in send or recv, so the join can return; the descriptor is
  // closed only after it.
  if (!pumpUntil([&] { return done.load(); })) ::shutdown(fd, SHUT_RDWR);
  client.join();
  ::close(fd);
  return exchange;
}

}  // namespace qv::test
