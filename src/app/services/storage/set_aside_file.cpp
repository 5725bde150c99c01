// The set-aside name and the rename behind it.
#include "services/storage/set_aside_file.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <filesystem>

namespace qv {

QString setAsidePath(const QString& path, Instant now) {
  // The stamp shows whole seconds only, so two files set aside within one second share the same
  // base name.
  const auto millis = std::chrono::floor<std::chrono::milliseconds>(now).time_since_epoch().count();
  const QString stamp = QDateTime::fromMSecsSinceEpoch(millis, Qt::UTC).toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
  const QString base = path + QStringLiteral(".corrupt-") + stamp;
  QString candidate = base;
  // exists() follows links and is false for a dangling one, hence the isSymLink() test. The name
  // must be free because a rename on Linux replaces an existing file.
  for (int n = 2; QFileInfo(candidate).exists() || QFileInfo(candidate).isSymLink(); ++n)
    candidate = base + QLatin1Char('-') + QString::number(n);
  return candidate;
}

bool renameEntry(const QString& from, const QString& to) {
  std::error_code error;
  // The error_code overload reports failure without throwing.
  std::filesystem::rename(QFile::encodeName(from).toStdString(), QFile::encodeName(to).toStdString(), error);
  return !error;
}

}  // namespace qv
