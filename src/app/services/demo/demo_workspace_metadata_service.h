// The metadata drafts of the demo workspace: two generated drafts per app ("us", then "es"),
// drafts created and saved without being stored (a save keeps the version, so the demo never
// reports a conflict), fixed limits (title 30, subtitle 30, keyword field 100) and an analysis
// generated from the app's first eight base keywords whatever the texts say. An owner uuid that no
// demo app has fails, and so does `analyze` for an app with fewer than eight base keywords.
#pragma once

#include "services/demo/demo_fixture_repository.h"
#include "services/metadata/workspace_metadata_service.h"

#include <memory>

namespace qv {

class DemoWorkspaceMetadataService final : public WorkspaceMetadataService {
 public:
  static constexpr int kDraftVersion = 3;
  static constexpr int kCoverageRows = 5;  // of the eight analysed keywords; the rest are candidates

  explicit DemoWorkspaceMetadataService(std::shared_ptr<DemoFixtureRepository> repository);

  Task<Result<QList<MetadataDraftBo>>> drafts(QString ownerType, QString ownerUuid) override;
  Task<Result<MetadataDraftBo>> create(QString ownerType, QString ownerUuid, QString storefront) override;
  Task<Result<MetadataDraftBo>> update(MetadataDraftBo draft, QString keywordField, QString subtitle,
                                       QString title) override;
  Task<Result<MetadataRuleSetBo>> rules() override;
  Task<Result<MetadataAnalysisBo>> analyze(QString keywordField, QString ownerType, QString ownerUuid,
                                           QString storefront, QString subtitle, QString title) override;

  // The generated draft of the app with portfolio uuid `ownerUuid` in `storefront`; throws
  // std::out_of_range when no demo app has that uuid.
  static MetadataDraftBo demoDraft(DemoFixtureRepository& repository, const QString& ownerType,
                                   const QString& ownerUuid, const QString& storefront);

 private:
  std::shared_ptr<DemoFixtureRepository> m_repository;
};

}  // namespace qv
