// Pages and their next-page rule, the storefront page reader, and the store metadata snapshot:
// strict reading, the writer's key order and round trip, and what the client keeps of it.
#include "core/format_error.h"
#include "core/utc_time.h"
#include "entities/catalog/app_metadata_snapshot_dto_mapper.h"
#include "entities/catalog/catalog_storefront_dto_mapper.h"

#include "support/portfolio_wire_json.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::keysOf;
using test::without;

// --- the next-page rule ---

struct NextPageCase {
  // Becomes the last part of the test's name, so it must be unique within the suite and hold only
  // letters, digits or underscores.
  const char* name;
  int count;
  int page;
  int pageSize;
  // Empty when there is no further page. The rows below write that as {}.
  std::optional<int> next;
};
// GoogleTest finds this overload by the argument's type and shows the short name in its output
// instead of the struct's raw bytes.
void PrintTo(const NextPageCase& c, std::ostream* os) { *os << c.name; }

class PageNextPage : public ::testing::TestWithParam<NextPageCase> {};

TEST_P(PageNextPage, existsExactlyWhilePageTimesSizeIsBelowTheCount) {
  const NextPageCase& c = GetParam();
  // The items stay empty on purpose: the rule depends on the three numbers alone, not on how many
  // rows were loaded.
  const PageBo<int> page{.count = c.count, .page = c.page, .pageSize = c.pageSize};
  EXPECT_EQ(page.nextPage(), c.next);
  EXPECT_EQ(page.hasNextPage(), c.next.has_value());
}

