// Answers of the research endpoints as the backend sends them, each the smallest one its reader
// accepts unless a test asks for more.
#pragma once

#include "core/json.h"

namespace qv::test {

inline Json trackedKeywordJson(const char* uuid = "tk-1", const char* keyword = "photo editor") {
  return {{"uuid", uuid},          {"market_context_uuid", "ctx-1"},
          {"keyword_uuid", "kw-1"}, {"keyword", keyword},
          {"state", "active"},      {"is_favorite", true},
          {"updated_at", "2024-05-10T12:00:00Z"},
          {"tags", Json::array()},  {"trend", {3, 2}}};
}

inline Json keywordPageJson(Json results, int count, int page, int pageSize) {
  return {{"count", count}, {"page", page}, {"page_size", pageSize}, {"results", std::move(results)}};
}

inline Json marketContextJson(const char* uuid, bool enabled = true, int sortOrder = 0) {
  return {{"uuid", uuid},       {"owner_type", "tracked"}, {"owner_uuid", "app-1"}, {"storefront", "us"},
          {"platform", "ios"},  {"enabled", enabled},      {"sort_order", sortOrder}};
}

inline Json userTagJson(const char* uuid) {
  return {{"uuid", uuid}, {"name", "Marca"}, {"color", "blue"}, {"keyword_count", 3}};
}

inline Json batchResultJson() {
  return {{"added", 1}, {"duplicate", 0}, {"rejected", 1}, {"rejected_uuids", {"x"}}, {"affected", 0}};
}

}  // namespace qv::test
