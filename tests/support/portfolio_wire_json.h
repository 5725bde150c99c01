// Portfolio answers as the backend sends them, for tests that read, cache or serve them. Each
// builder gives a complete object; `with` changes or adds keys, `without` drops one.
#pragma once

#include "core/json.h"

#include <string>
#include <vector>

namespace qv::test {

// Replaces top-level keys whole: a changed "snapshot" takes the place of the old one and is not
// merged into it. `object` is a copy, so the caller's value stays as it was.
inline Json with(Json object, const Json& changes) {
  for (const auto& [key, value] : changes.items()) object[key] = value;
  return object;
}

// Dropping a key that is absent changes nothing.
inline Json without(Json object, const char* key) {
  object.erase(key);
  return object;
}

// An object's keys in the order it keeps them.
inline std::vector<std::string> keysOf(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& item : object.items()) keys.push_back(item.key());
  return keys;
}

// A store metadata snapshot with its required keys and the given store title.
inline Json snapshotJson(const char* trackName) {
  // Empty lists are spelled Json::array() because empty braces would not give an array.
  return {{"uuid", "snap-1"},       {"app_uuid", "store-app-1"}, {"storefront", "us"},
          {"track_name", trackName}, {"primary_genre", "Photo"},  {"genres", {"Photo"}},
          {"advisories", Json::array()}, {"devices", {"iPhone"}}, {"features", Json::array()},
          {"artwork_url_100", "https://img.test/100.png"}, {"average_user_rating", 4.5}};
}

// With "a1" and 2 this gives app "store-a1", store id "1002" and title "Title a1". The snapshot
// keeps its own `app_uuid`, "store-app-1". One timestamp has fractions of a second and the other
// has none, so readers meet both forms.
inline Json trackedAppJson(const std::string& uuid, int sortOrder) {
  return {{"uuid", uuid},
          {"app_uuid", "store-" + uuid},
          {"store_app_id", "100" + std::to_string(sortOrder)},
          {"alias", nullptr},
          {"folder_uuid", nullptr},
          {"paused", false},
          {"favorite", true},
          {"is_banned", false},
          {"sort_order", sortOrder},
          {"created_at", "2024-05-01T10:00:00.250Z"},
          {"updated_at", "2024-05-02T11:30:00Z"},
          {"snapshot", snapshotJson(("Title " + uuid).c_str())}};
}

// Always placed in "folder-1", unlike a tracked app, whose folder is null; an overview that should
// resolve it needs folderJson("folder-1", ...).
inline Json temporaryAppJson(const std::string& uuid, int sortOrder) {
  return {{"uuid", uuid},
          {"type", "idea"},
          {"name", "Idea " + uuid},
          {"platform", "ios"},
          {"icon_style", "default"},
          {"notes", "private note"},
          {"folder_uuid", "folder-1"},
          {"sort_order", sortOrder},
          {"created_at", "2024-05-03T08:00:00Z"},
          {"updated_at", "2024-05-03T09:00:00Z"}};
}

// `app_count` is 2 whatever apps the test puts in the folder.
inline Json folderJson(const std::string& uuid, int sortOrder) {
  return {{"uuid", uuid},
          {"name", "Folder " + uuid},
          {"sort_order", sortOrder},
          {"app_count", 2},
          {"created_at", "2024-04-01T00:00:00Z"},
          {"updated_at", "2024-04-02T00:00:00Z"}};
}

// `app_count` is fixed at 7 and not summed from the lists. Pass Json::array() for a list with
// nothing in it.
inline Json overviewJson(Json folders, Json trackedApps, Json temporaryApps) {
  return {{"folders", std::move(folders)},
          {"tracked_apps", std::move(trackedApps)},
          {"temporary_apps", std::move(temporaryApps)},
          {"generated_at", "2024-06-01T12:00:00Z"},
          {"app_count", 7}};
}

// The storefront is upper case here but lower case in snapshotJson.
inline Json searchRowJson(const std::string& storeAppId, const char* title) {
  return {{"app_uuid", nullptr},    {"store_app_id", storeAppId}, {"title", title},
          {"developer_name", "Dev"}, {"artwork_url", nullptr},     {"version", "1.0"},
          {"primary_genre", "Photo"}, {"average_user_rating", 4.25}, {"user_rating_count", 120},
          {"storefront", "US"},     {"is_banned", false}};
}

// `count` is the caller's total and is not checked against `rows`: 120 with this page size means
// three pages.
inline Json searchPageJson(Json rows, int count, int page) {
  return {{"count", count}, {"page", page}, {"page_size", 50}, {"results", std::move(rows)}};
}

}  // namespace qv::test
