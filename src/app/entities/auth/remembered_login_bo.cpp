// The redacted text form of a remembered login, for every output channel.
#include "entities/auth/remembered_login_bo.h"

#include <QDebug>

#include <ostream>

namespace qv {

QString RememberedLoginBo::toString() const { return QStringLiteral("RememberedLoginBo([REDACTED])"); }

std::ostream& operator<<(std::ostream& out, const RememberedLoginBo& login) {
  return out << login.toString().toStdString();
}

QDebug operator<<(QDebug debug, const RememberedLoginBo& login) {
  QDebugStateSaver saver(debug);
  debug.noquote() << login.toString();
  return debug;
}

}  // namespace qv
