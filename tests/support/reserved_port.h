// A loopback port held for one test, so that no other socket takes it meanwhile, in this process
// or in another suite running at once: sockets bound to it on 127.0.0.1 (and ::1 where there is
// one) that never listen. Until a server of the test listens there, a connection to it is refused.
// The kernel gives a held port to no socket that asks for any free one, and binds it again only
// for a socket that reuses addresses and names this port, as the test's own server does
// (QTcpServer reuses addresses on Unix).
#pragma once

#include <QHostAddress>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>

namespace qv::test {

class ReservedPort {
 public:
  ReservedPort() {
    // A port whose ::1 twin is taken is let go for another; without IPv6 the IPv4 one serves.
    for (int attempt = 0; attempt < 20; ++attempt) {
      m_ipv4 = bound(QHostAddress::LocalHost, 0);
      if (!m_ipv4) break;
      m_ipv6 = bound(QHostAddress::LocalHostIPv6, m_ipv4->localPort());
      if (m_ipv6 || m_lastError != QAbstractSocket::AddressInUseError) break;
    }
    EXPECT_TRUE(m_ipv4) << "no loopback port to hold";
  }
  ReservedPort(const ReservedPort&) = delete;
  ReservedPort& operator=(const ReservedPort&) = delete;

  quint16 port() const { return m_ipv4 ? m_ipv4->localPort() : 0; }

 private:
  std::unique_ptr<QTcpSocket> bound(const QHostAddress& address, quint16 port) {
    auto socket = std::make_unique<QTcpSocket>();
    if (socket->bind(address, port, QAbstractSocket::ReuseAddressHint)) return socket;
    m_lastError = socket->error();
    return nullptr;
  }

  std::unique_ptr<QTcpSocket> m_ipv4;
  std::unique_ptr<QTcpSocket> m_ipv6;
  QAbstractSocket::SocketError m_lastError = QAbstractSocket::UnknownSocketError;
};

}  // namespace qv::test