// Page 2 of 100 covers 200 rows. That is below 250 and 201, so page 3 follows, but not below 200,
// so a full last page ends the list. In the last row the product is 3,000,000,000, above INT_MAX
// at 2,147,483,647. In 32 bits it would turn negative, fall below the count and promise a page
// 30,001.
INSTANTIATE_TEST_SUITE_P(
    Pages, PageNextPage,
    ::testing::Values(NextPageCase{"middlePage", 250, 2, 100, 3}, NextPageCase{"lastPartialPage", 250, 3, 100, {}},
                      NextPageCase{"emptyList", 0, 1, 100, {}}, NextPageCase{"exactlyFull", 200, 2, 100, {}},
                      NextPageCase{"oneRowMore", 201, 2, 100, 3},
                      // page × size beyond the int range must not wrap round to a small number
                      NextPageCase{"productBeyondInt", INT_MAX, 30'000, 100'000, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- storefront pages ---

Json storefront(const char* code, const char* name) {
  // The uuid is derived from the code, so "us" gives "uuid-us" and storefronts with different
  // codes stay distinct. The std::string is needed because two plain character pointers cannot be
  // added.
  return {{"uuid", std::string("uuid-") + code}, {"code", code}, {"display_name", name}};
}

TEST(CatalogStorefrontPage, readsDecimalCountsAndMapsStorefrontsInOrder) {
  // The count is written as 250.0 to show that a decimal without a fraction is accepted where an
  // integer is expected.
  const Json body = {{"count", 250.0},
                     {"page", 2},
                     {"page_size", 100},
                     {"results", {storefront("us", "Estados Unidos"), storefront("es", "España")}}};

  const auto page = CatalogStorefrontPageDtoMapper::toBo(CatalogStorefrontPageDto::fromJson(body));

  EXPECT_EQ(page.count, 250);
  EXPECT_EQ(page.page, 2);
  EXPECT_EQ(page.pageSize, 100);
  // The paging numbers survive the mapping, so the rule still works on the result: 2 × 100 is
  // below 250, which gives page 3.
  EXPECT_EQ(page.nextPage(), 3);
  // Comparing whole lists checks order as well as content. Each mapped storefront is described by
  // its code and name, without the uuid.
  EXPECT_EQ(page.items, (QList<CatalogStorefrontBo>{{"us", "Estados Unidos"}, {"es", "España"}}));
}

struct BrokenPageCase {
  const char* name;
  Json body;
  // Empty when the body as a whole is wrong and there is no key to point at, as in the notAnObject
  // row.
  const char* field;  // where the reader says the fault is
};
void PrintTo(const BrokenPageCase& c, std::ostream* os) { *os << c.name; }

class CatalogStorefrontPageBroken : public ::testing::TestWithParam<BrokenPageCase> {};

// A single bad storefront rejects everything: in the first row the entry at index 0 is fine, yet
// the fault at index 1 still fails the read instead of being skipped.
TEST_P(CatalogStorefrontPageBroken, failsTheWholePage) {
  const BrokenPageCase& c = GetParam();
  try {
    CatalogStorefrontPageDto::fromJson(c.body);
    // FAIL records the failure and returns from the test body, so a page that was read by mistake
    // does not pass quietly.
    FAIL() << "read a broken page";
  } catch (const FormatError& error) {
    EXPECT_EQ(error.field(), QString::fromUtf8(c.field));
  }
}

// The count is fixed at 2 whatever list is passed in. Rows with one storefront or none still fail
// only at their intended field, as the reader does not compare count with the length of results.
Json pageWith(Json storefronts) {
  return {{"count", 2}, {"page", 1}, {"page_size", 100}, {"results", std::move(storefronts)}};
}

// Each body has one fault, so the reported field cannot come from another. The uuid is required
// although the mapped storefront does not show it. Json::array spells out the one-element list,
// because a lone value in braces may be taken as the value itself.
INSTANTIATE_TEST_SUITE_P(
    Bodies, CatalogStorefrontPageBroken,
    ::testing::Values(
        BrokenPageCase{"storefrontWithoutDisplayName",
                       pageWith({storefront("us", "Estados Unidos"), without(storefront("es", "España"), "display_name")}),
                       "results[1].display_name"},
        BrokenPageCase{"storefrontWithoutUuid", pageWith(Json::array({without(storefront("us", "Estados Unidos"), "uuid")})),
                       "results[0].uuid"},
        BrokenPageCase{"storefrontWithNumericCode",
                       pageWith({{{"uuid", "u"}, {"code", 840}, {"display_name", "Estados Unidos"}}}),
                       "results[0].code"},
        BrokenPageCase{"noResults", without(pageWith(Json::array()), "results"), "results"},
        BrokenPageCase{"noPageSize", without(pageWith(Json::array()), "page_size"), "page_size"},
        BrokenPageCase{"countAsText", {{"count", "2"}, {"page", 1}, {"page_size", 100}, {"results", Json::array()}},
                       "count"},
        BrokenPageCase{"notAnObject", Json(nullptr), ""}),
    [](const auto& info) { return std::string(info.param.name); });

// --- store metadata snapshots ---

const std::vector<std::string> kSnapshotKeys = {
    "uuid", "app_uuid", "store_app_id", "register_date", "storefront", "track_name", "description", "version",
    "release_notes", "developer_name", "primary_genre", "genres", "currency", "price", "formatted_price",
    "artwork_url_60", "artwork_url_100", "artwork_url_512", "artist_view_url", "track_view_url", "seller_url",
    "bundle_id", "file_size_bytes", "average_user_rating", "average_user_rating_for_current_version",
    "user_rating_count", "user_rating_count_for_current_version", "content_advisory_rating",
    "track_content_rating", "minimum_os_version", "wrapper_type", "kind", "release_date",
    "current_version_release_date", "is_game_center_enabled", "is_vpp_device_based_licensing_enabled",
    "advisories", "devices", "features"};

// These nine keys drive two checks: which keys may be null in a minimal snapshot, and the test per
// key at the end. The other 30 of the 39 are optional.
const std::vector<std::string> kRequiredSnapshotKeys = {"uuid",         "app_uuid", "storefront", "track_name",
                                                        "primary_genre", "genres",  "advisories", "devices",
                                                        "features"};

// Must supply every key of kRequiredSnapshotKeys and no other. The empty lists count as present.
// Each call builds a new object, so tests can change theirs freely.
Json requiredOnly() {
  return {{"uuid", "snap-1"},        {"app_uuid", "app-1"}, {"storefront", "us"},        {"track_name", "Lumen"},
          {"primary_genre", "Photo"}, {"genres", {"Photo"}}, {"advisories", Json::array()}, {"devices", {"iPhone"}},
          {"features", Json::array()}};
}


// Whole seconds matter: dates are written without fractions, so a finer instant would not compare
// equal after a round trip.
Instant at(std::int64_t seconds) { return Instant(std::chrono::seconds(seconds)); }

// Sets every field, because one left empty would be written as null and the round trip would prove
// nothing about its value. The false flag is deliberate too, since it must come back as false and
// not as absent.
AppMetadataSnapshotDto fullSnapshot() {
  return {.uuid = "snap-1",
          .appUuid = "app-1",
          .storeAppId = "1234567890",
          .registerDate = at(1'700'000'000),
          .storefront = "us",
          .trackName = "Lumen",
          .description = "Fotos nítidas",
          .version = "4.2.1",
          .releaseNotes = "Correcciones",
          .developerName = "Lumen Labs",
          .primaryGenre = "Photo & Video",
          .genres = {"Photo & Video", "Utilities"},
          .currency = "USD",
          .price = 2.99,
          .formattedPrice = "$2.99",
          .artworkUrl60 = "https://img.example/60.png",
          .artworkUrl100 = "https://img.example/100.png",
          .artworkUrl512 = "https://img.example/512.png",
          .artistViewUrl = "https://apps.example/dev",
          .trackViewUrl = "https://apps.example/app",
          .sellerUrl = "https://lumen.example",
          .bundleId = "com.lumen.app",
          .fileSizeBytes = 4'500'000'000,  // beyond 32 bits
          .averageUserRating = 4.65,
          .averageUserRatingForCurrentVersion = 4.5,
          .userRatingCount = 18'240,
          .userRatingCountForCurrentVersion = 310,
          .contentAdvisoryRating = "4+",
          .trackContentRating = "4+",
          .minimumOsVersion = "16.0",
          .wrapperType = "software",
          .kind = "software",
          .releaseDate = at(1'500'000'000),
          .currentVersionReleaseDate = at(1'710'000'000),
          .isGameCenterEnabled = false,
          .isVppDeviceBasedLicensingEnabled = true,
          .advisories = {"Infrequent/Mild Cartoon or Fantasy Violence"},
          .devices = {"iPhone15", "iPad"},
          .features = {"iosUniversal"}};
}

TEST(AppMetadataSnapshot, writesAll39KeysInOrderAndReadsBackEveryField) {
  const AppMetadataSnapshotDto snapshot = fullSnapshot();
  const Json written = snapshot.toJson();

  // Comparing the vectors checks names, number and order in one go, so a new key in the writer has
  // to be added to kSnapshotKeys at the same position.
  EXPECT_EQ(keysOf(written), kSnapshotKeys);
  // One date is pinned to its exact text: 1,700,000,000 seconds after the epoch. The round trip
  // alone would miss a mistake that writer and reader share.
  EXPECT_EQ(written["register_date"], "2023-11-14T22:13:20Z");
  // Through text, as the portfolio cache stores it.
  EXPECT_EQ(AppMetadataSnapshotDto::fromJson(parseJson(jsonText(written))), snapshot);
}

TEST(AppMetadataSnapshot, withOnlyRequiredKeysWritesNullsAndMapsToNoOptionalValues) {
  const AppMetadataSnapshotDto snapshot = AppMetadataSnapshotDto::fromJson(requiredOnly());
  const Json written = snapshot.toJson();
  EXPECT_EQ(keysOf(written), kSnapshotKeys);
  for (const auto& key : kSnapshotKeys) {
    const bool required = std::find(kRequiredSnapshotKeys.begin(), kRequiredSnapshotKeys.end(), key) !=
                          kRequiredSnapshotKeys.end();
    // Works in both directions: an optional key must be null and a required one must not be. An
    // empty list such as advisories is not null, so it passes as a value.
    EXPECT_EQ(written[key].is_null(), !required) << key;
  }
  // Here the optional keys are present as null, while the first read had none of them. Equal
  // results show that null and missing mean the same for an optional value.
  EXPECT_EQ(AppMetadataSnapshotDto::fromJson(written), snapshot);

  const AppMetadataSnapshotBo shown = AppMetadataSnapshotDtoMapper::toBo(snapshot);
  // Of the nine required values only the primary genre reaches the business object. Everything
  // else in it must equal its default.
  EXPECT_EQ(shown, (AppMetadataSnapshotBo{.primaryGenre = "Photo"}));
  EXPECT_TRUE(shown.artworkUrls.isEmpty());
}

TEST(AppMetadataSnapshot, keepsTheArtworkSizesItWasGivenSmallestFirst) {
  Json json = requiredOnly();
  // The largest size is added first, so the ascending keys checked below cannot simply come from
  // the order of insertion.
  json["artwork_url_512"] = "https://img.example/512.png";
  json["artwork_url_100"] = nullptr;
  json["artwork_url_60"] = "https://img.example/60.png";
  json["average_user_rating"] = 4;  // an integer reads as a double
  json["user_rating_count"] = 1200.0;

  const AppMetadataSnapshotBo shown = AppMetadataSnapshotDtoMapper::toBo(AppMetadataSnapshotDto::fromJson(json));

  // The null address for size 100 leaves no entry at all, so callers see 60 and 512 and no blank
  // in between.
  EXPECT_EQ(shown.artworkUrls.keys(), (QList<int>{60, 512}));
  EXPECT_EQ(shown.artworkUrls.value(60), "https://img.example/60.png");
  EXPECT_EQ(shown.artworkUrls.value(512), "https://img.example/512.png");
  EXPECT_EQ(shown.averageUserRating, 4.0);
  EXPECT_EQ(shown.userRatingCount, 1200);
}

TEST(AppMetadataSnapshot, readsAnUnreadableOptionalDateAsAbsentButFailsAMistypedOptionalValue) {
  Json json = requiredOnly();
  json["release_date"] = "not a date";
  EXPECT_EQ(AppMetadataSnapshotDto::fromJson(json).releaseDate, std::nullopt);

  // The bad date is still in the object. As the error must name price, this also confirms that the
  // date did not stop the read.
  json["price"] = "2.99";
  try {
    AppMetadataSnapshotDto::fromJson(json);
    FAIL() << "read a price given as text";
  } catch (const FormatError& error) {
    EXPECT_EQ(error.field(), "price");
  }
}

class AppMetadataSnapshotRequiredKey : public ::testing::TestWithParam<std::string> {};

// Each key gets its own test with two bodies, one without the key and one with it set to null.
// Unlike optional values, a required one fails both ways.
TEST_P(AppMetadataSnapshotRequiredKey, missingOrNullFailsTheSnapshot) {
  Json missing = requiredOnly();
  missing.erase(GetParam());
  Json null = requiredOnly();
  null[GetParam()] = nullptr;
  for (const Json& json : {missing, null}) {
    try {
      AppMetadataSnapshotDto::fromJson(json);
      // ADD_FAILURE does not return, unlike FAIL, so the null body is still tried when the first
      // one was wrongly accepted.
      ADD_FAILURE() << "read " << json.dump();
    } catch (const FormatError& error) {
      EXPECT_EQ(error.field(), QString::fromStdString(GetParam()));
    }
  }
}

// The keys double as test names, which works because they hold only letters and underscores. A key
// added to the list gets its test here, and requiredOnly() must then supply it.
INSTANTIATE_TEST_SUITE_P(Keys, AppMetadataSnapshotRequiredKey, ::testing::ValuesIn(kRequiredSnapshotKeys),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace qv
