/*
 * Reads and writes the JSON of the portfolio and app-search endpoints, one struct per wire object.
 * Readers wrap the object in a JsonIn and pull each key as required or optional; nested lists and
 * the snapshot are read through their own types. The folder, tracked app, temporary app and
 * overview structs also have writers, whose keys must match their readers because the cached
 * overview passes through both. The structs ending in Write, Update, Layout or Request are only
 * written.
 */
#include "entities/portfolio/portfolio_dtos.h"

#include "core/utc_time.h"

namespace qv {
namespace {

// Timestamps go through the UTC converter instead of the plain typed read, and a missing one
// counts as a missing required key. The writers use utcJson as the counterpart.
Instant requiredTime(const JsonIn& in, std::string_view key) {
  return in.required(key, &UtcDateTimeJsonConverter::fromJson);
}

}  // namespace

// The initializers follow the declaration order of the struct, as C++ demands; the order of keys
// in the received JSON does not matter.
PortfolioFolderDto PortfolioFolderDto::fromJson(const Json& json) {
  JsonIn in(json);
  return {.uuid = in.required<QString>("uuid"),
          .name = in.required<QString>("name"),
          .sortOrder = in.required<int>("sort_order"),
          .appCount = in.required<int>("app_count"),
          .createdAt = requiredTime(in, "created_at"),
          .updatedAt = requiredTime(in, "updated_at")};
}

// Any key renamed here must be renamed in fromJson too, or a cached overview could no longer be
// read back.
Json PortfolioFolderDto::toJson() const {
  return JsonOut()
      .put("uuid", uuid)
      .put("name", name)
      .put("sort_order", sortOrder)
      .put("app_count", appCount)
      .put("created_at", utcJson(createdAt))
      .put("updated_at", utcJson(updatedAt))
      .json();
}

// The store id, alias, folder and snapshot may be absent and stay empty; no fallback name is
// chosen here, as the mapper does that.
TrackedAppDto TrackedAppDto::fromJson(const Json& json) {
  JsonIn in(json);
  return {.uuid = in.required<QString>("uuid"),
          .appUuid = in.required<QString>("app_uuid"),
          .storeAppId = in.optional<QString>("store_app_id"),
          .alias = in.optional<QString>("alias"),
          .folderUuid = in.optional<QString>("folder_uuid"),
          .paused = in.required<bool>("paused"),
          .favorite = in.required<bool>("favorite"),
          .isBanned = in.optional<bool>("is_banned").value_or(false),
          .sortOrder = in.required<int>("sort_order"),
          .createdAt = requiredTime(in, "created_at"),
          .updatedAt = requiredTime(in, "updated_at"),
          .snapshot = in.optional<AppMetadataSnapshotDto>("snapshot")};
}

// Optional values use plain put, so an absent alias is written as null and reads back as absent.
// "is_banned" is written even when the answer lacked it, then with the value false.
Json TrackedAppDto::toJson() const {
  return JsonOut()
      .put("uuid", uuid)
      .put("app_uuid", appUuid)
      .put("store_app_id", storeAppId)
      .put("alias", alias)
      .put("folder_uuid", folderUuid)
      .put("paused", paused)
      .put("favorite", favorite)
      .put("is_banned", isBanned)
      .put("sort_order", sortOrder)
      .put("created_at", utcJson(createdAt))
      .put("updated_at", utcJson(updatedAt))
      .put("snapshot", snapshot)
      .json();
}

// "type", "icon_style" and "notes" are read although the mapper does not use them, so that toJson
// can write them again for the cache.
TemporaryAppDto TemporaryAppDto::fromJson(const Json& json) {
  JsonIn in(json);
  return {.uuid = in.required<QString>("uuid"),
          .type = in.required<QString>("type"),
          .name = in.required<QString>("name"),
          .platform = in.required<QString>("platform"),
          .iconStyle = in.required<QString>("icon_style"),
          .notes = in.optional<QString>("notes"),
          .folderUuid = in.optional<QString>("folder_uuid"),
          .sortOrder = in.required<int>("sort_order"),
          .createdAt = requiredTime(in, "created_at"),
          .updatedAt = requiredTime(in, "updated_at")};
}

// Writes the required keys of the reader without condition, even when a string is empty.
Json TemporaryAppDto::toJson() const {
  return JsonOut()
      .put("uuid", uuid)
      .put("type", type)
      .put("name", name)
      .put("platform", platform)
      .put("icon_style", iconStyle)
      .put("notes", notes)
      .put("folder_uuid", folderUuid)
      .put("sort_order", sortOrder)
      .put("created_at", utcJson(createdAt))
      .put("updated_at", utcJson(updatedAt))
      .json();
}

// The three lists are required, so an empty portfolio must still send them as empty lists. Rows
// are read by their own fromJson, and one bad row therefore fails the whole overview.
PortfolioOverviewDto PortfolioOverviewDto::fromJson(const Json& json) {
  JsonIn in(json);
  return {.folders = in.required<QList<PortfolioFolderDto>>("folders"),
          .trackedApps = in.required<QList<TrackedAppDto>>("tracked_apps"),
          .temporaryApps = in.required<QList<TemporaryAppDto>>("temporary_apps"),
          .generatedAt = requiredTime(in, "generated_at"),
          .appCount = in.required<int>("app_count")};
}

// "app_count" is not used by the mapper but must stay here, since the reader requires it.
Json PortfolioOverviewDto::toJson() const {
  return JsonOut()
      .put("folders", folders)
      .put("tracked_apps", trackedApps)
      .put("temporary_apps", temporaryApps)
      .put("generated_at", utcJson(generatedAt))
      .put("app_count", appCount)
      .json();
}

FolderDeleteDto FolderDeleteDto::fromJson(const Json& json) {
  JsonIn in(json);
  return {.affectedApps = in.required<int>("affected_apps"), .strategy = in.required<QString>("strategy")};
}

// A row needs only its title, genre and storefront; a missing rating or rating count stays absent
// and is not turned into 0.
AppSearchResultDto AppSearchResultDto::fromJson(const Json& json) {
  JsonIn in(json);
  return {.appUuid = in.optional<QString>("app_uuid"),
          .storeAppId = in.optional<QString>("store_app_id"),
          .title = in.required<QString>("title"),
          .developerName = in.optional<QString>("developer_name"),
          .artworkUrl = in.optional<QString>("artwork_url"),
          .version = in.optional<QString>("version"),
          .primaryGenre = in.required<QString>("primary_genre"),
          .averageUserRating = in.optional<double>("average_user_rating"),
          .userRatingCount = in.optional<int>("user_rating_count"),
          .storefront = in.required<QString>("storefront"),
          .isBanned = in.optional<bool>("is_banned").value_or(false)};
}

// Count, page and page size are taken as sent and not checked against the number of rows.
AppSearchPageDto AppSearchPageDto::fromJson(const Json& json) {
  JsonIn in(json);
  return {.count = in.required<int>("count"),
          .page = in.required<int>("page"),
          .pageSize = in.required<int>("page_size"),
          .results = in.required<QList<AppSearchResultDto>>("results")};
}

Json TrackedAppWriteDto::toJson() const {
  return JsonOut()
      .put("store_app_id", storeAppId)
      .put("folder_uuid", folderUuid)
      .put("storefront", storefront)
      .put("platform", platform)
      .json();
}

// Paused, favorite and the folder are sent on every update, so a caller changing one of them must
// fill in the current values of the others. Pausing an app without setting its folder sends
// "folder_uuid": null, which means the top level, while an absent alias leaves its key out.
Json TrackedAppUpdateDto::toJson() const {
  return JsonOut()
      .put("folder_uuid", folderUuid)
      .putIfPresent("alias", alias)
      .put("paused", paused)
      .put("favorite", favorite)
      .json();
}

Json TemporaryAppWriteDto::toJson() const {
  return JsonOut()
      .put("name", name)
      .put("platform", platform)
      .put("icon_style", iconStyle)
      .put("folder_uuid", folderUuid)
      .put("storefront", storefront)
      .json();
}

Json FolderWriteDto::toJson() const { return JsonOut().put("name", name).json(); }

// Carries its position as an explicit number, unlike the folders of a layout.
Json PortfolioLayoutAppDto::toJson() const {
  return JsonOut()
      .put("uuid", uuid)
      .put("type", type)
      .put("folder_uuid", folderUuid)
      .put("sort_order", sortOrder)
      .json();
}

// Folders are plain uuids whose place in the list is their order, so the list must be sorted
// before this call.
Json PortfolioLayoutDto::toJson() const {
  return JsonOut().put("folder_uuids", folderUuids).put("apps", apps).json();
}

// The page defaults to 1 but the page size to 0, and both are written as they stand, so the caller
// has to set the size.
Json AppSearchRequestDto::toJson() const {
  return JsonOut()
      .put("q", q)
      .put("mode", mode)
      .put("storefront", storefront)
      .put("platform", platform)
      .put("page", page)
      .put("page_size", pageSize)
      .put("search_session", searchSession)
      .json();
}

}  // namespace qv
