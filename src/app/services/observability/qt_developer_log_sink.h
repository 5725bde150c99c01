// The developer log on Linux: the Qt logging category "quorvanta.developer", which the default
// message handler sends to standard error and QT_LOGGING_RULES can silence.
#pragma once

#include "services/observability/developer_log_sink.h"

#include <QLoggingCategory>

namespace qv {

Q_DECLARE_LOGGING_CATEGORY(lcDeveloperLog)

class QtDeveloperLogSink final : public DeveloperLogSink {
 public:
  void write(const QString& line) override;
};

}  // namespace qv
