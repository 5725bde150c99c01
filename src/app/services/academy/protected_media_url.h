// Checks a media ticket's URL before the client fetches it with the user's token: it must lead,
// after normalisation, to the academy's resources on the backend's own origin.
#pragma once

#include <QString>
#include <QUrl>

namespace qv {

inline const QString kAcademyResourcesPrefix = QStringLiteral("/api/v1/desktop/academy/resources/");

// Resolves `ticketUrl` against `baseUrl` (a path alone lands on the backend), decodes
// percent-encoded dots and removes dot segments, then requires http or https, the base's origin
// (scheme, host, port) and a path under kAcademyResourcesPrefix none of whose segments, once
// percent-decoded, holds a "/" or "\" or is a dot segment. Answers the normalised URL, which
// is the one to request; anything else raises FormatError "Invalid protected media origin".
QUrl protectedMediaUrl(const QString& baseUrl, const QString& ticketUrl);

}  // namespace qv
