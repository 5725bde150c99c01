// The running build of the client as the backend, the version check and error reports see it.
#pragma once

#include <QString>

namespace qv {

struct ClientBuildBo {
  QString version;
  // The build-number text as a decimal integer; 0 when it is not one.
  int build = 0;
  // The backend and the release manifests know the client by these values.
  QString platform = QStringLiteral("macos");
  QString architecture = QStringLiteral("x64");
  QString distribution = QStringLiteral("beta");

  bool operator==(const ClientBuildBo&) const = default;
};

}  // namespace qv
