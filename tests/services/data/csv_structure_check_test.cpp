// The local CSV structure check as one table of texts and their outcome: the structure it finds,
// or the (internal, English) message it fails with.
#include "services/data/csv_structure_check.h"

#include "core/format_error.h"

#include <gtest/gtest.h>

#include <variant>

namespace qv {
namespace {

using Outcome = std::variant<CsvStructure, const char*>;

// Feeds byte texts to scanCsv and compares what comes out with a variant that holds either the
// expected structure or the expected message. One parameterised test serves the whole table: a
// normal return must meet a structure, a FormatError must meet a message. Each entry's name
// becomes part of the test's name, so it may hold only letters, digits and underscores and has to
// be unique.
struct ScanCase {
  const char* name;
  QByteArray text;
  Outcome expected;
};

// Ends the header and each row, the last one included, so the text holds count + 1 line ends. A
// caller that wants an unended last row appends it.
QByteArray rows(const QByteArray& header, int count, const QByteArray& row, const QByteArray& ending) {
  QByteArray text = header + ending;
  for (int i = 0; i < count; ++i) text += row + ending;
  return text;
}

const char* const kNoRows = "CSV requires headers and rows.";

// A structure reads as rows without the header, then columns. Row numbers in messages count the
// header as 1 and skip blank lines, so "a,b\n1,2\n\n3" fails at row 3. The limit applies to ended
// rows: 1000 pass, 1001 fail, while 1000 plus an unended one gives 1001. An unclosed quote or too
// many rows is reported ahead of a wrong column count. Texts with a zero byte give their length,
// as the literal would otherwise end there.
const ScanCase kCases[] = {
    {"headerOnly", "a,b", kNoRows},
    {"endedHeaderOnly", "a,b\n", kNoRows},
    {"blankLinesThenOneLine", "\n\r\n\r\na,b", kNoRows},
    {"headerOfSpacesOnly", "  ,\t \n1,2", kNoRows},
    {"quotedEmptyCellsAreNoRow", "a\n\"\"", kNoRows},
    {"byteOrderMarkAndSemicolons", "\xEF\xBB\xBF" "a;b\n1;2", CsvStructure{1, 2}},
    {"tabs", "a\tb\tc\n1\t2\t3", CsvStructure{1, 3}},
    {"commaWinsATieWithSemicolon", "a;b,c\n1;2;3,4", CsvStructure{1, 2}},
    {"noCandidateMeansComma", "keyword\nbeta;gamma", CsvStructure{1, 1}},
    {"aLoneCarriageReturnDoesNotEndTheDelimiterLine", "x;y\r,,\nz", CsvStructure{1, 1}},
    {"crlfEndsOneRow", "a,b\r\n1,2\r\n", CsvStructure{1, 2}},
    {"loneLineFeedAndCarriageReturnEndRows", "a,b\n1,2\r3,4", CsvStructure{2, 2}},
    {"quotedCellsHoldDelimitersAndLineEnds", "a,b\n\"x,\ny\r\nz\r\",2\n\"q\"\"q\",3", CsvStructure{2, 2}},
    {"aDoubledQuoteAloneIsText", "a\n\"\"\"\"", CsvStructure{1, 1}},
    {"aQuoteInsideACellFlipsQuoting", "a,b\nx\"y,z\"w,2", CsvStructure{1, 2}},
    {"delimiterOnlyAndEmptyLinesAreDropped", "a,b\n,\n\n1,2\n,,\n", CsvStructure{1, 2}},
    {"aLineOfSpacesIsARow", "a,b\n   \n1,2", "Invalid column count at row 2."},
    {"aLineOfSpacesFitsAOneCellHeader", "a\n   \n1", CsvStructure{2, 1}},
    {"extraCellRightAfterHeader", "a,b\n\n1,2,3", "Invalid column count at row 2."},
    {"missingCellLater", "a,b\n1,2\n\n3", "Invalid column count at row 3."},
    {"unclosedQuote", "a,b\n\"x,1", "Unclosed quoted field."},
    {"unclosedQuoteBeforeColumnCount", "a,b\n1,2,3\n\"x", "Unclosed quoted field."},
    {"nulInARow", QByteArray("a,b\n1,\0", 7), "Invalid CSV."},
    {"nulInsideQuotes", QByteArray("a,b\n\"\0\",2", 9), "Invalid CSV."},
    {"malformedUtf8", "a,b\n\xC3\x28,1", "Invalid UTF-8."},
    {"utf8CutOffAtTheEnd", "a,b\n1,\xE2\x82", "Invalid UTF-8."},
    {"encodedSurrogate", "a,b\n\xED\xA0\x80,1", "Invalid UTF-8."},
    {"thousandEndedRows", rows("k,s", 1000, "x,y", "\n"), CsvStructure{1000, 2}},
    {"oneMoreEndedRow", rows("k,s", 1001, "x,y", "\r\n"), "Too many CSV rows."},
    {"tooManyRowsBeforeColumnCount", rows("k,s", 1001, "x", "\n"), "Too many CSV rows."},
    {"aLastRowWithoutLineEndIsNotCounted", rows("k,s", 1000, "x,y", "\n") + "x,y", CsvStructure{1001, 2}},
    {"blankLinesAreNotCounted", rows("k,s", 1000, "x,y\n", "\n"), CsvStructure{1000, 2}},
};

class CsvScan : public ::testing::TestWithParam<ScanCase> {};

TEST_P(CsvScan, givesTheStructureOrItsFailure) {
  const ScanCase& scan = GetParam();
  try {
    const CsvStructure found = scanCsv(scan.text);
    // Stops here when a message was expected, since std::get on the other alternative would throw
    // std::bad_variant_access instead of giving a readable failure.
    ASSERT_TRUE(std::holds_alternative<CsvStructure>(scan.expected)) << "passed, expected " << std::get<const char*>(scan.expected);
    EXPECT_EQ(found, std::get<CsvStructure>(scan.expected));
  } catch (const FormatError& error) {
    ASSERT_TRUE(std::holds_alternative<const char*>(scan.expected)) << "failed with " << error.message().toStdString();
    EXPECT_EQ(error.message(), QString::fromUtf8(std::get<const char*>(scan.expected)));
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, CsvScan, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ScanCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv
