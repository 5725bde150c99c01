// One context mapping of a keyword migration from a temporary app to a tracked app.
#pragma once

#include <QList>
#include <QString>

namespace qv {

struct KeywordMigrationMappingBo {
  QString sourceContextUuid{};       // a context of the temporary app
  QString destinationContextUuid{};  // the matching context of the tracked app
  QList<QString> keywordUuids{};     // empty: every keyword of the source context

  bool operator==(const KeywordMigrationMappingBo&) const = default;
};

}  // namespace qv
