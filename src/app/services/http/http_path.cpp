/*
 * Builds a path by copying the pattern's literal text and encoding each value through
 * pathSegment(), whose FormatError passes through to the caller.
 */
#include "services/http/http_path.h"

#include "core/format_error.h"

#include <QUrl>

#include <stdexcept>

namespace qv {

QString pathSegment(const QString& value) {
  if (value.isEmpty() || value == QLatin1String(".") || value == QLatin1String("..")) {
    throw FormatError(QStringLiteral("Invalid path segment."), value);
  }
  return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QString encodedPath(const QString& pattern, const QStringList& segments) {
  static const QString placeholder = QStringLiteral("{}");
  QString path;
  qsizetype from = 0;
  qsizetype used = 0;
  // For "/apps/{}/keywords/" and "a/b", the match at 6 appends "/apps/" and "a%2Fb", and the
  // search resumes at 8. Only the pattern is searched, never inserted values.
  for (qsizetype at = pattern.indexOf(placeholder); at >= 0; at = pattern.indexOf(placeholder, from)) {
    if (used >= segments.size()) throw std::logic_error("encodedPath: more placeholders than segments");
    path += pattern.mid(from, at - from) + pathSegment(segments[used++]);
    from = at + placeholder.size();
  }
  if (used != segments.size()) throw std::logic_error("encodedPath: more segments than placeholders");
  return path + pattern.mid(from);
}

}  // namespace qv
