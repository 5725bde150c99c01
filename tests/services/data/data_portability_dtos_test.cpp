// Strict reading of the data endpoints' answers: every required key of every wire object must be
// present, not null and of its type; the few optional ones may be missing or null.
#include "entities/data/data_portability_dtos.h"
#include "entities/data/data_portability_mappers.h"

#include "data_portability_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace qv {
namespace {

// Runs one set of checks over the wire objects in a table: the sample itself must be read, and
// then each of its keys is removed, set to null and given a wrong type in turn. The reader of each
// type is wrapped in a std::function, so types without a common base fit the same table. Separate
// tests cover what the table cannot reach, namely values nested inside a key and the mapping from
// wire objects to business objects.
struct WireCase {
  const char* name;
  Json sample;
  std::function<void(const Json&)> read;
  std::set<std::string> optionalKeys;
};

// Drops the object that was read, because the table only asks whether reading throws. Dto needs a
// static fromJson that takes a Json.
template <typename Dto>
std::function<void(const Json&)> reader() {
  return [](const Json& json) { Dto::fromJson(json); };
}

// Each entry pairs a sample with the keys that may be missing or null; a key not listed there is
// treated as required.
std::vector<WireCase> wireCases() {
  return {
      {"PortableFile", test::portableFile("k", "a.csv"), reader<PortableFileDto>(), {}},
      {"CsvPreviewRow", test::previewRow(), reader<CsvPreviewRowDto>(), {"storefront", "note"}},
      {"CsvImportPreview", test::csvPreview(), reader<CsvImportPreviewDto>(), {}},
      {"CsvImportResult", test::importResult(), reader<CsvImportResultDto>(), {}},
      {"BackupSectionPreview", test::backupSection(), reader<BackupSectionPreviewDto>(), {}},
      {"BackupRestorePreview", test::backupPreview(), reader<BackupRestorePreviewDto>(), {}},
      {"BackupRestoreResult", test::restoreResult(), reader<BackupRestoreResultDto>(), {"safety_backup"}},
  };
}

class WireObject : public ::testing::TestWithParam<WireCase> {};

TEST_P(WireObject, readsItsSampleAndRefusesAMissingNullOrMistypedRequiredKey) {
  const WireCase& wire = GetParam();
  EXPECT_NO_THROW(wire.read(wire.sample));
  // The keys come from the sample, so a key the sample leaves out is not checked at all. That is
  // why samples carry optional keys as well, with null where there is no value.
  for (auto item = wire.sample.begin(); item != wire.sample.end(); ++item) {
    const std::string key = item.key();
    SCOPED_TRACE(key);
    const bool optional = wire.optionalKeys.count(key) > 0;

    // Each probe starts from a fresh copy, so exactly one key is wrong at a time and a throw can
    // be traced to it.
    Json missing = wire.sample;
    missing.erase(key);
    Json null = wire.sample;
    null[key] = nullptr;
    if (optional) {
      EXPECT_NO_THROW(wire.read(missing));
      EXPECT_NO_THROW(wire.read(null));
    } else {
      EXPECT_THROW(wire.read(missing), FormatError);
      EXPECT_THROW(wire.read(null), FormatError);
    }
    // A list holding a number fits no key: not a text, number, flag, object or list of those.
    Json mistyped = wire.sample;
    // Being optional does not excuse a wrong type: this check runs for optional and required keys
    // alike.
    mistyped[key] = Json::array({1});
    EXPECT_THROW(wire.read(mistyped), FormatError);
  }
  EXPECT_THROW(wire.read(Json()), FormatError);  // an answer without a body
  EXPECT_THROW(wire.read(Json::array()), FormatError);
}

INSTANTIATE_TEST_SUITE_P(DataEndpoints, WireObject, ::testing::ValuesIn(wireCases()),
                         [](const ::testing::TestParamInfo<WireCase>& info) { return std::string(info.param.name); });

TEST(DataWireObjects, valuesInsideAreCheckedToo) {
  Json mapping = test::csvPreview();
  // The mapping is still an object, so a check of the outer type alone would let this pass; its
  // values have to be texts too.
  mapping["mapping"]["storefront"] = 3;
  EXPECT_THROW(CsvImportPreviewDto::fromJson(mapping), FormatError);

  Json failures = test::importResult();
  // Adds a text to a list that otherwise holds objects, so one wrong element is enough to refuse
  // the whole answer.
  failures["failures"].push_back("row 5");
  EXPECT_THROW(CsvImportResultDto::fromJson(failures), FormatError);

  // Covers a text that is no date and a number in place of a text; both must be refused.
  for (const Json& date : {Json("yesterday"), Json(1714571110)}) {
    Json preview = test::backupPreview();
    preview["exported_at"] = date;
    EXPECT_THROW(BackupRestorePreviewDto::fromJson(preview), FormatError) << date.dump();
  }

  Json safety = test::restoreResult();
  safety["safety_backup"] = test::portableFile("x", "s.json");
  // The safety backup may be null, but once it is there it must be complete: optional applies to
  // the key, not to the contents of its object.
  safety["safety_backup"].erase("sha256");
  EXPECT_THROW(BackupRestoreResultDto::fromJson(safety), FormatError);
}

TEST(DataWireObjects, mapIntoTheBusinessObjectsWithIntegersTruncated) {
  Json answer = test::csvPreview();
  // Cutting off and rounding differ here: 2.9 becomes 2, where rounding would give 3.
  answer["total"] = 2.9;
  const CsvImportPreviewBo preview = CsvImportPreviewMapper::toBo(CsvImportPreviewDto::fromJson(answer));
  EXPECT_EQ(preview.previewToken, QStringLiteral("pt-1"));
  EXPECT_EQ(preview.total, 2);
  EXPECT_TRUE(preview.multiStore);
  ASSERT_EQ(preview.rows.size(), 2);
  EXPECT_EQ(preview.rows[0], (CsvPreviewRowBo{.rowNumber = 2,
                                              .keyword = QStringLiteral("fitness"),
                                              .storefront = QStringLiteral("es"),
                                              .valid = true,
                                              .duplicate = false,
                                              .errors = {}}));
  // The second sample row has no storefront key, and the missing key arrives as an empty optional,
  // not as an empty text.
  EXPECT_EQ(preview.rows[1].storefront, std::nullopt);
  EXPECT_EQ(preview.rows[1].errors, (QStringList{QStringLiteral("keyword_required"), QStringLiteral("too_short")}));

  const BackupRestorePreviewBo backup =
      BackupRestorePreviewDtoMapper::toBo(BackupRestorePreviewDto::fromJson(test::backupPreview()), QStringLiteral("e30="));
  EXPECT_EQ(backup.strategy, QStringLiteral("merge"));
  EXPECT_EQ(backup.previewToken, QStringLiteral("bt-1"));
  EXPECT_EQ(backup.totalIncoming, 10);
  EXPECT_EQ(backup.totalConflicts, 2);
  EXPECT_EQ(backup.contentBase64, QStringLiteral("e30="));
  ASSERT_EQ(backup.sections.size(), 1);
  EXPECT_EQ(backup.sections[0], (BackupSectionPreviewBo{.section = QStringLiteral("keywords"), .creates = 6, .updates = 2, .deletes = 1}));

  const CsvImportResultBo result = CsvImportResultMapper::toBo(CsvImportResultDto::fromJson(test::importResult()));
  // The failures stay plain JSON objects in the business object, with their keys unchanged.
  EXPECT_EQ(result, (CsvImportResultBo{.added = 3, .duplicate = 1, .rejected = 0, .failed = 1,
                                       .failures = {Json{{"row", 4}, {"reason", "quota"}}}}));
}

}  // namespace
}  // namespace qv
