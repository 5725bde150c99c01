// Market insights answers as the backend sends them, for tests that read, cache or serve them.
// Each builder gives a complete object; change keys with `with` and `without`.
#pragma once

#include "support/portfolio_wire_json.h"

namespace qv::test {

// The uuid is built from the keyword ("photo" gives "kw-photo"), so rows with different keywords
// stay distinct within one page. The other values are the same in every row.
inline Json suggestionJson(const char* keyword) {
  return {{"keyword_uuid", std::string("kw-") + keyword},
          {"keyword", keyword},
          {"popularity", 41},
          {"difficulty", 37.5},
          {"frequency", 6},
          {"sources", {"photo", "camera"}},
          {"already_tracked", false}};
}

// `count` is fixed at 120 and does not follow `items`: with a page size of 50 the answer claims
// three pages (50, 50 and 20) even when it carries one row. Pass Json::array() for an empty page,
// because a default Json is null.
inline Json suggestionPageJson(Json items) {
  return {{"generated_at", "2024-05-01T00:00:00Z"}, {"source_app_uuid", "s1"}, {"items", std::move(items)},
          {"count", 120}, {"page", 1}, {"page_size", 50}};
}

// `registered_at` is a number here, Unix seconds for 2024-05-01T00:00:00Z, while the panel around
// the rows gives its own as text. Every row names tracked app "t1", whichever `appUuid` it gets.
inline Json rankingAppJson(const char* appUuid, int position) {
  return {{"app_uuid", appUuid},         {"store_app_id", "123"},  {"position", position},
          {"registered_at", 1714521600}, {"already_tracked", true}, {"tracked_app_uuid", "t1"},
          {"snapshot", snapshotJson("Rival")}, {"quality", 0.7}};
}

// `count` stays 1 however many rows are passed, so override it for a panel with more.
inline Json rankingPanelJson(Json items) {
  return {{"tracked_keyword_uuid", "tk1"}, {"keyword", "photo"}, {"storefront", "us"},
          {"registered_at", "2024-05-01T06:00:00Z"}, {"items", std::move(items)},
          {"count", 1}, {"page", 1}, {"page_size", 100}};
}

// Two competitors built here differ only in `app_uuid`; a test of sorting or filtering has to vary
// the other keys itself.
inline Json competitorJson(const char* appUuid) {
  return {{"tracked_app_uuid", "t1"}, {"app_uuid", appUuid}, {"store_app_id", "555"}, {"name", "Rival"},
          {"artwork_url", "https://img.test/a.png"}, {"overlap_count", 12}, {"ranking_frequency", 0.4},
          {"average_rating", 4.2}, {"quality", 0.9}, {"last_updated_at", "2024-05-01T00:00:00Z"}};
}

// `keyword_count` is independent of the competitors passed in.
inline Json competitorDashboardJson(Json competitors) {
  return {{"generated_at", "2024-05-01T00:00:00Z"}, {"market_context_uuid", "c1"}, {"storefront", "us"},
          {"keyword_count", 30}, {"competitors", std::move(competitors)}};
}

// `positions` should be an array of four entries, one for each date from 1 to 4 May; the length is
// not checked here.
inline Json rankingChartJson(Json positions) {
  return {{"generated_at", "2024-05-04T00:00:00Z"},
          {"dates", {"2024-05-01T00:00:00Z", "2024-05-02T00:00:00Z", "2024-05-03T00:00:00Z", "2024-05-04T00:00:00Z"}},
          {"series", Json::array({{{"tracked_keyword_uuid", "tk1"}, {"keyword", "photo"}, {"positions", std::move(positions)}}})},
          {"max_series", 8}};
}

// Filled and null values sit side by side, so one answer exercises both: the "us" store has
// figures and "es" has nulls, and the second history point has neither value nor storefront.
// `count` and `storefront_count` are both 2, matching the two stores, so change them along with
// `stores`.
inline Json ratingsJson() {
  return {{"generated_at", "2024-05-04T00:00:00Z"},
          {"app_uuid", "a1"},
          {"store_app_id", "123"},
          {"rating_total", 5400},
          {"average_rating", 4.6},
          {"rating_change", 35},
          {"storefront_count", 2},
          {"latest_data_at", "2024-05-03T12:00:00Z"},
          {"stale", false},
          {"metric", "total"},
          {"selected_storefront", nullptr},
          {"history", Json::array({{{"registered_at", "2024-05-02T00:00:00Z"}, {"value", 4.5}, {"storefront", "us"}},
                                   {{"registered_at", "2024-05-03T00:00:00Z"}, {"value", nullptr}, {"storefront", nullptr}}})},
          {"version_markers", Json::array({{{"released_at", "2024-05-02T08:00:00Z"}, {"version", "2.1"}}})},
          {"stores", Json::array({{{"storefront", "us"}, {"display_name", "Estados Unidos"}, {"rating_count", 5000},
                                   {"average_rating", 4.7}, {"rating_change", 30}, {"last_updated_at", "2024-05-03T12:00:00Z"}},
                                  {{"storefront", "es"}, {"display_name", "España"}, {"rating_count", nullptr},
                                   {"average_rating", nullptr}, {"rating_change", nullptr}, {"last_updated_at", nullptr}}})},
          {"count", 2},
          {"page", 1},
          {"page_size", 100}};
}

}  // namespace qv::test
