// Developer-log lines as info messages of their own category.
#include "services/observability/qt_developer_log_sink.h"

namespace qv {

// Info rather than debug: some distributions switch debug output off for every category.
Q_LOGGING_CATEGORY(lcDeveloperLog, "quorvanta.developer", QtInfoMsg)

void QtDeveloperLogSink::write(const QString& line) { qCInfo(lcDeveloperLog).noquote() << line; }

}  // namespace qv
