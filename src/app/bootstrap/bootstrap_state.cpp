// Names of the start-up failure stages.
#include "bootstrap/bootstrap_state.h"

namespace qv {

// Gives each failure stage a fixed name and builds the prefixed key from it, so configuration
// becomes "bootstrap_configuration".
QString valueName(BootstrapFailureStage stage) {
  switch (stage) {
    case BootstrapFailureStage::configuration:
      return QStringLiteral("configuration");
    case BootstrapFailureStage::localServices:
      return QStringLiteral("localServices");
  }
  // Reached only by a value outside the enum.
  return {};
}

QString sourceKey(BootstrapFailureStage stage) { return QStringLiteral("bootstrap_") + valueName(stage); }

}  // namespace qv
