// Filter, print and write stages of the console log.
#include "services/observability/logger_console_log_service.h"

#include "services/observability/log_redaction.h"

namespace qv {

// Drops entries below the minimum level, formats the others as one redacted line and passes that
// line to the writer. The four level methods all lead to log, which is the one place that filters
// and calls the writer; this constructor supplies a writer that does nothing.
LoggerConsoleLogService::LoggerConsoleLogService() : LoggerConsoleLogService([](const QString&) {}) {}

LoggerConsoleLogService::LoggerConsoleLogService(LineWriter writer, AppLogLevel minimumLevel)
    : m_writer(std::move(writer)), m_minimumLevel(minimumLevel) {}

void LoggerConsoleLogService::debug(const QString& event, const Json& data) { log(AppLogLevel::debug, event, data); }
void LoggerConsoleLogService::info(const QString& event, const Json& data) { log(AppLogLevel::info, event, data); }
void LoggerConsoleLogService::warning(const QString& event, const Json& data) { log(AppLogLevel::warning, event, data); }
void LoggerConsoleLogService::error(const QString& event, const Json& data) { log(AppLogLevel::error, event, data); }

QString LoggerConsoleLogService::printLine(AppLogLevel level, const QString& event, const Json& data) {
  QString line = valueName(level) + QLatin1Char(' ') + event;
  // Null data adds nothing, so the line ends after the event name.
  if (!data.is_null()) line += QLatin1Char(' ') + QString::fromUtf8(jsonText(LogRedaction::sanitizeMap(data)));
  return line;
}

void LoggerConsoleLogService::log(AppLogLevel level, const QString& event, const Json& data) {
  // Relies on AppLogLevel being declared from least to most severe: with a minimum of warning,
  // info is dropped before any formatting is done.
  if (level < m_minimumLevel) return;
  // Logging is never a reason for the caller to fail.
  try {
    m_writer(printLine(level, event, data));
  } catch (...) {
  }
}

}  // namespace qv
