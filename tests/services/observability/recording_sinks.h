// Test doubles that keep what the logging services write: developer-log lines and console
// entries.
#pragma once

#include "services/observability/app_log_level.h"
#include "services/observability/console_log_service.h"
#include "services/observability/developer_log_sink.h"

#include <QStringList>

#include <vector>

namespace qv::test {

class RecordingDeveloperLogSink final : public DeveloperLogSink {
 public:
  void write(const QString& line) override { lines << line; }
  // Each line parsed back into its record.
  std::vector<Json> records() const {
    std::vector<Json> parsed;
    for (const QString& line : lines) parsed.push_back(parseJson(line.toUtf8()));
    return parsed;
  }
  QStringList lines;
};

struct ConsoleEntry {
  AppLogLevel level;
  QString event;
  Json data;
};

class RecordingConsoleLogService final : public ConsoleLogService {
 public:
  void debug(const QString& event, const Json& data = nullptr) override { entries.push_back({AppLogLevel::debug, event, data}); }
  void info(const QString& event, const Json& data = nullptr) override { entries.push_back({AppLogLevel::info, event, data}); }
  void warning(const QString& event, const Json& data = nullptr) override {
    entries.push_back({AppLogLevel::warning, event, data});
  }
  void error(const QString& event, const Json& data = nullptr) override { entries.push_back({AppLogLevel::error, event, data}); }
  std::vector<ConsoleEntry> entries;
};

}  // namespace qv::test
