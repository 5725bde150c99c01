/*
 * Sets the flag before signalling, so closed() goes out at most once.
 */
#include "core/cubit.h"

namespace qv {

void CubitBase::close() {
  if (m_closed) return;
  m_closed = true;
  Q_EMIT closed();
}

}  // namespace qv
