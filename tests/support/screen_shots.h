// Where tests keep the pictures they take for a look: under QV_SCREENSHOT_DIR when it is set,
// else in a temporary folder of this process, gone when the process ends. Never a fixed path in
// the shared temporary folder: two suites running at once would write the same files.
#pragma once

#include <QDir>
#include <QString>
#include <QTemporaryDir>

namespace qv::test {

// The folder `name` (the root itself when empty), created if needed.
inline QString shotFolder(const QString& name = {}) {
  static QTemporaryDir own;
  QString root = qEnvironmentVariable("QV_SCREENSHOT_DIR");
  if (root.isEmpty()) root = own.path();
  const QString folder = name.isEmpty() ? root : QDir(root).filePath(name);
  QDir().mkpath(folder);
  return folder;
}

// The path of the picture `file` (with its extension) in the folder `name`.
inline QString shotPath(const QString& name, const QString& file) { return QDir(shotFolder(name)).filePath(file); }

}  // namespace qv::test
