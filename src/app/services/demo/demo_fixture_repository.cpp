/*
 * Builds the demo workspace's values from the catalogue asset, the clock's last closed UTC day and
 * arithmetic on positions. catalog() must succeed first, because the lookups walk its apps and
 * stores, and the id builders turn positions in it into texts. Ids are never stored: a lookup
 * rebuilds the id of each app and storefront pair and compares, so reordering the catalogue
 * changes the ids. keywords() joins the parts, taking texts from keywordValues, ranks from the
 * story formulas, and ids and tags from their own helpers. The memoised catalogue or its load
 * error is the only state that changes after construction.
 */
#include "services/demo/demo_fixture_repository.h"

#include "core/app_error.h"
#include "core/format_error.h"

#include <QFile>

#include <algorithm>
#include <stdexcept>

namespace qv {

namespace {

// Pads on the left with zeros and never cuts: 46 at width 12 gives "00000000002e".
QString hexField(qint64 value, int width) {
  return QString::number(value, 16).rightJustified(width, QLatin1Char('0'));
}

// Each branch must return the same number of suffixes, six, because a keyword's index encodes its
// base keyword and its suffix. The first suffix is blank, so the bare base keyword leads its
// group. A storefront without its own branch gets the English list.
QStringList suffixesFor(const QString& storefront) {
  if (storefront == QLatin1String("es"))
    return {QString(), QStringLiteral(" gratis"), QStringLiteral(" para iphone"), QStringLiteral(" sin internet"),
            QStringLiteral(" fácil"), QStringLiteral(" 2026")};
  if (storefront == QLatin1String("de"))
    return {QString(), QStringLiteral(" app"), QStringLiteral(" kostenlos"), QStringLiteral(" iphone"),
            QStringLiteral(" offline"), QStringLiteral(" 2026")};
  if (storefront == QLatin1String("fr"))
    return {QString(), QStringLiteral(" app"), QStringLiteral(" gratuit"), QStringLiteral(" iphone"),
            QStringLiteral(" hors ligne"), QStringLiteral(" 2026")};
  return {QString(), QStringLiteral(" app"), QStringLiteral(" free"), QStringLiteral(" for iphone"),
          QStringLiteral(" offline"), QStringLiteral(" 2026")};
}

// The non-negative remainder.
int mod(qint64 value, int divisor) {
  // C++ gives a negative remainder for a negative value, so the divisor is added before the second
  // remainder: -3 with divisor 5 goes -3, 2, 2.
  return static_cast<int>(((value % divisor) + divisor) % divisor);
}

// Spreads the keywords over a band of ranks set by the story. "excellent" gives rank 1 to the
// first eight, 2 or 3 up to index 27, then 4 to 20. "opportunity" stays within 8 to 30, and any
// other story within 16 to 77. For example, index 5 of "opportunity" gives 8 + 35 mod 23 = 20.
int rankFor(const QString& story, int i) {
  if (story == QLatin1String("excellent")) {
    if (i < 8) return 1;
    if (i < 28) return 2 + mod(i, 2);
    return 4 + mod(i, 17);
  }
  if (story == QLatin1String("opportunity")) return 8 + mod(7 * i, 23);
  return 16 + mod(11 * i, 62);
}

// The sign carries the story: "excellent" only gains (1 to 6) and the fallback only loses (2 to
// 10). "opportunity" alternates, so index 5 gives -(1 + 1) = -2 and index 6 gives 2 + 1 = 3.
int rankChangeFor(const QString& story, int i) {
  if (story == QLatin1String("excellent")) return 1 + mod(i, 6);
  if (story == QLatin1String("opportunity")) return i % 2 != 0 ? -(1 + mod(i, 4)) : 2 + mod(i, 5);
  return -(2 + mod(i, 9));
}


}  // namespace

DemoFixtureRepository::DemoFixtureRepository(DemoAssetReader assets, const Clock& clock)
    : m_assets(std::move(assets)), m_clock(&clock) {}

// The ":/" prefix turns an asset path into a Qt resource path. A file that cannot be opened
// becomes nullopt, which catalog() reports as a missing catalogue.
DemoAssetReader DemoFixtureRepository::resourceAssets() {
  return [](const QString& path) -> std::optional<QByteArray> {
    QFile file(QStringLiteral(":/") + path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
  };
}

const DemoCatalog& DemoFixtureRepository::catalog() {
  // The order matters: a loaded catalogue is returned at once, then a remembered error is thrown
  // again, and only a first call reaches the asset.
  if (m_catalog) return *m_catalog;
  if (m_loadError) std::rethrow_exception(m_loadError);
  try {
    const QString path = QString::fromLatin1(kCatalogAsset);
    const std::optional<QByteArray> text = m_assets(path);
    // Thrown inside the try block, so a missing asset is remembered just like a parse error.
    if (!text) throw FormatError(QStringLiteral("The demo catalogue is missing."), path);
    const Json json = parseJson(*text);
    m_catalog = std::make_shared<const DemoCatalog>(DemoCatalog::fromJson(json));
  } catch (...) {
    m_loadError = std::current_exception();
    throw;
  }
  return *m_catalog;
}

Instant DemoFixtureRepository::closedDayStartUtc() const {
  // Flooring to whole days gives today's midnight and one day back gives yesterday's: a clock at
  // Wednesday 15:20 gives Tuesday 00:00:00.
  return std::chrono::floor<std::chrono::days>(m_clock->now()) - std::chrono::days(1);
}

Instant DemoFixtureRepository::closedDayUtc() const {
  // One second before today's midnight, so Wednesday 15:20 gives Tuesday 23:59:59.
  return std::chrono::floor<std::chrono::days>(m_clock->now()) - std::chrono::seconds(1);
}

// Kind 3 with a = 1, b = 2 and c = 46 gives "d3000001-0002-4000-8000-00000000002e". The kind is
// not padded, so it must stay below 16 to keep the first group at eight digits.
QString DemoFixtureRepository::demoUuid(int kind, qint64 a, qint64 b, qint64 c) {
  return QStringLiteral("d") + QString::number(kind, 16) + hexField(a, 6) + QLatin1Char('-') + hexField(b, 4) +
         QStringLiteral("-4000-8000-") + hexField(c, 12);
}

int DemoFixtureRepository::appPosition(const DemoAppProfile& app, const DemoCatalog& catalog) const {
  // The address test finds an app that is an element of this catalogue without comparing its
  // fields. The appBy... lookups return copies, which have another address and are found by
  // equality below. An app that is in neither way present gives -1, which the id builders write as
  // 0.
  for (qsizetype i = 0; i < catalog.apps.size(); ++i)
    if (&catalog.apps[i] == &app) return static_cast<int>(i);
  return static_cast<int>(catalog.apps.indexOf(app));
}

int DemoFixtureRepository::storePosition(const QString& storefront, const DemoCatalog& catalog) {
  const auto found = std::find_if(catalog.stores.cbegin(), catalog.stores.cend(),
                                  [&storefront](const DemoStore& store) { return store.code == storefront; });
  // The -1 for an unknown storefront becomes 0 once the id builders add 1, so it cannot be
  // mistaken for the first store.
  return found == catalog.stores.cend() ? -1 : static_cast<int>(found - catalog.stores.cbegin());
}

QString DemoFixtureRepository::contextUuidFor(const DemoAppProfile& app, const QString& storefront,
                                              const DemoCatalog& catalog) const {
  return demoUuid(2, appPosition(app, catalog) + 1, storePosition(storefront, catalog) + 1);
}

QString DemoFixtureRepository::keywordUuid(const DemoAppProfile& app, const QString& storefront, int index,
                                           const DemoCatalog& catalog) const {
  return demoUuid(3, appPosition(app, catalog) + 1, storePosition(storefront, catalog) + 1, index + 1);
}

QString DemoFixtureRepository::trackedKeywordUuid(const DemoAppProfile& app, const QString& storefront, int index,
                                                  const DemoCatalog& catalog) const {
  // Differs from keywordUuid only in the kind digit, so the two ids of one keyword share app,
  // store and index but never compare equal.
  return demoUuid(4, appPosition(app, catalog) + 1, storePosition(storefront, catalog) + 1, index + 1);
}

QString DemoFixtureRepository::storefrontForContext(const QString& contextUuid) {
  const DemoCatalog& all = catalog();
  // Rebuilds the id of each app and store pair until one matches. appByContextUuid walks the pairs
  // in the same order, so both settle on the same pair. This one falls back to "us" where the
  // other throws, so call appByContextUuid first when an unknown id must fail.
  for (const DemoAppProfile& app : all.apps)
    for (const QString& store : app.stores)
      if (contextUuidFor(app, store, all) == contextUuid) return store;
  return QStringLiteral("us");
}

DemoAppProfile DemoFixtureRepository::appByContextUuid(const QString& contextUuid) {
  const DemoCatalog& all = catalog();
  for (const DemoAppProfile& app : all.apps)
    for (const QString& store : app.stores)
      if (contextUuidFor(app, store, all) == contextUuid) return app;
  throw std::out_of_range("no demo app has this market context");
}

DemoAppProfile DemoFixtureRepository::appByStoreAppId(const QString& storeAppId) {
  for (const DemoAppProfile& app : catalog().apps)
    if (app.storeAppId == storeAppId) return app;
  throw std::out_of_range("no demo app has this store app id");
}

DemoAppProfile DemoFixtureRepository::appByPortfolioUuid(const QString& uuid) {
  for (const DemoAppProfile& app : catalog().apps)
    if (app.uuid == uuid) return app;
  throw std::out_of_range("no demo app has this portfolio uuid");
}

QStringList DemoFixtureRepository::keywordValues(const DemoAppProfile& app, const QString& storefront) {
  const QStringList suffixes = suffixesFor(storefront);
  QStringList values;
  values.reserve(app.baseKeywords.size() * suffixes.size());
  // The nesting fixes the index as base index * 6 + suffix index: index 46 is base 7 with suffix
  // 4. Ids and formulas depend on that index, so swapping the loops would give the ids to other
  // texts.
  for (const QString& base : app.baseKeywords)
    for (const QString& suffix : suffixes) values.append(base + suffix);
  return values;
}

QList<TrackedKeywordBo> DemoFixtureRepository::keywords(const DemoAppProfile& app, const QString& storefront,
                                                        const DemoCatalog& catalog) const {
  if (storefront.isEmpty()) throw std::invalid_argument("a demo storefront code cannot be empty");
  // The first character's code and the length of the storefront shift popularity and difficulty,
  // so markets differ without stored data. at(0) needs the emptiness check above.
  const int c0 = storefront.at(0).unicode();
  const int length = static_cast<int>(storefront.size());
  // Read once, so every keyword carries the same time even if the clock passes midnight during the
  // loop.
  const Instant closedDay = closedDayUtc();
  const QString contextUuid = contextUuidFor(app, storefront, catalog);
  const QList<UserTagBo> appTags = tags(app);
  const bool declining = app.story == QLatin1String("decline");
  const QStringList values = keywordValues(app, storefront);

  QList<TrackedKeywordBo> keywords;
  keywords.reserve(values.size());
  for (int i = 0; i < values.size(); ++i) {
    const int rank = rankFor(app.story, i);
    QList<int> trend;
    trend.reserve(14);
    // Fourteen points, the last of which is the current rank. A declining app counts up to it, so
    // rank 16 starts at 3; another app counts down to it, so rank 20 starts at 33. A higher number
    // is a worse position.
    for (int j = 0; j < 14; ++j) trend.append(std::clamp(declining ? rank - (13 - j) : rank + (13 - j), 1, 100));
    TrackedKeywordBo keyword;
    keyword.uuid = trackedKeywordUuid(app, storefront, i, catalog);
    keyword.marketContextUuid = contextUuid;
    keyword.keywordUuid = keywordUuid(app, storefront, i, catalog);
    keyword.keyword = values[i];
    keyword.state = QStringLiteral("active");
    if (i % 19 == 0) keyword.note = QStringLiteral("Oportunidad detectada en la Demo.");
    keyword.isFavorite = i % 11 == 0;
    keyword.updatedAt = closedDay;
    // Hands out the tags in turn and relies on tags() returning at least three.
    keyword.tags = {KeywordTagBo{appTags[i % 3].uuid}};
    keyword.rank = rank;
    keyword.rankChange = rankChangeFor(app.story, i);
    keyword.rankRegisteredAt = closedDay;
    // Ranges from 18 to 91. For "us" the first character is 117, so index 0 gives 18 + 117 mod 74
    // = 61.
    keyword.popularity = 18 + mod(13 * i + c0, 74);
    keyword.popularityRegisteredAt = closedDay;
    // Ranges from 17 to 93. For a two-letter storefront index 0 gives 17 + 6 = 23.
    keyword.difficulty = static_cast<double>(17 + mod(9 * i + 3 * length, 77));
    keyword.difficultyConfidence = 0.72 + mod(i, 24) / 100.0;
    keyword.difficultyRegisteredAt = closedDay;
    keyword.trend = trend;
    keyword.competitorTotal = 0;
    keywords.append(keyword);
  }
  return keywords;
}

AppMetadataSnapshotBo DemoFixtureRepository::snapshot(const DemoAppProfile& app, const QString& /*storefront*/) {
  QString image;
  if (app.key == QLatin1String("growth"))
    image = QStringLiteral("assets/images/demo_focus_flow.png");
  else if (app.key == QLatin1String("opportunity"))
    image = QStringLiteral("assets/images/demo_plant_care.png");
  else
    image = QStringLiteral("assets/images/demo_pocket_chef.png");

  AppMetadataSnapshotBo snapshot;
  snapshot.version = app.version;
  snapshot.primaryGenre = app.category;
  // One image serves all three sizes.
  snapshot.artworkUrls = {{60, image}, {100, image}, {512, image}};
  if (app.story == QLatin1String("excellent")) {
    snapshot.description = QStringLiteral(
        "Planifica sesiones de concentración, protege tu tiempo y convierte el trabajo profundo en un hábito medible.");
    // The averages 4.83, 4.46 and 3.91 also appear in the ratings summary of the demo insights
    // service; change them together so that both screens agree.
    snapshot.averageUserRating = 4.83;
    snapshot.userRatingCount = 48620;
  } else if (app.story == QLatin1String("opportunity")) {
    snapshot.description = QStringLiteral(
        "Cuida tus plantas con recordatorios, identificación y recomendaciones adaptadas a cada especie.");
    snapshot.averageUserRating = 4.46;
    snapshot.userRatingCount = 12740;
  } else {
    snapshot.description = QStringLiteral(
        "Recetas sencillas, planificación semanal y listas de compra para cocinar mejor cada día.");
    snapshot.averageUserRating = 3.91;
    snapshot.userRatingCount = 8340;
  }
  return snapshot;
}

// The ids are the same for every app; only the third tag's name and colour follow the story.
// keywords() picks from this list by index, so its length and order matter.
QList<UserTagBo> DemoFixtureRepository::tags(const DemoAppProfile& app) {
  const bool declining = app.story == QLatin1String("decline");
  return {
      {QStringLiteral("d5000000-0000-4000-8000-000000000001"), QStringLiteral("Opportunities"),
       QStringLiteral("#20A464"), 42},
      {QStringLiteral("d5000000-0000-4000-8000-000000000002"), QStringLiteral("High volume"),
       QStringLiteral("#2F61F3"), 36},
      {QStringLiteral("d5000000-0000-4000-8000-000000000003"),
       declining ? QStringLiteral("At risk") : QStringLiteral("Momentum"),
       declining ? QStringLiteral("#C93636") : QStringLiteral("#8B5CF6"), 28},
  };
}

Failure demoReadOnlyFailure() {
  // A function-local static is built once, on the first call, and reused by later calls.
  static const AppError error(AppErrorCode::permission, QStringLiteral("Los datos Demo son de solo lectura."));
  return Failure{error};
}

Failure demoNoUpdateFailure() {
  static const AppError error(AppErrorCode::permission, QStringLiteral("Los datos Demo no se pueden actualizar."));
  return Failure{error};
}

Failure demoMissingMarketFailure() {
  static const AppError error(AppErrorCode::notFound, QStringLiteral("No existe ese mercado Demo."));
  return Failure{error};
}

Failure demoMissingKeywordFailure() {
  static const AppError error(AppErrorCode::notFound, QStringLiteral("No hay datos para esta keyword."));
  return Failure{error};
}

}  // namespace qv
