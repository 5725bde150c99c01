// The user's workspace preferences as one set: the backend half joined to the half kept on this
// computer, validated before saving, written on both sides and reset to the defaults.
#pragma once

#include "core/result.h"
#include "core/task.h"
#include "entities/settings/user_preferences_bo.h"

#include <QString>

namespace qv {

class SettingsService {
 public:
  virtual ~SettingsService() = default;

  // The backend half merged onto the owner's local half.
  virtual Task<Result<UserPreferencesBo>> load(QString owner) = 0;
  // Validates, writes the backend half, then (only once it answered) the local half and the
  // product-telemetry consent; answers the set as the backend confirmed it. An invalid set is
  // refused before anything is sent or written.
  virtual Task<Result<UserPreferencesBo>> save(QString owner, UserPreferencesBo preferences) = 0;
  // save(owner, defaults).
  virtual Task<Result<UserPreferencesBo>> reset(QString owner) = 0;
  // The defaults overlaid with the owner's local half; no network, never fails.
  virtual UserPreferencesBo local(const QString& owner) const = 0;
  // Makes the owner's stored telemetry switch the installation's product-telemetry consent, so
  // on a shared computer the person signed in decides.
  virtual Task<Result<void>> applyTelemetryConsent(QString owner) = 0;
};

}  // namespace qv
