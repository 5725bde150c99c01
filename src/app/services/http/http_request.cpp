/*
 * Turns a request's base, path and query into the URL to call and compares the origins of URLs. An
 * absolute path bypasses the base URL, but the query is appended either way.
 */
#include "services/http/http_request.h"

namespace qv {
namespace {

bool isAbsolute(const QString& path) {
  return path.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
         path.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

// Gives -1 for other schemes, so two such URLs without ports still compare equal on port.
int defaultPort(const QUrl& url) {
  if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0) return 443;
  if (url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0) return 80;
  return -1;
}

}  // namespace

bool sameOrigin(const QUrl& a, const QUrl& b) {
  // An https URL without a port matches one with port 443, as both yield 443.
  return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
         a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(defaultPort(a)) == b.port(defaultPort(b));
}

QUrl HttpRequest::url() const {
  QString address;
  if (isAbsolute(path)) {
    address = path;
  } else if (!baseUrl.isEmpty()) {
    // Exactly one slash joins the two: "b/" with "/v1" and "b" with "v1" both give "b/v1". An
    // empty path leaves the base as it is.
    const bool baseSlash = baseUrl.endsWith(QLatin1Char('/'));
    const bool pathSlash = path.startsWith(QLatin1Char('/'));
    if (baseSlash && pathSlash) {
      address = baseUrl + path.mid(1);
    } else if (!baseSlash && !pathSlash && !path.isEmpty()) {
      address = baseUrl + QLatin1Char('/') + path;
    } else {
      address = baseUrl + path;
    }
  } else {
    return {};
  }
  // Already encoded: strict parsing keeps every escape exactly as the caller made it.
  QUrl url = QUrl::fromEncoded(address.toUtf8(), QUrl::StrictMode);
  if (!query.isEmpty() && url.isValid()) {
    // A query already in the path is kept in front: "x=1" there plus page=2 gives "x=1&page=2".
    const QByteArray existing = url.query(QUrl::FullyEncoded).toUtf8();
    const QByteArray added = query.encoded();
    url.setQuery(QString::fromLatin1(existing.isEmpty() ? added : existing + '&' + added), QUrl::StrictMode);
  }
  return url;
}

HttpRequest getRequest(QString path, HttpQuery query, std::optional<CancelToken> cancelToken) {
  return {.path = std::move(path), .query = std::move(query), .cancelToken = std::move(cancelToken)};
}

}  // namespace qv
