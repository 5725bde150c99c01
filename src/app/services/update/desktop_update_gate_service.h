// UpdateGateService of the desktop client: created open when the services are registered and
// disposed when they are reset.
#pragma once

#include "services/update/update_gate_service.h"

namespace qv {

class DesktopUpdateGateService final : public UpdateGateService {
  Q_OBJECT

 public:
  explicit DesktopUpdateGateService(QObject* parent = nullptr);
  ~DesktopUpdateGateService() override;

  bool blocked() const override { return m_blocked; }
  std::shared_ptr<AsyncEvent> pendingCheck() const override { return m_pendingCheck; }
  quint64 updateDemands() const override { return m_demands; }

  void blockUntilChecked() override;
  void clear() override;
  void requireUpdate() override;
  void dispose() override;

 private:
  void completePendingCheck();

  bool m_blocked = false;
  std::shared_ptr<AsyncEvent> m_pendingCheck;
  bool m_closed = false;
  quint64 m_demands = 0;
};

}  // namespace qv
