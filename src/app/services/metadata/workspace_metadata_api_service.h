// REST client of the metadata endpoints under "/api/v1/desktop/workspace/" on the main HTTP
// client. It never catches: HTTP failures, answers without a body and unreadable answers reach the
// caller's guard unchanged. Texts go out exactly as given, untrimmed.
#pragma once

#include "core/task.h"
#include "entities/metadata/workspace_metadata_dtos.h"
#include "services/http/http_client.h"
#include "services/observability/console_parse_error_logger.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <memory>

namespace qv {

class WorkspaceMetadataApiService {
 public:
  // Paths go relative to the client's base URL.
  WorkspaceMetadataApiService(std::shared_ptr<HttpClient> client,
                              std::shared_ptr<const ConsoleParseErrorLogger> parseErrors);

  // GET metadata-drafts/?owner_type&owner_uuid
  Task<QList<MetadataDraftDto>> drafts(QString ownerType, QString ownerUuid);
  // POST metadata-drafts/ {owner_type, owner_uuid, storefront, title "", subtitle "",
  //   keyword_field "", status "draft"}
  Task<MetadataDraftDto> create(QString ownerType, QString ownerUuid, QString storefront);
  // PATCH metadata-drafts/<uuid>/ {expected_version, title, subtitle, keyword_field}. The uuid is
  // one encoded segment; one that cannot be ("", ".", "..") fails before anything is sent.
  Task<MetadataDraftDto> update(QString uuid, std::int64_t expectedVersion, QString title, QString subtitle,
                                QString keywordField);
  // GET metadata-rules/?platform=ios
  Task<MetadataRuleSetDto> rules();
  // POST metadata-analysis/ {owner_type, owner_uuid, storefront, platform "ios", title, subtitle,
  //   keyword_field}
  Task<MetadataAnalysisDto> analyze(QString ownerType, QString ownerUuid, QString storefront, QString title,
                                    QString subtitle, QString keywordField);

 private:
  std::shared_ptr<HttpClient> m_client;
  // Held for the generated clients' shape; reading errors reach the caller unchanged.
  std::shared_ptr<const ConsoleParseErrorLogger> m_parseErrors;
};

}  // namespace qv
