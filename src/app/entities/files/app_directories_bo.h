// The application's local folders that callers use (created before they are handed out).
#pragma once

#include <QString>

namespace qv {

struct AppDirectoriesBo {
  QString cacheDirectory;
  bool operator==(const AppDirectoriesBo&) const = default;
};

}  // namespace qv
