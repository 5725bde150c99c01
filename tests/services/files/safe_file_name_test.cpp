// Names offered in the save dialog.
#include "services/files/safe_file_name.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// Feeds names through safeFileName and compares the file name offered in return. The table covers
// the replacement of forbidden characters, the trimming of the ends, the fallback name and the
// extension; a separate test covers the cut of a long name made of surrogate pairs.
struct NameCase {
  QString name;
  QString extension;
  QString expected;
};

class SafeFileName : public ::testing::TestWithParam<NameCase> {};

TEST_P(SafeFileName, sanitises) { EXPECT_EQ(safeFileName(GetParam().name, GetParam().extension), GetParam().expected); }

// An extension already present counts whatever its case, so "data.CSV" stays, while "backup.csv"
// saved as json gets a second one. The last case is cut to 180 units: 176 letters plus the four of
// ".csv".
INSTANTIATE_TEST_SUITE_P(
    Cases, SafeFileName,
    ::testing::Values(NameCase{"../../etc/passwd", "csv", "-..-etc-passwd.csv"},
                      NameCase{"   ", "json", "quorvanta-export.json"},
                      NameCase{"", "csv", "quorvanta-export.csv"},
                      NameCase{"...", "csv", "quorvanta-export.csv"},
                      NameCase{"..report:2026?..", "csv", "report-2026-.csv"},
                      NameCase{"data.CSV", "csv", "data.CSV"},
                      NameCase{"a\\b*c\"d<e>f|g", "json", "a-b-c-d-e-f-g.json"},
                      NameCase{QStringLiteral("line\nbreak\ttab") + QChar(0x1F), "csv", "line-break-tab-.csv"},
                      NameCase{"  informe de palabras  ", "csv", "informe de palabras.csv"},
                      NameCase{"backup.csv", "json", "backup.csv.json"},
                      NameCase{QString(200, 'a'), "csv", QString(176, 'a') + ".csv"}));

TEST(SafeFileNameLength, aLongNameKeepsItsEndWithoutSplittingACharacter) {
  // 1 + 100 emoji (two UTF-16 units each) + ".md" = 204 units; the last 180 would begin with the
  // second half of an emoji.
  const QString emoji = QString::fromUtf8("\xF0\x9F\x93\x88");
  QString name = QStringLiteral("x");
  for (int i = 0; i < 100; ++i) name += emoji;
  const QString safe = safeFileName(name, QStringLiteral("md"));
  // Cutting 204 units to 180 drops 24, the "x" and eleven and a half emoji. The orphaned half goes
  // too, leaving 88 emoji (176 units) and ".md": 179.
  EXPECT_EQ(safe.size(), 179);
  EXPECT_TRUE(safe.endsWith(emoji + QStringLiteral(".md")));
  EXPECT_TRUE(safe.front().isHighSurrogate());
}

}  // namespace
}  // namespace qv
