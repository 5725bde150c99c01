// REST client of the portfolio and app-search endpoints on the main HTTP client. HTTP failures
// arrive as HttpFailure and unreadable answers as FormatError, both unchanged for the caller's
// guard. Every id goes into its path as one encoded segment, so an id can never reach another
// endpoint. Writes take the caller's CallContext (idempotency key, pinned session, cancellation).
#pragma once

#include "core/call_context.h"
#include "core/cancel_token.h"
#include "core/task.h"
#include "entities/portfolio/portfolio_dtos.h"
#include "entities/research/tracked_app_delete_impact_dto.h"
#include "services/http/http_client.h"
#include "services/observability/console_parse_error_logger.h"

#include <memory>
#include <optional>

namespace qv {

class PortfolioApiService {
 public:
  static constexpr int kSearchPageSize = 50;

  PortfolioApiService(std::shared_ptr<HttpClient> client, std::shared_ptr<const ConsoleParseErrorLogger> parseErrors);

  // GET /api/v1/desktop/portfolio/
  Task<PortfolioOverviewDto> overview();

  // POST /api/v1/desktop/portfolio/apps/
  Task<TrackedAppDto> trackApp(TrackedAppWriteDto body, CallContext context = {});
  // PUT /api/v1/desktop/portfolio/apps/<uuid>/
  Task<TrackedAppDto> updateTrackedApp(QString uuid, TrackedAppUpdateDto body, CallContext context = {});
  // DELETE /api/v1/desktop/portfolio/apps/<uuid>/; the answer's body is not read.
  Task<void> deleteTrackedApp(QString uuid, CallContext context = {});
  // GET /api/v1/desktop/portfolio/apps/<uuid>/delete-impact/
  Task<TrackedAppDeleteImpactDto> trackedAppDeleteImpact(QString uuid);

  // POST /api/v1/desktop/portfolio/temporary-apps/
  Task<TemporaryAppDto> createTemporaryApp(TemporaryAppWriteDto body, CallContext context = {});
  // PATCH /api/v1/desktop/portfolio/temporary-apps/<uuid>/ with `body` sent unchanged.
  Task<TemporaryAppDto> updateTemporaryApp(QString uuid, Json body, CallContext context = {});
  // DELETE /api/v1/desktop/portfolio/temporary-apps/<uuid>/; the answer's body is not read.
  Task<void> deleteTemporaryApp(QString uuid, CallContext context = {});

  // POST /api/v1/desktop/portfolio/folders/
  Task<PortfolioFolderDto> createFolder(FolderWriteDto body, CallContext context = {});
  // PUT /api/v1/desktop/portfolio/folders/<uuid>/
  Task<PortfolioFolderDto> renameFolder(QString uuid, FolderWriteDto body, CallContext context = {});
  // DELETE /api/v1/desktop/portfolio/folders/<uuid>/
  Task<FolderDeleteDto> deleteFolder(QString uuid, CallContext context = {});

  // PUT /api/v1/desktop/portfolio/layout/
  Task<PortfolioOverviewDto> saveLayout(PortfolioLayoutDto body, CallContext context = {});

  // GET /api/v1/desktop/apps/search/preview/?q&mode&storefront&platform&page=1&page_size=50
  Task<AppSearchPageDto> searchApps(QString mode, QString platform, QString q, QString storefront);
  // GET /api/v1/desktop/apps/search/local/?q&mode&storefront&platform=ios&page&page_size=50;
  // a parameter without a value is left out. Cancelling the token aborts the request.
  Task<AppSearchPageDto> searchLocalApps(std::optional<CancelToken> cancelToken, std::optional<QString> mode,
                                         std::optional<int> page, std::optional<QString> q,
                                         std::optional<QString> storefront);
  // POST /api/v1/desktop/apps/search/refresh/preview/. Cancelling the token aborts the request.
  Task<AppSearchPageDto> refreshSearchApps(AppSearchRequestDto body, std::optional<CancelToken> cancelToken);

 private:
  std::shared_ptr<HttpClient> m_client;
  std::shared_ptr<const ConsoleParseErrorLogger> m_parseErrors;
};

}  // namespace qv
