// Wire objects of the academy endpoints. Readers are strict: a required key that is missing or of
// another JSON type fails the whole answer. Numbers are read as any JSON number, truncated toward
// zero.
#pragma once

#include "core/clock.h"
#include "core/json.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace qv {

// Every key may be absent or null and then takes its default.
struct AcademyProgressDto {
  std::int64_t positionMs = 0;
  std::int64_t page = 1;
  bool completed = false;
  std::int64_t revision = 0;

  static AcademyProgressDto fromJson(const Json& json);
  Json toJson() const;
};

struct AcademyAttachmentDto {
  QString uuid;
  QString title;
  std::int64_t sizeBytes = 0;  // optional on the wire

  static AcademyAttachmentDto fromJson(const Json& json);
};

struct AcademyLessonDto {
  QString uuid;
  QString categoryUuid;
  QString categoryTitle;
  QString title;
  QString description;
  QString kind;  // "audio"; anything else is a PDF lesson
  Instant publishedAt{};
  std::int64_t durationMs = 0;
  std::int64_t pages = 0;
  QString fileVersion;
  AcademyProgressDto progress{};
  QList<AcademyAttachmentDto> attachments{};  // absent or null: none
  std::optional<QString> previousUuid{};
  std::optional<QString> nextUuid{};

  static AcademyLessonDto fromJson(const Json& json);
};

// Offset and limit are read (and required) but not used.
struct AcademyCatalogueDto {
  QList<AcademyLessonDto> items{};
  std::optional<AcademyLessonDto> welcome{};
  std::int64_t total = 0;
  std::int64_t offset = 0;
  std::int64_t limit = 0;

  static AcademyCatalogueDto fromJson(const Json& json);
};

struct AcademyAccessDto {
  bool enabled = false;
  bool allowed = false;

  static AcademyAccessDto fromJson(const Json& json);
};

// A short-lived address of protected media; only the URL is used.
struct AcademyTicketDto {
  QString url;
  std::int64_t expiresIn = 0;

  static AcademyTicketDto fromJson(const Json& json);
};

// The body of a progress save.
struct AcademyProgressUpdateDto {
  QString fileVersion;
  AcademyProgressDto progress{};

  Json toJson() const;
};

}  // namespace qv
