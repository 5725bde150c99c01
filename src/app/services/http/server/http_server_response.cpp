/*
 * Builds the bytes that go out ahead of an answer's body and decides whether a body may follow;
 * the head takes its length field from that same decision.
 */
#include "services/http/server/http_server_response.h"

#include <http_parser.h>

namespace qv {

bool HttpServerResponse::sendsBody(bool headRequest) const {
  const bool bodiless = (status >= 100 && status < 200) || status == 204 || status == 304;
  return !bodiless && !headRequest;
}

QByteArray HttpServerResponse::head(bool closeAfter) const {
  QByteArray reason = http_status_str(static_cast<http_status>(status));
  if (reason.startsWith('<')) reason = "Status";  // a code the parser has no phrase for
  QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
  for (const auto& [name, value] : headers.fields()) {
    // Compared without regard to case, so a handler's "content-length" is skipped too and cannot
    // contradict the length added below.
    if (name.compare(QLatin1String("Content-Length"), Qt::CaseInsensitive) == 0 ||
        name.compare(QLatin1String("Connection"), Qt::CaseInsensitive) == 0 ||
        name.compare(QLatin1String("Transfer-Encoding"), Qt::CaseInsensitive) == 0) {
      continue;
    }
    out += name.toUtf8() + ": " + value.toUtf8() + "\r\n";
  }
  // A HEAD answer declares the length its body would have had.
  if (sendsBody(false)) out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
  // Without this field an HTTP/1.1 client assumes the connection stays open for its next request.
  if (closeAfter) out += "Connection: close\r\n";
  out += "\r\n";
  return out;
}

}  // namespace qv
