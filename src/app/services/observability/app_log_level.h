// The four levels of log entries; records carry the value's name as "level".
#pragma once

#include <QString>

namespace qv {

enum class AppLogLevel { debug, info, warning, error };

// "debug", "info", "warning", "error".
QString valueName(AppLogLevel level);

}  // namespace qv
