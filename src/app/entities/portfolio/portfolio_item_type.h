// The two kinds of portfolio entry. The value's name is its wire form: the `type` of a layout
// entry and the owner type of market contexts and drafts.
#pragma once

#include <QString>

#include <array>
#include <optional>

namespace qv {

enum class PortfolioItemType {
  tracked,    // a published store app the backend follows
  temporary,  // an unpublished research app kept only in the portfolio
};

inline constexpr std::array<PortfolioItemType, 2> kPortfolioItemTypes{PortfolioItemType::tracked,
                                                                      PortfolioItemType::temporary};

inline QString valueName(PortfolioItemType type) {
  return type == PortfolioItemType::tracked ? QStringLiteral("tracked") : QStringLiteral("temporary");
}

// Exact names only.
inline std::optional<PortfolioItemType> portfolioItemTypeFromName(const QString& name) {
  for (auto type : kPortfolioItemTypes)
    if (valueName(type) == name) return type;
  return std::nullopt;
}

}  // namespace qv
