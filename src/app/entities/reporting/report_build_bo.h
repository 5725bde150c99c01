// The running build as an error report describes it: version, build number, platform,
// architecture and distribution channel. Start-up fills it from the client build service.
#pragma once

#include <QString>

namespace qv {

struct ReportBuildBo {
  QString version{};
  int build = 0;
  QString platform{};
  QString architecture{};
  QString distribution{};

  bool operator==(const ReportBuildBo&) const = default;
};

}  // namespace qv
