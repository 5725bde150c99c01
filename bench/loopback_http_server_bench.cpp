// Memory held by the loopback server for clients that ask for long answers and never read them:
// forty clients, 16 MiB answers, each client asking again three times. Reported as ratios to the
// bytes of the answers asked for once (40 × 16 MiB): what waits in the sockets' own buffers, and
// how much the process grew. The handler either answers with one body it keeps (shared by every
// answer) or makes a new body for each request, as handlers that build their answer do.
#include "services/http/server/loopback_http_server.h"

#include <QCoreApplication>
#include <QFile>
#include <QTcpSocket>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

namespace {

constexpr int kClients = 40;
constexpr qsizetype kAnswerBytes = 16 * 1024 * 1024;

qint64 residentBytes() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').front().toLongLong() * 1024;
  }
  return 0;
}

int connectTo(quint16 port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    throw std::runtime_error("cannot connect");
  }
  return fd;
}

// Turns of the loop until what the server's sockets hold stops changing.
qint64 settle(const qv::LoopbackHttpServer& server) {
  qint64 last = -1;
  for (int unchanged = 0; unchanged < 200;) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    qint64 queued = 0;
    for (const QTcpSocket* socket : server.findChildren<QTcpSocket*>()) queued += socket->bytesToWrite();
    unchanged = queued == last ? unchanged + 1 : 0;
    last = queued;
  }
  return last;
}

void BM_NeverReadLongAnswers(benchmark::State& state) {
  const bool shared = state.range(0) != 0;
  const QByteArray kept(kAnswerBytes, 'x');
  for (auto _ : state) {
    const qint64 before = residentBytes();
    qv::LoopbackHttpServer server(
        [shared, kept](qv::HttpServerRequest) -> qv::Task<qv::HttpServerResponse> {
          co_return qv::HttpServerResponse{.status = 200, .body = shared ? kept : QByteArray(kAnswerBytes, 'y')};
        },
        qv::HttpServerLimits{.maxConnections = 64});
    if (!server.listen()) throw std::runtime_error("cannot listen");
    std::vector<int> clients;
    const QByteArray ask = "GET /long HTTP/1.1\r\nHost: x\r\n\r\n";
    for (int i = 0; i < kClients; ++i) clients.push_back(connectTo(server.port()));
    qint64 queued = 0;
    for (int round = 0; round < 4; ++round) {
      for (const int fd : clients) ::send(fd, ask.constData(), static_cast<size_t>(ask.size()), MSG_NOSIGNAL);
      queued = settle(server);
    }
    const double asked = static_cast<double>(kClients) * static_cast<double>(kAnswerBytes);
    state.counters["queued_to_asked"] = static_cast<double>(queued) / asked;
    state.counters["growth_to_asked"] = static_cast<double>(residentBytes() - before) / asked;
    for (const int fd : clients) ::close(fd);
    server.close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}
BENCHMARK(BM_NeverReadLongAnswers)->ArgName("shared_body")->Arg(1)->Arg(0)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
