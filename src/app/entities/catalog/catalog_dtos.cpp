/*
 * Reads catalog answers from JSON: storefronts, pages of storefronts, and app metadata snapshots,
 * the last of which can also be written back. Plain values go straight through JsonIn, while
 * timestamps take a detour through the UTC converter on reading and utcJson on writing. The
 * snapshot's reader and writer list the same keys separately, so a new field has to be added to
 * both, and to the struct, to survive a round trip.
 */
#include "entities/catalog/catalog_dtos.h"

#include "core/utc_time.h"

namespace qv {
namespace {

// Gives the snapshot's dates one shared path, passing the converter along with the key so that
// JsonIn hands the raw value to it. An Instant read any other way could miss the UTC handling.
std::optional<Instant> optionalTime(const JsonIn& in, std::string_view key) {
  return in.optional(key, &NullableUtcDateTimeJsonConverter::fromJson);
}

}  // namespace

CatalogStorefrontDto CatalogStorefrontDto::fromJson(const Json& json) {
  JsonIn in(json);
  // All three members are filled by position from strings, so a changed order in the struct would
  // mix up code and display name without a compile error.
  return {in.required<QString>("uuid"), in.required<QString>("code"), in.required<QString>("display_name")};
}

CatalogStorefrontPageDto CatalogStorefrontPageDto::fromJson(const Json& json) {
  JsonIn in(json);
  // Count, page and page size are three ints in a row, matched by position; swapping two would
  // compile. The count is taken as sent and not compared with the length of results.
  return {in.required<int>("count"), in.required<int>("page"), in.required<int>("page_size"),
          in.required<QList<CatalogStorefrontDto>>("results")};
}

// Nine keys are required: the two uuids, storefront, track name, primary genre and the four lists.
// An empty list is accepted, but a missing one fails the whole snapshot. The remaining keys are
// optional, which also means that a misspelled optional key here would raise no error and simply
// look like a value the store did not give.
AppMetadataSnapshotDto AppMetadataSnapshotDto::fromJson(const Json& json) {
  JsonIn in(json);
  // The initializers must stay in the struct's declaration order. File size is read as 64 bits
  // because an app of 3,000,000,000 bytes would not fit a 32-bit int, whose maximum is
  // 2,147,483,647.
  return {
      .uuid = in.required<QString>("uuid"),
      .appUuid = in.required<QString>("app_uuid"),
      .storeAppId = in.optional<QString>("store_app_id"),
      .registerDate = optionalTime(in, "register_date"),
      .storefront = in.required<QString>("storefront"),
      .trackName = in.required<QString>("track_name"),
      .description = in.optional<QString>("description"),
      .version = in.optional<QString>("version"),
      .releaseNotes = in.optional<QString>("release_notes"),
      .developerName = in.optional<QString>("developer_name"),
      .primaryGenre = in.required<QString>("primary_genre"),
      .genres = in.required<QList<QString>>("genres"),
      .currency = in.optional<QString>("currency"),
      .price = in.optional<double>("price"),
      .formattedPrice = in.optional<QString>("formatted_price"),
      .artworkUrl60 = in.optional<QString>("artwork_url_60"),
      .artworkUrl100 = in.optional<QString>("artwork_url_100"),
      .artworkUrl512 = in.optional<QString>("artwork_url_512"),
      .artistViewUrl = in.optional<QString>("artist_view_url"),
      .trackViewUrl = in.optional<QString>("track_view_url"),
      .sellerUrl = in.optional<QString>("seller_url"),
      .bundleId = in.optional<QString>("bundle_id"),
      .fileSizeBytes = in.optional<std::int64_t>("file_size_bytes"),
      .averageUserRating = in.optional<double>("average_user_rating"),
      .averageUserRatingForCurrentVersion = in.optional<double>("average_user_rating_for_current_version"),
      .userRatingCount = in.optional<int>("user_rating_count"),
      .userRatingCountForCurrentVersion = in.optional<int>("user_rating_count_for_current_version"),
      .contentAdvisoryRating = in.optional<QString>("content_advisory_rating"),
      .trackContentRating = in.optional<QString>("track_content_rating"),
      .minimumOsVersion = in.optional<QString>("minimum_os_version"),
      .wrapperType = in.optional<QString>("wrapper_type"),
      .kind = in.optional<QString>("kind"),
      .releaseDate = optionalTime(in, "release_date"),
      .currentVersionReleaseDate = optionalTime(in, "current_version_release_date"),
      .isGameCenterEnabled = in.optional<bool>("is_game_center_enabled"),
      .isVppDeviceBasedLicensingEnabled = in.optional<bool>("is_vpp_device_based_licensing_enabled"),
      .advisories = in.required<QList<QString>>("advisories"),
      .devices = in.required<QList<QString>>("devices"),
      .features = in.required<QList<QString>>("features"),
  };
}

// Writes under the same keys the reader expects. Optional values use put rather than putIfPresent,
// so no key is dropped by choice, and the three dates are converted with utcJson first because
// they are held as Instant values, not as text.
Json AppMetadataSnapshotDto::toJson() const {
  return JsonOut()
      .put("uuid", uuid)
      .put("app_uuid", appUuid)
      .put("store_app_id", storeAppId)
      .put("register_date", utcJson(registerDate))
      .put("storefront", storefront)
      .put("track_name", trackName)
      .put("description", description)
      .put("version", version)
      .put("release_notes", releaseNotes)
      .put("developer_name", developerName)
      .put("primary_genre", primaryGenre)
      .put("genres", genres)
      .put("currency", currency)
      .put("price", price)
      .put("formatted_price", formattedPrice)
      .put("artwork_url_60", artworkUrl60)
      .put("artwork_url_100", artworkUrl100)
      .put("artwork_url_512", artworkUrl512)
      .put("artist_view_url", artistViewUrl)
      .put("track_view_url", trackViewUrl)
      .put("seller_url", sellerUrl)
      .put("bundle_id", bundleId)
      .put("file_size_bytes", fileSizeBytes)
      .put("average_user_rating", averageUserRating)
      .put("average_user_rating_for_current_version", averageUserRatingForCurrentVersion)
      .put("user_rating_count", userRatingCount)
      .put("user_rating_count_for_current_version", userRatingCountForCurrentVersion)
      .put("content_advisory_rating", contentAdvisoryRating)
      .put("track_content_rating", trackContentRating)
      .put("minimum_os_version", minimumOsVersion)
      .put("wrapper_type", wrapperType)
      .put("kind", kind)
      .put("release_date", utcJson(releaseDate))
      .put("current_version_release_date", utcJson(currentVersionReleaseDate))
      .put("is_game_center_enabled", isGameCenterEnabled)
      .put("is_vpp_device_based_licensing_enabled", isVppDeviceBasedLicensingEnabled)
      .put("advisories", advisories)
      .put("devices", devices)
      .put("features", features)
      .json();
}

}  // namespace qv
