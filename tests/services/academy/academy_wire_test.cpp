// Reading the academy's wire objects and the stored form of queued progress: defaults, optional
// keys, strictness, and the mapping to what the client works with.
#include "core/format_error.h"
#include "core/utc_time.h"
#include "entities/academy/academy_mapping.h"
#include "entities/academy/academy_pending_progress.h"

#include <gtest/gtest.h>

#include <functional>

namespace qv {
namespace {

// Builds one complete lesson as JSON; most cases alter a copy of it through with() and check what
// comes out. Lessons and catalogues go through fromJson, which checks keys and types and throws
// FormatError, and then toBo, which gives the object the client works with. Stored progress takes
// the other direction first: toStored writes a record and fromStored reads it back, answering
// nullopt instead of throwing when a record is odd.
Json academyWireLessonJson() {
  return Json::parse(R"({
    "uuid": "l-1", "category_uuid": "c-1", "category_title": "Básicos", "title": "Primera clase",
    "description": "", "kind": "audio", "published_at": "2024-05-01T13:45:10+02:00",
    "duration_ms": 60000, "pages": 0, "file_version": "v3",
    "progress": {"position_ms": 1500, "page": 2, "completed": true, "revision": 7},
    "attachments": [{"uuid": "a-1", "title": "Guía", "size_bytes": 2048}, {"uuid": "a-2", "title": "Extra"}],
    "previous_uuid": null, "next_uuid": "l-2"
  })");
}

// base is taken by value, so the change touches a copy. The same catalogue or stored record can
// therefore be altered by one case after another without carrying anything over.
Json with(Json base, const std::function<void(Json&)>& change) {
  change(base);
  return base;
}

TEST(AcademyWire, aLessonMapsFieldByField) {
  const AcademyLessonBo lesson = AcademyLessonMapping::toBo(AcademyLessonDto::fromJson(academyWireLessonJson()));
  EXPECT_EQ(lesson.uuid, "l-1");
  EXPECT_EQ(lesson.categoryUuid, "c-1");
  EXPECT_EQ(lesson.categoryTitle, "Básicos");
  EXPECT_EQ(lesson.title, "Primera clase");
  EXPECT_EQ(lesson.description, "");
  EXPECT_EQ(lesson.fileVersion, "v3");
  EXPECT_TRUE(lesson.isAudio);
  // The offset is applied, not dropped: 13:45:10+02:00 is the instant 11:45:10Z.
  EXPECT_EQ(UtcEpochSeconds::fromDateTime(lesson.publishedAt).iso8601(), "2024-05-01T11:45:10Z");
  EXPECT_EQ(lesson.durationMs, 60000);
  // The braces hold position, page, completed and revision, in that order.
  EXPECT_EQ(lesson.progress, (AcademyProgressBo{1500, 2, true, 7}));
  // A fatal check, because the next lines index into the list and must not run on a shorter one.
  ASSERT_EQ(lesson.attachments.size(), 2);
  EXPECT_EQ(lesson.attachments[0], (AcademyAttachmentBo{"a-1", "Guía", 2048}));
  EXPECT_EQ(lesson.attachments[1], (AcademyAttachmentBo{"a-2", "Extra", 0})) << "no size_bytes reads as 0";
  EXPECT_EQ(lesson.previousUuid, std::nullopt);
  EXPECT_EQ(lesson.nextUuid, "l-2");
}

TEST(AcademyWire, lessonReadingRules) {
  struct Case {
    const char* name;
    std::function<void(Json&)> change;
    std::function<void(const AcademyLessonBo&)> check;
  };
  // Each row changes one point of the valid lesson, so its result can be traced to that change.
  // The kind is matched by exact case, and other spellings read as not audio instead of failing.
  // The default page is 1 while the default position and revision are 0. A fraction is cut, not
  // rounded: 1234.9 gives 1234, not 1235.
  const Case cases[] = {
      {"kind Audio is a PDF lesson", [](Json& j) { j["kind"] = "Audio"; },
       [](const AcademyLessonBo& l) { EXPECT_FALSE(l.isAudio); }},
      {"kind pdf is a PDF lesson", [](Json& j) { j["kind"] = "pdf"; },
       [](const AcademyLessonBo& l) { EXPECT_FALSE(l.isAudio); }},
      {"progress {} reads 0, 1, false, 0", [](Json& j) { j["progress"] = Json::object(); },
       [](const AcademyLessonBo& l) { EXPECT_EQ(l.progress, (AcademyProgressBo{0, 1, false, 0})); }},
      {"null progress keys take their defaults",
       [](Json& j) { j["progress"] = Json::parse(R"({"position_ms": null, "page": null, "completed": null, "revision": null})"); },
       [](const AcademyLessonBo& l) { EXPECT_EQ(l.progress, (AcademyProgressBo{0, 1, false, 0})); }},
      {"attachments null gives none", [](Json& j) { j["attachments"] = nullptr; },
       [](const AcademyLessonBo& l) { EXPECT_TRUE(l.attachments.isEmpty()); }},
      {"attachments absent gives none", [](Json& j) { j.erase("attachments"); },
       [](const AcademyLessonBo& l) { EXPECT_TRUE(l.attachments.isEmpty()); }},
      {"duration 1234.9 reads 1234", [](Json& j) { j["duration_ms"] = 1234.9; },
       [](const AcademyLessonBo& l) { EXPECT_EQ(l.durationMs, 1234); }},
      {"links absent", [](Json& j) { j.erase("previous_uuid"); j.erase("next_uuid"); },
       [](const AcademyLessonBo& l) { EXPECT_FALSE(l.previousUuid || l.nextUuid); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.check(AcademyLessonMapping::toBo(AcademyLessonDto::fromJson(with(academyWireLessonJson(), c.change))));
  }
}

TEST(AcademyWire, aMissingOrMistypedRequiredKeyFailsTheWholeAnswer) {
  // No value is converted to the expected type: the text "2" is not page 2. An empty description
  // is accepted in the base lesson, but a number there is not. One attachment without a title
  // rejects the lesson instead of being dropped from the list, and next_uuid may be null or absent
  // but not a number.
  const std::pair<const char*, std::function<void(Json&)>> cases[] = {
      {"no uuid", [](Json& j) { j.erase("uuid"); }},
      {"null title", [](Json& j) { j["title"] = nullptr; }},
      {"description a number", [](Json& j) { j["description"] = 3; }},
      {"no progress", [](Json& j) { j.erase("progress"); }},
      {"progress page a text", [](Json& j) { j["progress"]["page"] = "2"; }},
      {"invalid published_at", [](Json& j) { j["published_at"] = "yesterday"; }},
      {"duration a text", [](Json& j) { j["duration_ms"] = "60000"; }},
      {"attachment without title", [](Json& j) { j["attachments"][0].erase("title"); }},
      {"next_uuid a number", [](Json& j) { j["next_uuid"] = 4; }},
  };
  for (const auto& [name, change] : cases) {
    // toBo is not called here, so even the bad date has to be caught while reading.
    EXPECT_THROW(AcademyLessonDto::fromJson(with(academyWireLessonJson(), change)), FormatError) << name;
  }
}

TEST(AcademyWire, catalogueNeedsItsNumbersAndMayLackAWelcomeLesson) {
  const Json catalogue = {{"items", Json::array({academyWireLessonJson()})}, {"welcome", academyWireLessonJson()},
                          {"total", 12}, {"offset", 0}, {"limit", 20}};
  const AcademyCatalogueBo read = AcademyCatalogueMapping::toBo(AcademyCatalogueDto::fromJson(catalogue));
  EXPECT_EQ(read.items.size(), 1);
  // Fatal, since the next line dereferences the optional.
  ASSERT_TRUE(read.welcome);
  EXPECT_EQ(read.welcome->uuid, "l-1");
  EXPECT_EQ(read.total, 12);

  // A null welcome and an absent one both read as an empty optional.
  EXPECT_FALSE(AcademyCatalogueDto::fromJson(with(catalogue, [](Json& j) { j["welcome"] = nullptr; })).welcome);
  EXPECT_FALSE(AcademyCatalogueDto::fromJson(with(catalogue, [](Json& j) { j.erase("welcome"); })).welcome);
  for (const char* key : {"items", "total", "offset", "limit"}) {
    EXPECT_THROW(AcademyCatalogueDto::fromJson(with(catalogue, [&](Json& j) { j.erase(key); })), FormatError) << key;
  }
  EXPECT_THROW(AcademyCatalogueDto::fromJson(Json::array()), FormatError) << "not an object";
}

TEST(AcademyWire, accessAndTicketAreStrict) {
  EXPECT_EQ(AcademyAccessDto::fromJson({{"enabled", true}, {"allowed", false}}).enabled, true);
  EXPECT_THROW(AcademyAccessDto::fromJson({{"enabled", true}}), FormatError);
  // The number 1 is not taken for true.
  EXPECT_THROW(AcademyAccessDto::fromJson({{"enabled", 1}, {"allowed", false}}), FormatError);
  // A fractional lifetime loses its fraction, so 60.5 seconds become 60.
  EXPECT_EQ(AcademyTicketDto::fromJson({{"url", "/x"}, {"expires_in", 60.5}}).expiresIn, 60);
  EXPECT_THROW(AcademyTicketDto::fromJson({{"url", "/x"}}), FormatError);
  EXPECT_THROW(AcademyTicketDto::fromJson(Json()), FormatError) << "an answer without a body";
}

TEST(AcademyWire, aProgressSaveWritesItsKeysInOrder) {
  const Json body = AcademyProgressUpdateDto{"v3", {1500, 2, true, 7}}.toJson();
  // Comparing the dumped text, not a parsed object, pins the key names, their order and the number
  // format together.
  EXPECT_EQ(body.dump(), R"({"file_version":"v3","position_ms":1500,"page":2,"completed":true,"revision":7})");
}

TEST(AcademyPendingProgressStorage, storedRecordsRoundTripAndOddOnesAreSkipped) {
  const AcademyPendingProgress record{"l-1", "v3", {1500, 2, true, 7}};
  // The stored keys differ from the wire ones: version and position here, file_version and
  // position_ms in a save. Neither form can be read as the other.
  EXPECT_EQ(record.toStored().dump(),
            R"({"uuid":"l-1","version":"v3","position":1500,"page":2,"completed":true,"revision":7})");
  EXPECT_EQ(AcademyPendingProgress::fromStored(record.toStored()), record);

  // Stored numbers are read more strictly than wire ones: position 12.5 discards the record, where
  // a lesson's duration would lose its fraction. 18446744073709551615 is 2^64 - 1, more than a
  // signed 64-bit integer holds; a plain cast would turn it into -1.
  const std::pair<const char*, std::function<void(Json&)>> skipped[] = {
      {"position 12.5", [](Json& j) { j["position"] = 12.5; }},
      {"no revision", [](Json& j) { j.erase("revision"); }},
      {"page a text", [](Json& j) { j["page"] = "2"; }},
      {"completed a number", [](Json& j) { j["completed"] = 1; }},
      {"uuid null", [](Json& j) { j["uuid"] = nullptr; }},
      {"revision beyond 64 bits", [](Json& j) { j["revision"] = 18446744073709551615ULL; }},
  };
  for (const auto& [name, change] : skipped) {
    EXPECT_EQ(AcademyPendingProgress::fromStored(with(record.toStored(), change)), std::nullopt) << name;
  }
  // A value that is not an object gives nullopt too, where the wire readers throw.
  EXPECT_EQ(AcademyPendingProgress::fromStored(Json::array()), std::nullopt);
}

}  // namespace
}  // namespace qv
