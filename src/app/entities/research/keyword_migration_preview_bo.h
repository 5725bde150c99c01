// What a keyword migration from a temporary app to a tracked app would do, per source context.
#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace qv {

struct MigrationContextPreviewBo {
  QString sourceContextUuid{};
  QString storefront{};
  QString platform{};
  int keywordCount = 0;
  std::optional<QString> destinationContextUuid{};  // none when the tracked app has no context in that market
  bool compatible = false;

  bool operator==(const MigrationContextPreviewBo&) const = default;
};

struct KeywordMigrationPreviewBo {
  QString temporaryAppUuid{};
  QString destinationTrackedAppUuid{};
  QList<MigrationContextPreviewBo> contexts{};

  bool operator==(const KeywordMigrationPreviewBo&) const = default;
};

}  // namespace qv
