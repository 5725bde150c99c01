#include "services/update/desktop_update_gate_service.h"

#include "core/async_event.h"

namespace qv {

DesktopUpdateGateService::DesktopUpdateGateService(QObject* parent) : UpdateGateService(parent) {}

// Nothing may keep waiting on a gate that is gone.
DesktopUpdateGateService::~DesktopUpdateGateService() { completePendingCheck(); }

void DesktopUpdateGateService::blockUntilChecked() {
  if (m_blocked) return;
  m_blocked = true;
  m_pendingCheck = std::make_shared<AsyncEvent>();
}

void DesktopUpdateGateService::clear() {
  const bool wasBlocked = m_blocked;
  m_blocked = false;
  completePendingCheck();
  if (wasBlocked && !m_closed) Q_EMIT opened();
}

void DesktopUpdateGateService::requireUpdate() {
  ++m_demands;
  // Read first: the waiting calls resume inside completePendingCheck().
  const bool wasBlocked = m_blocked;
  completePendingCheck();
  // A gate closed only for the start-up check gets no event: that check is the one deciding.
  if (wasBlocked) return;
  m_blocked = true;
  if (!m_closed) Q_EMIT changes();
}

void DesktopUpdateGateService::dispose() {
  m_blocked = true;
  completePendingCheck();
  m_closed = true;
  disconnect(this, &UpdateGateService::changes, nullptr, nullptr);
  disconnect(this, &UpdateGateService::opened, nullptr, nullptr);
}

void DesktopUpdateGateService::completePendingCheck() {
  if (auto check = std::move(m_pendingCheck)) {
    m_pendingCheck.reset();
    check->set();
  }
}

}  // namespace qv
