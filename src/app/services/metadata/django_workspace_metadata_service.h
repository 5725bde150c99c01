// The metadata drafts over the REST client, each operation in its guard with the context of area
// metadata and the operation's own action. No cache and no state: drafts live on the server, and
// the server's version check decides between two saves of one draft.
#pragma once

#include "services/metadata/workspace_metadata_api_service.h"
#include "services/metadata/workspace_metadata_service.h"

#include <memory>

namespace qv {

class DjangoWorkspaceMetadataService final : public WorkspaceMetadataService {
 public:
  explicit DjangoWorkspaceMetadataService(std::shared_ptr<WorkspaceMetadataApiService> api);

  Task<Result<QList<MetadataDraftBo>>> drafts(QString ownerType, QString ownerUuid) override;
  Task<Result<MetadataDraftBo>> create(QString ownerType, QString ownerUuid, QString storefront) override;
  Task<Result<MetadataDraftBo>> update(MetadataDraftBo draft, QString keywordField, QString subtitle,
                                       QString title) override;
  Task<Result<MetadataRuleSetBo>> rules() override;
  Task<Result<MetadataAnalysisBo>> analyze(QString keywordField, QString ownerType, QString ownerUuid,
                                           QString storefront, QString subtitle, QString title) override;

 private:
  std::shared_ptr<WorkspaceMetadataApiService> m_api;
};

}  // namespace qv
