// Whether the backend is reachable, as the connectivity monitor last learnt it.
#pragma once

#include <QMetaType>

namespace qv {

enum class ConnectivityStatusBo {
  unknown,  // nothing known yet, or the backend answered but is overloaded or failing
  online,
  offline,
};

}  // namespace qv

Q_DECLARE_METATYPE(qv::ConnectivityStatusBo)
