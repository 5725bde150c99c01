// Encoding, ordered writing and forgiving reading of the app-search history.
#include "services/portfolio/preferences_app_search_history_service.h"

#include "core/json.h"

#include <QCryptographicHash>
#include <QRegularExpression>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>

namespace qv {
namespace {

// Counted in UTF-16 units, as QString::size() does. A longer stored text is dropped whole, whereas
// a query above the limit below costs only its own entry.
constexpr qsizetype kMaxStoredLength = 100'000;
constexpr qsizetype kMaxQueryLength = 256;
constexpr std::int64_t kEarliestSeconds = 1;            // 1970-01-01T00:00:01Z
constexpr std::int64_t kLatestSeconds = 4'102'444'800;  // 2100-01-01T00:00:00Z

std::string preferencesAppSearchHistoryServiceEncode(const QList<AppSearchHistoryEntry>& entries) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  // Keeps the first 50 entries in the order given and drops the rest, so the caller must put the
  // ones worth keeping in front.
  for (const auto& entry : entries.mid(0, PreferencesAppSearchHistoryService::kMaxEntries)) {
    // The time is floored to whole seconds, so an entry made at 12.9 s is stored as 12 and reads
    // back as 12.0.
    list.push_back({{"query", entry.query.toStdString()},
                    {"mode", appSearchModeName(entry.mode).toStdString()},
                    {"storefront", entry.storefront.toStdString()},
                    {"at", std::chrono::floor<std::chrono::seconds>(entry.at).time_since_epoch().count()}});
  }
  return nlohmann::ordered_json{{"version", 1}, {"entries", std::move(list)}}.dump();
}

std::optional<std::int64_t> secondsWithinRange(const nlohmann::json& at) {
  // A fraction such as 12.0 is not an integer for the JSON library and is refused as well.
  if (!at.is_number_integer()) return std::nullopt;
  // Non-negative numbers arrive unsigned and may not fit a signed 64-bit value.
  if (at.is_number_unsigned() && at.get<std::uint64_t>() > std::uint64_t(kLatestSeconds)) return std::nullopt;
  // The conversion fits now: large unsigned values are gone. A negative number such as -5 skips
  // the test above and is caught by the range check below, as is 0.
  const auto value = at.get<std::int64_t>();
  if (value < kEarliestSeconds || value > kLatestSeconds) return std::nullopt;
  return value;
}

std::optional<AppSearchHistoryEntry> decodeEntry(const nlohmann::json& element) {
  if (!element.is_object()) return std::nullopt;
  const auto query = element.find("query");
  const auto storefront = element.find("storefront");
  const auto at = element.find("at");
  const auto mode = element.find("mode");
  // Only the presence of "at" is checked here; secondsWithinRange judges its type and range.
  if (query == element.end() || !query->is_string() || storefront == element.end() || !storefront->is_string() ||
      at == element.end() || mode == element.end() || !mode->is_string())
    return std::nullopt;

  AppSearchHistoryEntry entry;
  entry.query = QString::fromStdString(query->get<std::string>());
  // Trimming serves the blank test only; the query keeps its outer spaces.
  if (entry.query.trimmed().isEmpty() || entry.query.size() > kMaxQueryLength) return std::nullopt;
  entry.storefront = QString::fromStdString(storefront->get<std::string>());
  // The anchored pattern must match the whole text: "us" passes, while "US" and "usa" lose the
  // entry.
  static const QRegularExpression country(QRegularExpression::anchoredPattern(QStringLiteral("[a-z]{2}")));
  if (!country.match(entry.storefront).hasMatch()) return std::nullopt;
  const auto seconds = secondsWithinRange(*at);
  if (!seconds) return std::nullopt;
  entry.at = Instant(std::chrono::seconds(*seconds));
  const auto parsedMode = appSearchModeFromName(QString::fromStdString(mode->get<std::string>()));
  if (!parsedMode) return std::nullopt;
  entry.mode = *parsedMode;
  return entry;
}

}  // namespace

PreferencesAppSearchHistoryService::PreferencesAppSearchHistoryService(std::shared_ptr<PreferenceStore> store)
    : m_store(std::move(store)) {}

QString PreferencesAppSearchHistoryService::historyKey(const QString& owner) {
  // read() and save() both derive their key here. Changing the prefix or the digest would leave
  // histories already stored out of reach.
  const QByteArray digest = QCryptographicHash::hash(owner.toUtf8(), QCryptographicHash::Sha256).toHex();
  return QStringLiteral("app_search.history.v1.") + QString::fromLatin1(digest);
}

QList<AppSearchHistoryEntry> PreferencesAppSearchHistoryService::read(const QString& owner) const {
  try {
    const auto stored = m_store->getString(historyKey(owner));
    // The length is checked before parsing, so an oversized text costs no parse.
    if (!stored || stored->size() > kMaxStoredLength) return {};
    const auto document = parsePlainJson(stored->toUtf8());
    // A missing version becomes null, which differs from 1, so it counts as an unknown format and
    // gives an empty history.
    if (!document.is_object() || document.value("version", nlohmann::json()) != 1) return {};
    const auto entries = document.find("entries");
    if (entries == document.end() || !entries->is_array()) return {};

    QList<AppSearchHistoryEntry> result;
    // The limit applies to elements examined, not to entries accepted: with 60 stored and 3
    // unreadable among the first 50, the result has 47.
    const auto examined = std::min<std::size_t>(entries->size(), kMaxEntries);
    for (std::size_t i = 0; i < examined; ++i) {
      if (auto entry = decodeEntry((*entries)[i])) result.append(std::move(*entry));
    }
    return result;
  } catch (const std::exception&) {
    // Unreadable history is forgotten rather than shown half-read; the next save replaces it.
    return {};
  }
}

Task<void> PreferencesAppSearchHistoryService::save(QString owner, QList<AppSearchHistoryEntry> entries) {
  // Encoded now, so the caller may change its list while this write waits for earlier ones.
  QString text = QString::fromStdString(preferencesAppSearchHistoryServiceEncode(entries));
  // The chain is shared by all owners of this service object and keeps writes in call order;
  // otherwise an older list could land after a newer one and replace it.
  return m_writes.run([store = m_store, owner = std::move(owner), text = std::move(text)]() -> Task<void> {
    try {
      co_await store->setString(historyKey(owner), text);
    } catch (...) {
      // The history is a convenience: a failed write keeps the previous value and says nothing.
    }
  });
}

}  // namespace qv
