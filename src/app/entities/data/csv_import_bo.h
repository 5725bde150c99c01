// The backend's preview of a keyword CSV file and the outcome of importing it.
#pragma once

#include "core/json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace qv {

struct CsvPreviewRowBo {
  int rowNumber = 0;
  QString keyword{};
  std::optional<QString> storefront{};
  bool valid = false;
  bool duplicate = false;
  QStringList errors{};

  bool operator==(const CsvPreviewRowBo&) const = default;
};

struct CsvImportPreviewBo {
  QString previewToken{};
  QList<CsvPreviewRowBo> rows{};
  int total = 0;
  int valid = 0;
  int duplicate = 0;
  int rejected = 0;
  bool multiStore = false;

  bool operator==(const CsvImportPreviewBo&) const = default;
};

// The picked file with its preview; the content is sent again, with the preview's token, to import.
struct PickedCsvPreviewBo {
  CsvImportPreviewBo preview{};
  QString contentBase64{};

  bool operator==(const PickedCsvPreviewBo&) const = default;
};

// An import the backend applied, or may have applied (`outcomeUnknown`: its answer never came or
// could not be read, so the counts are zero).
struct CsvImportResultBo {
  int added = 0;
  int duplicate = 0;
  int rejected = 0;
  int failed = 0;
  QList<Json> failures{};  // the backend's failure objects, uninterpreted
  bool outcomeUnknown = false;

  bool operator==(const CsvImportResultBo&) const = default;
};

}  // namespace qv
