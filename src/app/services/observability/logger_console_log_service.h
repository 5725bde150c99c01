// The console log service: a pipeline of a level filter, a printer that turns an entry into one
// redacted line, and a write stage. In the shipped build the write stage drops every line.
#pragma once

#include "services/observability/app_log_level.h"
#include "services/observability/console_log_service.h"

#include <functional>

namespace qv {

class LoggerConsoleLogService final : public ConsoleLogService {
 public:
  using LineWriter = std::function<void(const QString& line)>;

  // The shipped configuration: every level passes the filter and nothing is written.
  LoggerConsoleLogService();
  // Writes each line through `writer` (a development build's console); entries below
  // `minimumLevel` are filtered out.
  explicit LoggerConsoleLogService(LineWriter writer, AppLogLevel minimumLevel = AppLogLevel::debug);

  void debug(const QString& event, const Json& data = nullptr) override;
  void info(const QString& event, const Json& data = nullptr) override;
  void warning(const QString& event, const Json& data = nullptr) override;
  void error(const QString& event, const Json& data = nullptr) override;

  // "warning application_error {…}": the level, the event and the redacted data as compact JSON.
  static QString printLine(AppLogLevel level, const QString& event, const Json& data);

 private:
  void log(AppLogLevel level, const QString& event, const Json& data);

  LineWriter m_writer;
  AppLogLevel m_minimumLevel;
};

}  // namespace qv
