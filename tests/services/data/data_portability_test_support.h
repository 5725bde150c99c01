// Answers of the data endpoints as the backend writes them, shared by the wire-object and the
// service tests.
#pragma once

#include "core/json.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>

namespace qv::test {

// Supplies the endpoint paths and complete, valid JSON answers that the data tests share. Small
// builders feed larger ones: a preview holds rows, a backup preview holds a section, and a
// portable file computes its digest and size from the bytes it is given. Tests copy an answer and
// then remove or replace one key to get a faulty one, so each builder returns a fresh value.
inline const QString kPreviewCsvPath = QStringLiteral("/api/v1/desktop/data/keywords/import/preview/");
inline const QString kImportCsvPath = QStringLiteral("/api/v1/desktop/data/keywords/import/");
inline const QString kExportPath = QStringLiteral("/api/v1/desktop/data/keywords/export/");
inline const QString kBackupPath = QStringLiteral("/api/v1/desktop/data/backup/");
inline const QString kPreviewBackupPath = QStringLiteral("/api/v1/desktop/data/backup/preview/");
inline const QString kRestorePath = QStringLiteral("/api/v1/desktop/data/backup/restore/");

// The digest comes out as lower-case hex, which is how toHex writes it; a test relies on this when
// it turns the digest into upper case to have it refused.
inline std::string sha256Hex(const QByteArray& bytes) {
  return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
}

// Content, digest and size all derive from the same bytes, so the file is consistent until a test
// changes one of them. The MIME type is text/csv even when the bytes are JSON.
inline Json portableFile(const QByteArray& bytes, const std::string& name) {
  return {{"file_name", name},
          {"mime_type", "text/csv"},
          {"content_base64", bytes.toBase64().toStdString()},
          {"sha256", sha256Hex(bytes)},
          {"size_bytes", bytes.size()}};
}

inline Json previewRow() {
  return {{"row_number", 2},     {"keyword", "fitness"}, {"storefront", "es"},       {"note", nullptr},
          {"tags", {"summer"}},  {"valid", true},        {"duplicate", false},       {"errors", Json::array()}};
}

// One valid and one invalid row, in line with the counts: total 2, valid 1, rejected 1. The
// invalid row is a changed copy and also lacks its storefront, so it covers the missing optional
// key.
inline Json csvPreview() {
  Json invalid = previewRow();
  invalid["row_number"] = 3;
  invalid["keyword"] = "";
  invalid.erase("storefront");
  invalid["valid"] = false;
  invalid["errors"] = {"keyword_required", "too_short"};
  return {{"schema_version", 1},
          {"preview_token", "pt-1"},
          {"headers", {"keyword", "storefront"}},
          {"mapping", {{"keyword", "keyword"}, {"storefront", "storefront"}}},
          {"rows", {previewRow(), invalid}},
          {"total", 2},
          {"valid", 1},
          {"duplicate", 0},
          {"rejected", 1},
          {"multi_store", true}};
}

inline Json importResult() {
  return {{"added", 3},
          {"duplicate", 1},
          {"rejected", 0},
          {"failed", 1},
          {"failures", {{{"row", 4}, {"reason", "quota"}}}}};
}

inline Json backupSection() {
  return {{"section", "keywords"}, {"incoming", 10}, {"existing", 4}, {"conflicts", 2},
          {"creates", 6},          {"updates", 2},   {"deletes", 1}};
}

// The totals of 10 and 2 repeat the incoming and conflicts values of the only section.
inline Json backupPreview() {
  return {{"schema_version", 2},
          {"exported_at", "2024-05-01T13:45:10Z"},
          {"strategy", "merge"},
          {"preview_token", "bt-1"},
          {"sections", {backupSection()}},
          {"total_incoming", 10},
          {"total_conflicts", 2},
          {"requires_confirmation", true}};
}

// The safety backup is null by default; tests that need one put a portable file in its place.
inline Json restoreResult() {
  return {{"strategy", "replace"}, {"restored", 12}, {"created", 6}, {"updated", 5},
          {"deleted", 1},          {"skipped", 3},   {"safety_backup", nullptr}};
}

}  // namespace qv::test
