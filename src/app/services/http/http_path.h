// Request paths with values from outside (ids from a server answer, the cache, the MCP server)
// put in as single encoded segments, so such a value can never change which endpoint a call
// reaches.
//
//   client.get(encodedPath("/api/v1/desktop/portfolio/apps/{}/keywords/", {appId}))
#pragma once

#include <QString>
#include <QStringList>

namespace qv {

// One path segment, percent-encoded ("/", "?", "#", "%" and every other reserved byte). The
// values "", "." and ".." cannot be made harmless by encoding (servers treat "%2E%2E" as "..",
// and an empty segment changes the path) and raise FormatError.
QString pathSegment(const QString& value);

// `pattern` with each "{}" replaced, in order, by the encoded segment of the matching value.
// A count that does not match the placeholders is a programming error (std::logic_error).
QString encodedPath(const QString& pattern, const QStringList& segments);

}  // namespace qv
