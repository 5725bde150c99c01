// Level names as written in log records.
#include "services/observability/app_log_level.h"

namespace qv {

QString valueName(AppLogLevel level) {
  switch (level) {
    case AppLogLevel::debug: return QStringLiteral("debug");
    case AppLogLevel::info: return QStringLiteral("info");
    case AppLogLevel::warning: return QStringLiteral("warning");
    case AppLogLevel::error: return QStringLiteral("error");
  }
  return QStringLiteral("error");
}

}  // namespace qv
