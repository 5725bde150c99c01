/*
 * Turns the JSON answers of the data endpoints into typed wire objects, one fromJson for each
 * kind. Every reader wraps its object in a JsonIn and takes the keys one after another, while the
 * local helpers check shapes that have no wire type of their own. Calls whose result is dropped
 * are there for their check alone: removing one would let through an answer that is refused today.
 */
#include "entities/data/data_portability_dtos.h"

#include "core/utc_time.h"

namespace qv {
namespace {

// An object whose every value is a text (the preview's column mapping).
QList<QString> readTextMap(const Json& value) {
  // Without this check a list of texts would pass the loop below, since the key is only asked for
  // when a value fails.
  if (!value.is_object()) throw FormatError(QStringLiteral("Expected an object."));
  // Only the values are collected; a key serves just to place an error. An empty object gives an
  // empty list.
  QList<QString> texts;
  for (auto item = value.begin(); item != value.end(); ++item) {
    try {
      texts.append(fromJsonValue<QString>(item.value()));
    } catch (const FormatError& error) {
      throw error.within(QString::fromStdString(item.key()));
    }
  }
  return texts;
}

Json readObject(const Json& value) {
  if (!value.is_object()) throw FormatError(QStringLiteral("Expected an object."));
  return value;
}

// Checks that each element is an object but leaves its contents unread, so the elements are passed
// on as raw JSON. A bad third element is reported within "[2]", as the index counts from 0.
QList<Json> readObjectList(const Json& value) {
  if (!value.is_array()) throw FormatError(QStringLiteral("Expected a list."));
  QList<Json> objects;
  for (std::size_t i = 0; i < value.size(); ++i) {
    try {
      objects.append(readObject(value[i]));
    } catch (const FormatError& error) {
      throw error.within(QStringLiteral("[%1]").arg(i));
    }
  }
  return objects;
}

}  // namespace

PortableFileDto PortableFileDto::fromJson(const Json& json) {
  JsonIn in(json);
  // Braced initialisers run from left to right, so the keys are read in the order written. The
  // size and digest are only copied here, not compared with the content.
  return {
      .fileName = in.required<QString>("file_name"),
      .mimeType = in.required<QString>("mime_type"),
      .contentBase64 = in.required<QString>("content_base64"),
      .sha256 = in.required<QString>("sha256"),
      .sizeBytes = in.required<std::int64_t>("size_bytes"),
  };
}

CsvPreviewRowDto CsvPreviewRowDto::fromJson(const Json& json) {
  JsonIn in(json);
  CsvPreviewRowDto row{
      .rowNumber = in.required<int>("row_number"),
      .keyword = in.required<QString>("keyword"),
      .storefront = in.optional<QString>("storefront"),
  };
  in.optional<QString>("note");
  in.required<QStringList>("tags");
  row.valid = in.required<bool>("valid");
  row.duplicate = in.required<bool>("duplicate");
  row.errors = in.required<QStringList>("errors");
  return row;
}

CsvImportPreviewDto CsvImportPreviewDto::fromJson(const Json& json) {
  JsonIn in(json);
  in.required<int>("schema_version");
  // The other fields are assigned afterwards so that the keys that are not kept can be read in
  // between. If one of those reads throws, the half-filled preview is discarded with it.
  CsvImportPreviewDto preview{.previewToken = in.required<QString>("preview_token")};
  in.required<QStringList>("headers");
  in.required("mapping", &readTextMap);
  preview.rows = in.required<QList<CsvPreviewRowDto>>("rows");
  // These four counts are the backend's own figures and are not derived from the rows, so nothing
  // here makes the total equal rows.size().
  preview.total = in.required<int>("total");
  preview.valid = in.required<int>("valid");
  preview.duplicate = in.required<int>("duplicate");
  preview.rejected = in.required<int>("rejected");
  preview.multiStore = in.required<bool>("multi_store");
  return preview;
}

CsvImportResultDto CsvImportResultDto::fromJson(const Json& json) {
  JsonIn in(json);
  return {
      .added = in.required<int>("added"),
      .duplicate = in.required<int>("duplicate"),
      .rejected = in.required<int>("rejected"),
      .failed = in.required<int>("failed"),
      .failures = in.required("failures", &readObjectList),
  };
}

BackupSectionPreviewDto BackupSectionPreviewDto::fromJson(const Json& json) {
  JsonIn in(json);
  BackupSectionPreviewDto section{.section = in.required<QString>("section")};
  in.required<int>("incoming");
  in.required<int>("existing");
  in.required<int>("conflicts");
  section.creates = in.required<int>("creates");
  section.updates = in.required<int>("updates");
  section.deletes = in.required<int>("deletes");
  return section;
}

BackupRestorePreviewDto BackupRestorePreviewDto::fromJson(const Json& json) {
  JsonIn in(json);
  in.required<int>("schema_version");
  // The date-time converter is passed as the reader, so the text has to parse as a date-time and
  // not merely be present.
  in.required("exported_at", &UtcDateTimeJsonConverter::fromText);
  BackupRestorePreviewDto preview{
      .strategy = in.required<QString>("strategy"),
      .previewToken = in.required<QString>("preview_token"),
      .sections = in.required<QList<BackupSectionPreviewDto>>("sections"),
      .totalIncoming = in.required<int>("total_incoming"),
      .totalConflicts = in.required<int>("total_conflicts"),
  };
  in.required<bool>("requires_confirmation");
  return preview;
}

BackupRestoreResultDto BackupRestoreResultDto::fromJson(const Json& json) {
  JsonIn in(json);
  in.required<QString>("strategy");
  BackupRestoreResultDto result{.restored = in.required<int>("restored")};
  in.required<int>("created");
  in.required<int>("updated");
  in.required<int>("deleted");
  result.skipped = in.required<int>("skipped");
  // A backup that is present goes through PortableFileDto's reader, which requires all five of its
  // keys.
  result.safetyBackup = in.optional<PortableFileDto>("safety_backup");
  return result;
}

}  // namespace qv
