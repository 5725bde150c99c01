// One entry of the portfolio: a tracked store app or a temporary research app. Entries are found
// by `uuid` alone, whatever their type.
#pragma once

#include "core/clock.h"
#include "entities/catalog/app_metadata_snapshot_bo.h"
#include "entities/portfolio/portfolio_item_type.h"

#include <QString>

#include <optional>

namespace qv {

struct PortfolioItemBo {
  QString uuid{};
  PortfolioItemType type = PortfolioItemType::tracked;
  // Shown everywhere. Tracked: the alias when it has non-blank text, else the store title, else
  // the store app id, else "App". Temporary: its own name.
  QString name{};
  std::optional<QString> folderUuid{};  // none: top level
  QString platform{};                   // "ios" for every tracked app
  int sortOrder = 0;                    // among the entries of the same type, from 0
  Instant createdAt{};
  Instant updatedAt{};
  std::optional<QString> appUuid{};     // tracked apps only
  std::optional<QString> storeAppId{};  // tracked apps only
  bool paused = false;                  // always false for temporary apps
  bool favorite = false;                // always false for temporary apps
  bool isBanned = false;                // removed from the store; always false for temporary apps
  std::optional<AppMetadataSnapshotBo> snapshot{};  // tracked apps only
  std::optional<QString> alias{};       // tracked apps only, kept as received (even blank)
  // The name to fall back on when the alias is cleared. Tracked: the store title, else the
  // store app id (none with neither). Temporary: its name.
  std::optional<QString> officialName{};

  // New values for some fields; an absent value keeps the current one. A clear flag wins over a
  // value for the same field, so moving to the top level takes `clearFolder`.
  struct Changes {
    std::optional<QString> name = {};
    std::optional<QString> alias = {};
    bool clearAlias = false;
    std::optional<QString> folderUuid = {};
    bool clearFolder = false;
    std::optional<bool> paused = {};
    std::optional<bool> favorite = {};
    std::optional<int> sortOrder = {};
  };
  // `name` follows the alias: the given name; else, when clearing the alias, `officialName`;
  // else the (given or current) alias when it has non-blank text; else the current name.
  PortfolioItemBo copyWith(const Changes& changes) const;

  bool operator==(const PortfolioItemBo&) const = default;
};

}  // namespace qv
