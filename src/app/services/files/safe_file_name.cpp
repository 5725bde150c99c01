// Sanitising suggested file names.
#include "services/files/safe_file_name.h"

namespace qv {
namespace {

constexpr qsizetype kMaxLength = 180;

bool isReserved(QChar c) {
  return c.unicode() < 0x20 || QStringView(u"\\/:*?\"<>|").contains(c);
}

}  // namespace

QString safeFileName(const QString& name, const QString& extension) {
  QString safe = name;
  for (QChar& c : safe)
    if (isReserved(c)) c = QLatin1Char('-');
  safe = safe.trimmed();

  qsizetype begin = 0;
  qsizetype end = safe.size();
  while (begin < end && safe.at(begin) == QLatin1Char('.')) ++begin;
  while (end > begin && safe.at(end - 1) == QLatin1Char('.')) --end;
  safe = safe.mid(begin, end - begin);

  if (safe.isEmpty()) safe = QStringLiteral("quorvanta-export");
  const QString suffix = QLatin1Char('.') + extension;
  if (!safe.toLower().endsWith(suffix.toLower())) safe += suffix;

  if (safe.size() > kMaxLength) {
    safe = safe.right(kMaxLength);
    // Cutting between the halves of a surrogate pair would leave a name that cannot be encoded.
    if (safe.front().isLowSurrogate()) safe.remove(0, 1);
  }
  return safe;
}

}  // namespace qv
