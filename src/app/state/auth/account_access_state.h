// The state of one password-recovery or e-mail-change request: its status, the backend's reply
// or the error.
#pragma once

#include "core/app_error.h"

#include <QString>

#include <optional>

namespace qv {

enum class AccountAccessStatus { initial, loading, loaded, error };

struct AccountAccessState {
  AccountAccessStatus status = AccountAccessStatus::initial;
  std::optional<QString> message = {};
  std::optional<AppError> error = {};

  bool operator==(const AccountAccessState&) const = default;
};

}  // namespace qv
