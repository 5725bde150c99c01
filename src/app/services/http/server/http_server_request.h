// One request as the loopback server hands it to its handler: the target exactly as sent (still
// percent-encoded), the header fields, the whole body and who sent it.
#pragma once

#include "services/http/http_headers.h"

#include <QByteArray>
#include <QHostAddress>
#include <QString>

#include <optional>

namespace qv {

struct HttpServerRequest {
  QString method{};  // "POST"
  QString target{};  // "/api/items/..%2Fx?tag=a"
  QString path{};    // the target before "?", still encoded
  QString query{};   // the target after "?", still encoded; empty without one
  HttpHeaders headers{};
  // The declared Content-Length; none for chunked bodies and requests without one.
  std::optional<qint64> contentLength{};
  QByteArray body{};
  QHostAddress peerAddress{};
  quint16 peerPort = 0;
};

}  // namespace qv
