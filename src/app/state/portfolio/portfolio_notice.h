// The notices of the portfolio: the code an operation leaves in PortfolioState::notice, and the
// toast text the home page shows for it (the toast's id is the code). Most say an edit went
// through; the "unconfirmed" ones say a create's answer never came, so it may have been made.
#pragma once

#include <QLatin1StringView>
#include <QString>

#include <optional>

namespace qv::portfolio_notice {

inline constexpr QLatin1StringView kAppAdded{"app_added"};
inline constexpr QLatin1StringView kTemporaryAppCreated{"temporary_app_created"};
inline constexpr QLatin1StringView kFolderCreated{"folder_created"};
inline constexpr QLatin1StringView kFolderRenamed{"folder_renamed"};
inline constexpr QLatin1StringView kFolderDeleted{"folder_deleted"};
inline constexpr QLatin1StringView kAppDeleted{"app_deleted"};
// A folder the backend already had under that name, now listed.
inline constexpr QLatin1StringView kFolderExists{"folder_exists"};
inline constexpr QLatin1StringView kFolderUnconfirmed{"folder_unconfirmed"};
inline constexpr QLatin1StringView kAppUnconfirmed{"app_unconfirmed"};
inline constexpr QLatin1StringView kTemporaryAppUnconfirmed{"temporary_app_unconfirmed"};

// The toast text of a portfolio notice; none for any other code (it shows nothing).
std::optional<QString> toastText(const QString& code);
// The notice warns rather than confirms: a create that may or may not have been made.
bool isUnconfirmed(const QString& code);

}  // namespace qv::portfolio_notice
