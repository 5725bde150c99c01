// The private store-listing drafts of an app on the backend: list, create and save them (saving
// carries the version the texts were edited from; the server refuses an outdated one with a
// "conflict"), read the listing rules and have a set of texts analysed. Every operation ends in a
// Result and never throws to its caller.
#pragma once

#include "core/result.h"
#include "core/task.h"
#include "entities/metadata/workspace_metadata_bo.h"

#include <QList>
#include <QString>

namespace qv {

class WorkspaceMetadataService {
 public:
  virtual ~WorkspaceMetadataService() = default;

  // `ownerType` is "tracked" or "temporary", `ownerUuid` that portfolio item's uuid. Every
  // storefront's draft, in the order the server lists them.
  virtual Task<Result<QList<MetadataDraftBo>>> drafts(QString ownerType, QString ownerUuid) = 0;
  // A new, empty draft for the storefront.
  virtual Task<Result<MetadataDraftBo>> create(QString ownerType, QString ownerUuid, QString storefront) = 0;
  // Saves the texts over `draft` (its uuid and version); the saved draft carries the new version.
  virtual Task<Result<MetadataDraftBo>> update(MetadataDraftBo draft, QString keywordField, QString subtitle,
                                               QString title) = 0;
  virtual Task<Result<MetadataRuleSetBo>> rules() = 0;
  virtual Task<Result<MetadataAnalysisBo>> analyze(QString keywordField, QString ownerType, QString ownerUuid,
                                                   QString storefront, QString subtitle, QString title) = 0;
};

}  // namespace qv
