// Wire objects of the data endpoints (CSV import, keyword export, backup and restore). Readers are
// strict: every key is required with its type unless noted, and keys the client does not use are
// still read, so an answer of the wrong shape fails as a whole.
#pragma once

#include "core/json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace qv {

// A file produced by the backend: base64 content and the SHA-256 of its bytes.
struct PortableFileDto {
  QString fileName{};
  QString mimeType{};
  QString contentBase64{};
  QString sha256{};
  std::int64_t sizeBytes = 0;

  static PortableFileDto fromJson(const Json& json);
  bool operator==(const PortableFileDto&) const = default;
};

// "storefront" and "note" may be missing or null; "note" and "tags" are read but not kept.
struct CsvPreviewRowDto {
  int rowNumber = 0;
  QString keyword{};
  std::optional<QString> storefront{};
  bool valid = false;
  bool duplicate = false;
  QStringList errors{};

  static CsvPreviewRowDto fromJson(const Json& json);
  bool operator==(const CsvPreviewRowDto&) const = default;
};

// "schema_version", "headers" and "mapping" (texts by text) are read but not kept.
struct CsvImportPreviewDto {
  QString previewToken{};
  QList<CsvPreviewRowDto> rows{};
  int total = 0;
  int valid = 0;
  int duplicate = 0;
  int rejected = 0;
  bool multiStore = false;

  static CsvImportPreviewDto fromJson(const Json& json);
  bool operator==(const CsvImportPreviewDto&) const = default;
};

struct CsvImportResultDto {
  int added = 0;
  int duplicate = 0;
  int rejected = 0;
  int failed = 0;
  QList<Json> failures{};  // each an object

  static CsvImportResultDto fromJson(const Json& json);
  bool operator==(const CsvImportResultDto&) const = default;
};

// "incoming", "existing" and "conflicts" are read but not kept.
struct BackupSectionPreviewDto {
  QString section{};
  int creates = 0;
  int updates = 0;
  int deletes = 0;

  static BackupSectionPreviewDto fromJson(const Json& json);
  bool operator==(const BackupSectionPreviewDto&) const = default;
};

// "schema_version", "exported_at" (a date-time text) and "requires_confirmation" are read but not
// kept.
struct BackupRestorePreviewDto {
  QString strategy{};
  QString previewToken{};
  QList<BackupSectionPreviewDto> sections{};
  int totalIncoming = 0;
  int totalConflicts = 0;

  static BackupRestorePreviewDto fromJson(const Json& json);
  bool operator==(const BackupRestorePreviewDto&) const = default;
};

// "strategy", "created", "updated" and "deleted" are read but not kept; "safety_backup" may be
// missing or null.
struct BackupRestoreResultDto {
  int restored = 0;
  int skipped = 0;
  std::optional<PortableFileDto> safetyBackup{};

  static BackupRestoreResultDto fromJson(const Json& json);
  bool operator==(const BackupRestoreResultDto&) const = default;
};

}  // namespace qv
