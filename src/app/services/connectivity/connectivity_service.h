// Backend reachability: learnt passively from every call of the main HTTP client and actively by
// probing the backend base URL when asked. The portfolio shows its offline state from it.
#pragma once

#include "core/task.h"
#include "entities/connectivity/connectivity_status_bo.h"

#include <QObject>

namespace qv {

class ConnectivityService : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  virtual ConnectivityStatusBo status() const = 0;
  // The status after one bare request to the backend; never fails. Concurrent callers share one
  // request.
  virtual Task<ConnectivityStatusBo> probe() = 0;
  virtual void markOnline() = 0;
  virtual void markOffline() = 0;
  // Freezes the status, drops a probe in flight and ends `statusChanges`.
  virtual Task<void> dispose() = 0;

 Q_SIGNALS:
  // Each new status, delivered after the call that changed it has returned; never the same
  // status twice in a row.
  void statusChanges(qv::ConnectivityStatusBo status);
};

}  // namespace qv
