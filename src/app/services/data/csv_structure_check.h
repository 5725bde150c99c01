// The local structure check of a keyword CSV file before it is uploaded: strict UTF-8, a header and
// 1 to 1,000 data rows of the header's width. The backend validates the content itself.
#pragma once

#include <QByteArray>
#include <QChar>
#include <QStringView>

namespace qv {

struct CsvStructure {
  int dataRows = 0;
  int columns = 0;

  bool operator==(const CsvStructure&) const = default;
};

// At most this many rows are kept: a header and 1,000 data rows.
inline constexpr int kMaxCsvRows = 1'001;

// Raises FormatError with an English message ("Too many CSV rows.", "Invalid column count at row
// 3." …) that is meant for diagnostics, never for the user. Pure; safe on any thread.
CsvStructure scanCsv(const QByteArray& bytes);

// The delimiter of the text's first line (up to the first line feed): the most frequent of comma,
// semicolon and tab, a tie going to the earlier of them, so a line with none gives the comma.
QChar detectCsvDelimiter(QStringView text);

}  // namespace qv
