// The name offered in a save dialog: no path separators, reserved or control characters, no
// leading or trailing dots, the extension at the end, at most 180 characters.
#pragma once

#include <QString>

namespace qv {

// ("../../etc/passwd", "csv") → "-..-etc-passwd.csv"; a name with nothing left becomes
// "quorvanta-export" plus the extension.
QString safeFileName(const QString& name, const QString& extension);

}  // namespace qv
