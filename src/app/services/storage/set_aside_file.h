// Keeping an unusable file out of the way without losing it: it is renamed to
// "<path>.corrupt-<UTC stamp>", never deleted, so a damaged file neither blocks start-up nor is
// overwritten, and it can still be inspected.
#pragma once

#include "core/clock.h"

#include <QString>

namespace qv {

// The first free "<path>.corrupt-<yyyyMMddTHHmmssZ>" name at `now`, "-2", "-3" … appended when
// one of that second exists already.
QString setAsidePath(const QString& path, Instant now);

// Renames the entry itself (a symbolic link, not its target), which QFile::rename cannot do for
// a dangling link. False when the rename failed.
bool renameEntry(const QString& from, const QString& to);

}  // namespace qv
