// Normalising and checking media ticket URLs. The check is made on the path as it will be sent
// and on each of its segments decoded, so "resources/../lessons/x", "resources/%2e%2e/lessons/x"
// or "resources/..%2F..%2Flessons%2F7" cannot pass as a resource while reaching another endpoint.
#include "services/academy/protected_media_url.h"

#include "core/format_error.h"
#include "services/http/http_request.h"

#include <QStringList>

namespace qv {
namespace {

[[noreturn]] void refuse() { throw FormatError(QStringLiteral("Invalid protected media origin")); }

// "." and ".." also when written with percent-encoded dots.
QString decodedDots(const QString& segment) {
  QString lower = segment.toLower();
  lower.replace(QStringLiteral("%2e"), QStringLiteral("."));
  return lower == QLatin1String(".") || lower == QLatin1String("..") ? lower : segment;
}

// Dot-segment removal on an encoded absolute path, segment by segment.
QString withoutDotSegments(const QString& encodedPath) {
  const QStringList segments = encodedPath.split(u'/');
  QStringList kept;
  // The first element is the empty text before the leading slash.
  for (qsizetype i = 1; i < segments.size(); ++i) {
    const QString segment = decodedDots(segments[i]);
    const bool last = i == segments.size() - 1;
    if (segment == QLatin1String(".") || segment == QLatin1String("..")) {
      if (segment == QLatin1String("..") && !kept.isEmpty()) kept.removeLast();
      // "a/b/.." names the folder "a/", so the slash stays.
      if (last) kept.append(QString());
      continue;
    }
    kept.append(segment);
  }
  return u'/' + kept.join(u'/');
}

// Each segment as a server reads it once it has percent-decoded it: an encoded "/" or "\" would
// split it anew and a dot segment would climb, both after the prefix was checked.
bool segmentsStayWhole(const QString& encodedPath) {
  for (const QString& segment : encodedPath.split(u'/')) {
    const QString decoded = QUrl::fromPercentEncoding(segment.toUtf8());
    if (decoded.contains(u'/') || decoded.contains(u'\\') || decoded == QLatin1String(".") ||
        decoded == QLatin1String(".."))
      return false;
  }
  return true;
}

bool isWebScheme(const QUrl& url) {
  return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

}  // namespace

QUrl protectedMediaUrl(const QString& baseUrl, const QString& ticketUrl) {
  const QUrl base(baseUrl, QUrl::StrictMode);
  const QUrl ticket(ticketUrl, QUrl::StrictMode);
  if (!base.isValid() || !ticket.isValid() || !isWebScheme(base)) refuse();

  QUrl resolved = base.resolved(ticket);
  if (!resolved.isValid() || !isWebScheme(resolved) || !sameOrigin(resolved, base)) refuse();

  const QString path = withoutDotSegments(resolved.path(QUrl::FullyEncoded));
  resolved.setPath(path, QUrl::TolerantMode);
  resolved.setFragment(QString());
  // The prefix is checked on the path exactly as it will go out.
  if (!resolved.isValid() || resolved.path(QUrl::FullyEncoded) != path || !path.startsWith(kAcademyResourcesPrefix) ||
      !segmentsStayWhole(path))
    refuse();
  return resolved;
}

}  // namespace qv
