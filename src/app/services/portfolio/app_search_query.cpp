// Recognising store ids and App Store links in search input.
#include "services/portfolio/app_search_query.h"

#include "config/link_hosts.h"
#include "core/format_error.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include <algorithm>

namespace qv {
namespace {

const QString kWebHost = QString::fromLatin1(kAppStoreWebHost);
const QString kLegacyWebHost = QStringLiteral("itunes.apple.com");

const QRegularExpression& storeIdPattern() {
  // Anchored, so the whole input has to be an id: "ID12345" matches and captures "12345", while
  // "1234" is too short and "id12345 game" stays free text.
  static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("(?:id)?([0-9]{5,18})")),
                                          QRegularExpression::CaseInsensitiveOption);
  return pattern;
}

bool looksLikeLink(const QString& text) {
  // Text with "://" counts whatever its host, so a link to another site is refused by parseLink
  // instead of being searched as words. Without a scheme, the host must be followed by a slash.
  return text.contains(QLatin1String("://")) || text.startsWith(kWebHost + QLatin1Char('/')) ||
         text.startsWith(kLegacyWebHost + QLatin1Char('/'));
}

// Decoded segments of an encoded path; one leading "/" is not a segment, empty ones are kept.
QStringList urlPathSegments(QString path) {
  if (path.startsWith(QLatin1Char('/'))) path.remove(0, 1);
  if (path.isEmpty()) return {};
  // Splitting comes before decoding, so an encoded slash stays inside its segment and the name
  // check can still see it; decoding first would shift the segments after it.
  QStringList segments = path.split(QLatin1Char('/'));
  for (auto& segment : segments) segment = QUrl::fromPercentEncoding(segment.toUtf8());
  return segments;
}

bool isUnsafeNameCharacter(QChar c) {
  const auto code = c.unicode();
  return c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || code < 32 || code == 127;
}

[[noreturn]] void invalidUrl() { throw FormatError(QStringLiteral("invalid_url")); }

AppSearchQuery parseLink(QString text) {
  // Without a scheme QUrl would read the host as part of the path, and the host check below would
  // fail.
  if (!text.contains(QLatin1String("://"))) text.prepend(QStringLiteral("https://"));
  // Tolerant like a browser's address bar: characters a link may not hold are encoded, not refused.
  const QUrl url(text);
  if (!url.isValid()) invalidUrl();
  const QString scheme = url.scheme().toLower();
  if (scheme != QLatin1String("https") && scheme != QLatin1String("http")) invalidUrl();
  const QString host = url.host().toLower();
  // The whole host is compared, so one that merely starts or ends with an accepted name is
  // refused.
  if (host != kWebHost && host != kLegacyWebHost) invalidUrl();
  if (!url.userInfo().isEmpty()) invalidUrl();
  // QUrl gives -1 when the link names no port. Ports 443 and 80 pass with either scheme.
  if (url.port() != -1 && url.port() != 443 && url.port() != 80) invalidUrl();

  const QString path = url.path(QUrl::FullyEncoded);
  // The id must fill a path segment: "/us/app/name/id12345" captures "12345", "/app/xid12345"
  // nothing. Developer links need it too, though their id is not returned.
  static const QRegularExpression appId(QStringLiteral("(?:^|/)id([0-9]{5,18})(?:/|$)"));
  const auto idMatch = appId.match(path);
  if (!idMatch.hasMatch()) invalidUrl();

  QStringList segments = urlPathSegments(path);
  std::optional<QString> storefront;
  static const QRegularExpression country(QRegularExpression::anchoredPattern(QStringLiteral("[a-zA-Z]{2}")));
  // Removing the country here lets the developer check look at the first segment with or without
  // one: "/us/developer/some-name/id12345" and "/developer/some-name/id12345" differ only in the
  // storefront.
  if (segments.size() >= 2 && country.match(segments.first()).hasMatch()) {
    storefront = segments.takeFirst().toLower();
  }

  if (!segments.isEmpty() && segments.first() == QLatin1String("developer")) {
    // Unicode properties: a no-break space in the name is a blank like any other.
    static const QRegularExpression separators(QStringLiteral("[-\\s]+"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    const QString name = segments.size() >= 3 ? QString(segments[1]).replace(separators, QStringLiteral(" ")).trimmed() : QString();
    static const QRegularExpression idSegment(QRegularExpression::anchoredPattern(QStringLiteral("id[0-9]{5,18}")));
    // With fewer than three segments the name is empty, and the short circuit keeps segments[2]
    // from being read out of range.
    if (name.isEmpty() || !idSegment.match(segments[2]).hasMatch()) invalidUrl();
    if (std::any_of(name.begin(), name.end(), isUnsafeNameCharacter)) invalidUrl();
    return {name, AppSearchMode::developer, storefront};
  }
  return {idMatch.captured(1), AppSearchMode::id, storefront};
}

}  // namespace

AppSearchQuery AppSearchQuery::parse(const QString& text, AppSearchMode mode) {
  // Trims and collapses blanks before measuring, so padding does not count towards the limit: "  a
  // b " has length 3.
  const QString normalized = text.simplified();
  if (normalized.size() > kMaxLength) throw FormatError(QStringLiteral("invalid_query"));
  // Empty input returns before the id and link checks, so it throws in no mode.
  if (normalized.isEmpty()) return {QString(), mode, std::nullopt};

  const auto id = storeIdPattern().match(normalized);
  if (mode == AppSearchMode::id) {
    if (!id.hasMatch()) throw FormatError(QStringLiteral("invalid_id"));
    return {id.captured(1), AppSearchMode::id, std::nullopt};
  }
  // Only the automatic mode turns a bare id into an id search; in the remaining modes the digits
  // are left as typed.
  if (mode == AppSearchMode::automatic && id.hasMatch()) return {id.captured(1), AppSearchMode::id, std::nullopt};

  // In url mode everything goes to parseLink, which throws for text that is no store link and
  // otherwise answers with mode id or developer, never url.
  const bool link = mode == AppSearchMode::url || (mode == AppSearchMode::automatic && looksLikeLink(normalized));
  if (!link) return {normalized, mode, std::nullopt};
  return parseLink(normalized);
}

}  // namespace qv
