// Throughput of the local CSV structure check on 5,000,000-byte files, UTF-8 decoding included:
// a header and 1,000 rows of about 5 KB, the same with quoted cells holding delimiters and line
// feeds, and short rows that fail at row 1,002. Decoding alone runs beside them as the baseline.
#include "core/format_error.h"
#include "services/data/csv_structure_check.h"

#include <QStringDecoder>

#include <benchmark/benchmark.h>

#include <optional>

namespace {

constexpr qsizetype kFileBytes = 5'000'000;
constexpr int kDataRows = 1'000;

// Text with some two-byte characters, as keyword notes in Spanish have.
QByteArray filler(qsizetype size) {
  static const QByteArray kPhrase = "búsqueda de apps en españa y méxico ";
  QByteArray text;
  text.reserve(size + kPhrase.size());
  while (text.size() < size) text += kPhrase;
  text.truncate(size);
  // Never end inside a two-byte character.
  while (!text.isEmpty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0xC0) text.chop(1);
  return text;
}

// A header and 1,000 rows of two cells, padded with spaces in the last cell to exactly 5,000,000
// bytes. `quoted` wraps the long cell in quotes and puts commas and line feeds inside it.
QByteArray largeRows(bool quoted) {
  const QByteArray header = "keyword,note\n";
  const qsizetype perRow = (kFileBytes - header.size()) / kDataRows;
  QByteArray text = header;
  for (int i = 0; i < kDataRows; ++i) {
    const QByteArray keyword = "keyword " + QByteArray::number(i) + ",";
    const qsizetype room = perRow - keyword.size() - 1 - (quoted ? 2 : 0);
    QByteArray cell = filler(room);
    if (quoted) {
      // Spaces only, so no two-byte character is cut.
      int replaced = 0;
      for (qsizetype at = cell.indexOf(' ', 97); at >= 0; at = cell.indexOf(' ', at + 211))
        cell[at] = replaced++ % 2 ? ',' : '\n';
      cell = '"' + cell + '"';
    }
    text += keyword + cell + "\n";
  }
  text.insert(text.size() - 1, QByteArray(kFileBytes - text.size(), ' '));
  return text;
}

// Short rows past the limit: the check stops at the line end of row 1,002.
QByteArray shortRows() {
  QByteArray text = "keyword,storefront\n";
  while (text.size() < kFileBytes) text += "fitness tracker,es\n";
  text.truncate(kFileBytes);
  return text;
}

std::optional<QString> scanFailure(const QByteArray& text) {
  try {
    qv::scanCsv(text);
    return std::nullopt;
  } catch (const qv::FormatError& error) {
    return error.message();
  }
}

void runScan(benchmark::State& state, const QByteArray& text, const std::optional<QString>& expected) {
  if (text.size() != kFileBytes) return state.SkipWithError("the generated file has the wrong size");
  if (scanFailure(text) != expected) return state.SkipWithError("the check gave another outcome");
  for (auto _ : state) {
    try {
      benchmark::DoNotOptimize(qv::scanCsv(text));
    } catch (const qv::FormatError&) {
    }
  }
  state.SetBytesProcessed(state.iterations() * text.size());
}

void BM_CsvScanLargeRows(benchmark::State& state) { runScan(state, largeRows(false), std::nullopt); }
BENCHMARK(BM_CsvScanLargeRows)->Unit(benchmark::kMillisecond);

void BM_CsvScanQuotedCellsWithDelimitersAndLineFeeds(benchmark::State& state) {
  runScan(state, largeRows(true), std::nullopt);
}
BENCHMARK(BM_CsvScanQuotedCellsWithDelimitersAndLineFeeds)->Unit(benchmark::kMillisecond);

void BM_CsvScanShortRowsFailingAtRow1002(benchmark::State& state) {
  runScan(state, shortRows(), QStringLiteral("Too many CSV rows."));
}
BENCHMARK(BM_CsvScanShortRowsFailingAtRow1002)->Unit(benchmark::kMillisecond);

// The baseline: strict decoding of the large-row file and nothing else.
void BM_Utf8DecodeOnly(benchmark::State& state) {
  const QByteArray text = largeRows(false);
  for (auto _ : state) {
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString decoded = decoder.decode(text);  // the decoder's answer is lazy until converted
    benchmark::DoNotOptimize(decoded.size());
  }
  state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_Utf8DecodeOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
