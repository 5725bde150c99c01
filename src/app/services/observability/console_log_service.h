// Structured log entries at four levels from the HTTP clients, the connectivity probe and error
// reporting. The shipped build writes none of them anywhere.
#pragma once

#include "core/json.h"

#include <QString>

namespace qv {

class ConsoleLogService {
 public:
  virtual ~ConsoleLogService() = default;

  // `data` is a map (a JSON object) or null; it is redacted before anything is written.
  virtual void debug(const QString& event, const Json& data = nullptr) = 0;
  virtual void info(const QString& event, const Json& data = nullptr) = 0;
  virtual void warning(const QString& event, const Json& data = nullptr) = 0;
  virtual void error(const QString& event, const Json& data = nullptr) = 0;
};

}  // namespace qv
