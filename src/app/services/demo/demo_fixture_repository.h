// The single source of every value the demo workspace shows: the catalogue asset, read once per
// process, and pure integer formulas over it, the position of each thing in it and the last
// closed UTC day, so one request gives the same answer for a whole day. No network, no cache,
// no preferences, no random numbers.
//
// Identifiers are uuid-shaped texts beginning with "d": "d", the kind in hex, a (6 hex digits),
// "-", b (4), "-4000-8000-", c (12); a wider value is written in full. Kind 2 is a market context
// (app position + 1, store position + 1), kinds 3 and 4 a keyword and its tracking (the same plus
// keyword index + 1). The store position is the storefront's index in the catalogue's stores; a
// storefront that is not there writes 0.
//
// Lookups and the catalogue load throw (FormatError for a bad asset, std::out_of_range for an
// id no app has); the demo services run them inside `guarded`, so callers see a Failure. A failed
// load is remembered: every later call fails the same way without reading the asset again.
#pragma once

#include "core/clock.h"
#include "core/result.h"
#include "core/task.h"
#include "entities/catalog/app_metadata_snapshot_bo.h"
#include "entities/research/tracked_keyword_bo.h"
#include "entities/research/user_tag_bo.h"
#include "services/demo/demo_catalog.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace qv {

// Reads an application file by its asset path ("assets/demo/demo_catalog.json"); none when the
// file does not exist.
using DemoAssetReader = std::function<std::optional<QByteArray>(const QString& path)>;

class DemoFixtureRepository {
 public:
  static constexpr const char* kCatalogAsset = "assets/demo/demo_catalog.json";
  static constexpr const char* kDemoFolderUuid = "d6000000-0000-4000-8000-000000000001";

  // The defaults read the application's Qt resources and the system clock; the clock must
  // outlive the repository.
  explicit DemoFixtureRepository(DemoAssetReader assets = resourceAssets(), const Clock& clock = systemClock());

  static DemoAssetReader resourceAssets();

  // The memoised catalogue; throws the load's error, the same one every time.
  const DemoCatalog& catalog();

  // 23:59:59 UTC of the day before the clock's current UTC day, computed anew on every call.
  Instant closedDayUtc() const;
  // The UTC midnight that begins the last closed day.
  Instant closedDayStartUtc() const;

  QString contextUuidFor(const DemoAppProfile& app, const QString& storefront, const DemoCatalog& catalog) const;
  QString keywordUuid(const DemoAppProfile& app, const QString& storefront, int index,
                      const DemoCatalog& catalog) const;
  QString trackedKeywordUuid(const DemoAppProfile& app, const QString& storefront, int index,
                             const DemoCatalog& catalog) const;

  // The storefront of the first app store whose context uuid matches; "us" when none does.
  QString storefrontForContext(const QString& contextUuid);
  // The first app that matches; throws std::out_of_range when none does.
  DemoAppProfile appByContextUuid(const QString& contextUuid);
  DemoAppProfile appByStoreAppId(const QString& storeAppId);
  DemoAppProfile appByPortfolioUuid(const QString& uuid);

  // Six texts per base keyword, base keyword by base keyword, suffixes by storefront language.
  static QStringList keywordValues(const DemoAppProfile& app, const QString& storefront);
  // One tracked keyword per text of keywordValues, in that order. An empty storefront throws.
  QList<TrackedKeywordBo> keywords(const DemoAppProfile& app, const QString& storefront,
                                   const DemoCatalog& catalog) const;
  // The same listing in every storefront; the artwork is chosen by the app's key.
  static AppMetadataSnapshotBo snapshot(const DemoAppProfile& app, const QString& storefront);
  static QList<UserTagBo> tags(const DemoAppProfile& app);

  // uuid(kind, a, b, c) of the scheme above.
  static QString demoUuid(int kind, qint64 a, qint64 b, qint64 c = 0);

 private:
  int appPosition(const DemoAppProfile& app, const DemoCatalog& catalog) const;
  static int storePosition(const QString& storefront, const DemoCatalog& catalog);

  DemoAssetReader m_assets;
  const Clock* m_clock;
  std::shared_ptr<const DemoCatalog> m_catalog;
  std::exception_ptr m_loadError;
};

// The demo mode's four refusals: constant errors, not retryable, nothing else set.
Failure demoReadOnlyFailure();       // permission "Los datos Demo son de solo lectura."
Failure demoNoUpdateFailure();       // permission "Los datos Demo no se pueden actualizar."
Failure demoMissingMarketFailure();  // notFound "No existe ese mercado Demo."
Failure demoMissingKeywordFailure();  // notFound "No hay datos para esta keyword."

// A write's answer in the demo: the read-only failure, nothing changed.
template <typename T>
Task<Result<T>> demoReadOnly() {
  co_return demoReadOnlyFailure();
}

}  // namespace qv
