// Writing a whole file so that the target holds either its old or its new content, never a part.
#pragma once

#include "core/clock.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace qv {

// Renames the entry itself (a symbolic link, not what it points to). Throws FileSystemError.
void renameFileEntry(const QString& from, const QString& to);
// Creates the folder and its missing ancestors. Throws FileSystemError.
void createFolders(const QString& path);

using FileRename = std::function<void(const QString& from, const QString& to)>;

// Writes `bytes` to target + ".partial-<stamp>" and flushes them to disk, sets an existing target
// aside as target + ".previous-<stamp>", renames the partial file into place and deletes the
// previous one (stamp: microseconds since the epoch). On failure the partial file is removed, the
// previous content is put back when the target is gone, and the FileSystemError is rethrown.
// `rename` is the seam tests use to fail a step.
void atomicWrite(const QString& target, const QByteArray& bytes, Instant stamp,
                 const FileRename& rename = renameFileEntry);

}  // namespace qv
