// Round trips of tools/list to the local MCP server over loopback keep-alive connections, with
// one and with eight clients at once: p50 and p99 latency per request and requests per second.
// Clients and server share one event loop, as an assistant's requests share the window's.
#include "services/mcp/local_mcp_server_service.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using SteadyClock = std::chrono::steady_clock;

// Port 0 lets the system choose. The probe stops listening when it goes out of scope, which leaves
// the number free for the server to bind.
quint16 freePort() {
  QTcpServer probe;
  if (!probe.listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("no free port");
  return probe.serverPort();
}

// One keep-alive connection with at most one request out.
class Client {
 public:
  // The blocking connect works although the server shares this thread: the kernel completes the
  // handshake for a listening socket before the server accepts it. The handler captures this, so a
  // Client must keep its address.
  Client(quint16 port, QByteArray request) : m_request(std::move(request)) {
    m_socket.connectToHost(QHostAddress::LocalHost, port);
    if (!m_socket.waitForConnected(5000)) throw std::runtime_error("cannot connect");
    QObject::connect(&m_socket, &QTcpSocket::readyRead, [this] { receive(); });
  }
  // Call only when the previous answer is complete: there is a single done flag and a single pair
  // of times.
  void send() {
    m_done = false;
    m_sentAt = SteadyClock::now();
    m_socket.write(m_request);
  }
  bool done() const { return m_done; }
  double latencyMicros() const { return std::chrono::duration<double, std::micro>(m_answeredAt - m_sentAt).count(); }

 private:
  // An answer may arrive in pieces, so bytes collect in m_received and each early return waits for
  // the next readyRead.
  void receive() {
    m_received += m_socket.readAll();
    const qsizetype end = m_received.indexOf("\r\n\r\n");
    if (end < 0) return;
    const qsizetype mark = m_received.indexOf("Content-Length: ");
    const qsizetype lineEnd = m_received.indexOf("\r\n", mark);
    // 16 is the length of "Content-Length: ". With mark = 30 and the value 42, lineEnd is 48 and
    // mid(46, 2) yields "42".
    const qsizetype length = m_received.mid(mark + 16, lineEnd - mark - 16).toLongLong();
    if (m_received.size() < end + 4 + length) return;
    if (!m_received.startsWith("HTTP/1.1 200 ")) throw std::runtime_error("refused");
    // Removes just this answer, header, blank line and body, so the next one on the connection is
    // parsed from its own first byte.
    m_received.remove(0, end + 4 + length);
    m_answeredAt = SteadyClock::now();
    m_done = true;
  }

  QTcpSocket m_socket;
  QByteArray m_request;
  QByteArray m_received;
  SteadyClock::time_point m_sentAt;
  SteadyClock::time_point m_answeredAt;
  bool m_done = false;
};

// QCoro::waitFor wants a default-constructible value; a Result is not one.
qv::Task<bool> succeeded(qv::Task<qv::Result<QString>> started) { co_return (co_await std::move(started)).isSuccess(); }
// The task is taken by value, so it lives in the coroutine frame until the await has ended.
qv::Task<bool> succeeded(qv::Task<qv::Result<void>> stopped) { co_return (co_await std::move(stopped)).isSuccess(); }

void BM_McpToolsListRoundTrip(benchmark::State& state) {
  const int connections = static_cast<int>(state.range(0));
  // A limit that never refuses.
  qv::LocalMcpServerService server(nullptr, [] { return true; }, nullptr, QStringLiteral("bench@example.com"), nullptr,
                                   INT_MAX, nullptr);
  const quint16 port = freePort();
  if (!QCoro::waitFor(succeeded(server.start(port)))) throw std::runtime_error("cannot start");
  const QByteArray body = R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})";
  const QByteArray request = "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
                             "\r\nContent-Type: application/json\r\nContent-Length: " +
                             QByteArray::number(body.size()) + "\r\n\r\n" + body;
  std::vector<std::unique_ptr<Client>> clients;
  for (int i = 0; i < connections; ++i) clients.push_back(std::make_unique<Client>(port, request));

  std::vector<double> latencies;
  for (auto _ : state) {
    for (auto& client : clients) client->send();
    // A round lasts until the slowest client has its answer. Waiting for events blocks instead of
    // spinning, and the same call runs the server's work and the clients' receive().
    while (!std::all_of(clients.begin(), clients.end(), [](const auto& c) { return c->done(); })) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    for (const auto& client : clients) latencies.push_back(client->latencyMicros());
  }
  std::sort(latencies.begin(), latencies.end());
  // Needs the sorted list. The index is rounded down: with 1,000 samples, 0.99 × 999 = 989.01
  // picks element 989.
  const auto at = [&](double q) { return latencies[static_cast<std::size_t>(q * static_cast<double>(latencies.size() - 1))]; };
  state.counters["p50_us"] = at(0.50);
  state.counters["p99_us"] = at(0.99);
  // kIsRate divides the count by the elapsed time, which UseRealTime below makes wall-clock time.
  state.counters["requests_per_s"] =
      benchmark::Counter(static_cast<double>(latencies.size()), benchmark::Counter::kIsRate);
  // The client sockets go first, while the server is still running; only then is it stopped.
  clients.clear();
  QCoro::waitFor(succeeded(server.stop()));
}
BENCHMARK(BM_McpToolsListRoundTrip)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  // Must exist before the benchmarks run, since their sockets and waits depend on Qt's event loop.
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
