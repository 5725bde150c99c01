// The success notices of the portfolio: the code a successful operation leaves in
// PortfolioState::notice, and the toast text the home page shows for it (the toast's id is the
// code).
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

// The toast text of a portfolio notice; none for any other code (it shows nothing).
std::optional<QString> toastText(const QString& code);

}  // namespace qv::portfolio_notice
