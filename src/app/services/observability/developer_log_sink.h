// The developer log: the diagnostic channel a developer attached to the process reads. One call
// writes one line.
#pragma once

#include <QString>

namespace qv {

class DeveloperLogSink {
 public:
  virtual ~DeveloperLogSink() = default;
  virtual void write(const QString& line) = 0;
};

}  // namespace qv
