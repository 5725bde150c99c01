// Writing and reading the keyword table's remembered layout and filters.
#include "state/keywords/keyword_table_settings.h"

#include "core/format_error.h"
#include "core/json.h"

#include <algorithm>
#include <string>

namespace qv {
namespace {

// A stored document that is to be ignored whole.
struct Unusable {};

// The keywordTableSettingsMember's value, or `fallback` when the keywordTableSettingsMember is missing; any other JSON type than
// `expected` makes the document unusable.
const Json& keywordTableSettingsMember(const Json& object, const char* key, Json::value_t expected, const Json& fallback) {
  // Converts the keyword table's layout and filters to a JSON text and back. Encoding writes one
  // object; decoding runs a reader per member, each fetching its value through this helper. Damage
  // is handled at two levels: a container of the wrong type, a column list without the keyword
  // column or a tag that is no string throws `Unusable` and discards the whole document, while
  // other unreadable entries are skipped. The caller of the decoder sees either complete settings
  // or none.
  const auto found = object.find(key);
  if (found == object.end()) return fallback;
  if (found->type() != expected) throw Unusable{};
  return *found;
}

// The value must be a JSON string, which callers check first; `get` throws on other types, and the
// decoder does not catch that exception.
QString keywordTableSettingsTextOf(const Json& value) { return QString::fromStdString(value.get<std::string>()); }

QList<KeywordColumnBo> readColumns(const Json& document) {
  // Static because the helper returns a reference, which may be to this fallback while the loop
  // runs.
  static const Json none = Json::array();
  QList<KeywordColumnBo> columns;
  for (const Json& entry : keywordTableSettingsMember(document, "columns", Json::value_t::array, none)) {
    if (!entry.is_string()) continue;
    const auto column = keywordColumnFromName(keywordTableSettingsTextOf(entry));
    // Unknown names are skipped and the first of any repeats keeps its place, so the stored order
    // survives.
    if (column && !columns.contains(*column)) columns.append(*column);
  }
  // A missing "columns" member ends here too, since its fallback is an empty list.
  if (!columns.contains(KeywordColumnBo::keyword)) throw Unusable{};
  return columns;
}

QMap<KeywordColumnBo, double> readWidths(const Json& document) {
  static const Json none = Json::object();
  QMap<KeywordColumnBo, double> widths;
  for (const auto& [key, value] : keywordTableSettingsMember(document, "widths", Json::value_t::object, none).items()) {
    const auto column = keywordColumnFromName(QString::fromStdString(key));
    if (!column || !value.is_number()) continue;
    // Stored numbers are brought into the allowed range rather than refused, so an edited or
    // outdated width still loads.
    widths.insert(*column, std::clamp(value.get<double>(), kMinKeywordColumnWidth, kMaxKeywordColumnWidth));
  }
  return widths;
}

QList<KeywordFilterBo> readFilters(const Json& document) {
  static const Json none = Json::array();
  QList<KeywordFilterBo> filters;
  for (const Json& entry : keywordTableSettingsMember(document, "filters", Json::value_t::array, none)) {
    if (!entry.is_object()) continue;
    const auto field = entry.find("field");
    const auto op = entry.find("operator");
    // Both members must be strings; the field name is kept as it stands, whereas an operator that
    // is not recognised drops the filter.
    if (field == entry.end() || !field->is_string() || op == entry.end() || !op->is_string()) continue;
    const auto operator_ = keywordFilterOperatorFromWireValue(keywordTableSettingsTextOf(*op));
    if (!operator_) continue;
    const auto value = entry.find("value");
    // A filter stored without a value is kept, with JSON null in its place.
    filters.append({.field = keywordTableSettingsTextOf(*field), .operator_ = *operator_, .value = value == entry.end() ? Json() : *value});
  }
  return filters;
}

QStringList readTags(const Json& document, const char* key) {
  static const Json none = Json::array();
  QStringList tags;
  for (const Json& entry : keywordTableSettingsMember(document, key, Json::value_t::array, none)) {
    // Stricter than the other lists: one entry of another type rejects the document, so a tag list
    // is never restored in part. Repeats are merged, so "a", "a", "b" gives "a", "b".
    if (!entry.is_string()) throw Unusable{};
    const QString tag = keywordTableSettingsTextOf(entry);
    if (!tags.contains(tag)) tags.append(tag);
  }
  return tags;
}

}  // namespace

KeywordTableSettings tableSettingsOf(const KeywordsState& state) {
  return {.visibleColumns = state.visibleColumns,
          .columnWidths = state.columnWidths,
          .filters = state.filters,
          .includeTagIds = state.includeTagIds,
          .excludeTagIds = state.excludeTagIds,
          .favoriteOnly = state.favoriteOnly};
}

QString encodeKeywordTableSettings(const KeywordTableSettings& settings) {
  Json columns = Json::array();
  for (const auto column : settings.visibleColumns) columns.push_back(valueName(column).toStdString());
  Json widths = Json::object();
  // Widths are keyed by column name, the same names `readWidths` looks up; columns without an
  // entry are simply absent.
  for (auto width = settings.columnWidths.cbegin(); width != settings.columnWidths.cend(); ++width)
    widths[valueName(width.key()).toStdString()] = static_cast<double>(width.value());
  const Json document = JsonOut()
                            .put("version", 1)
                            .put("columns", columns)
                            .put("widths", widths)
                            .put("filters", settings.filters)
                            .put("include_tags", settings.includeTagIds)
                            .put("exclude_tags", settings.excludeTagIds)
                            .put("favorite_only", settings.favoriteOnly)
                            .json();
  return QString::fromUtf8(jsonText(document));
}

std::optional<KeywordTableSettings> decodeKeywordTableSettings(const QString& text) {
  try {
    const Json document = parseJson(text.toUtf8());
    if (!document.is_object()) return std::nullopt;
    KeywordTableSettings settings;
    settings.visibleColumns = readColumns(document);
    settings.columnWidths = readWidths(document);
    settings.filters = readFilters(document);
    settings.includeTagIds = readTags(document, "include_tags");
    settings.excludeTagIds = readTags(document, "exclude_tags");
    const auto favorite = document.find("favorite_only");
    // A missing or non-boolean flag reads as false and does not reject the document. The type test
    // must come before `get`, which throws on other types.
    settings.favoriteOnly = favorite != document.end() && favorite->is_boolean() && favorite->get<bool>();
    return settings;
  } catch (const Unusable&) {
    return std::nullopt;
  } catch (const FormatError&) {
    return std::nullopt;
  }
}

// The keyword column has a minimum of its own; the upper limit is shared by all columns.
double resizedKeywordColumnWidth(KeywordColumnBo column, double width) {
  const double minimum = column == KeywordColumnBo::keyword ? kMinKeywordTextColumnWidth : kMinKeywordColumnWidth;
  return std::clamp(width, minimum, kMaxKeywordColumnWidth);
}

}  // namespace qv
