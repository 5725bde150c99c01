// Names of the build flavours.
#include "config/app_flavor.h"

namespace qv {

QString flavorName(AppFlavor flavor) {
  switch (flavor) {
    case AppFlavor::pro:
      return QStringLiteral("pro");
  }
  return {};
}

}  // namespace qv
