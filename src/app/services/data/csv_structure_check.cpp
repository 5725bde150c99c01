#include "services/data/csv_structure_check.h"

#include "core/format_error.h"

#include <QStringDecoder>

#include <array>

namespace qv {
namespace {

constexpr char16_t kQuote = u'"';
constexpr char16_t kLineFeed = u'\n';
constexpr char16_t kCarriageReturn = u'\r';

// The walk keeps no cell text: a row only needs its cell count, whether any cell holds something
// (blank rows are dropped) and, for the header, whether anything but white space.
class CsvWalk {
 public:
  explicit CsvWalk(QChar delimiter) : m_delimiter(delimiter.unicode()) {}

  void walk(QStringView text) {
    const qsizetype size = text.size();
    const QChar* units = text.data();
    for (qsizetype i = 0; i < size; ++i) {
      const char16_t unit = units[i].unicode();
      if (unit == kQuote) {
        if (m_quoted && i + 1 < size && units[i + 1].unicode() == kQuote) {
          append(unit);
          ++i;
        } else {
          m_quoted = !m_quoted;
        }
      } else if (m_quoted) {
        append(unit);
      } else if (unit == m_delimiter) {
        ++m_cells;
      } else if (unit == kLineFeed || unit == kCarriageReturn) {
        if (unit == kCarriageReturn && i + 1 < size && units[i + 1].unicode() == kLineFeed) ++i;
        endRow();
        if (m_retained > kMaxCsvRows) throw FormatError(QStringLiteral("Too many CSV rows."));
      } else {
        append(unit);
      }
    }
    if (m_quoted) throw FormatError(QStringLiteral("Unclosed quoted field."));
    endRow();  // the last row needs no line end, and is not counted against the limit
  }

  CsvStructure result() const {
    if (m_retained < 2 || m_blankHeader) throw FormatError(QStringLiteral("CSV requires headers and rows."));
    if (m_firstMisfit > 0)
      throw FormatError(QStringLiteral("Invalid column count at row %1.").arg(m_firstMisfit));
    return {.dataRows = m_retained - 1, .columns = m_headerColumns};
  }

 private:
  void append(char16_t unit) {
    m_rowHasText = true;
    if (!m_rowHasVisibleText && !QChar::isSpace(unit)) m_rowHasVisibleText = true;
  }

  void endRow() {
    const int cells = m_cells + 1;
    if (m_rowHasText) {
      ++m_retained;
      if (m_retained == 1) {
        m_headerColumns = cells;
        m_blankHeader = !m_rowHasVisibleText;
      } else if (cells != m_headerColumns && m_firstMisfit == 0) {
        m_firstMisfit = m_retained;
      }
    }
    m_cells = 0;
    m_rowHasText = false;
    m_rowHasVisibleText = false;
  }

  char16_t m_delimiter;
  bool m_quoted = false;
  int m_cells = 0;  // cells ended by a delimiter in the current row
  bool m_rowHasText = false;
  bool m_rowHasVisibleText = false;
  int m_retained = 0;
  int m_headerColumns = 0;
  bool m_blankHeader = false;
  int m_firstMisfit = 0;  // position among the retained rows, header = 1; 0 while all fit
};

}  // namespace

QChar detectCsvDelimiter(QStringView text) {
  qsizetype end = text.indexOf(QChar(kLineFeed));
  if (end < 0) end = text.size();
  QStringView line = text.first(end);
  if (line.endsWith(QChar(kCarriageReturn))) line.chop(1);

  static constexpr std::array<char16_t, 3> kCandidates{u',', u';', u'\t'};
  char16_t best = kCandidates[0];
  qsizetype bestCount = -1;
  for (const char16_t candidate : kCandidates) {
    const qsizetype count = line.count(QChar(candidate));
    if (count > bestCount) {
      best = candidate;
      bestCount = count;
    }
  }
  return QChar(best);
}

CsvStructure scanCsv(const QByteArray& bytes) {
  // Stateless: a sequence cut off at the end is an error, not left waiting for more input. The
  // initial byte-order mark is kept by the decoder and dropped here.
  QStringDecoder decoder(QStringConverter::Utf8,
                         QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
  const QString decoded = decoder.decode(bytes);
  if (decoder.hasError()) throw FormatError(QStringLiteral("Invalid UTF-8."));
  QStringView text(decoded);
  if (text.startsWith(QChar(0xFEFF))) text = text.sliced(1);
  if (text.contains(QChar(u'\0'))) throw FormatError(QStringLiteral("Invalid CSV."));

  CsvWalk walk(detectCsvDelimiter(text));
  walk.walk(text);
  return walk.result();
}

}  // namespace qv
