// Strict standard base64: only padded text of the standard alphabet decodes.
#include "core/strict_base64.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// Runs the decoder over a table of texts, where an accepted text gives its bytes and a refused one
// gives an empty optional. Each row becomes a test of its own, named after the row.
struct Base64Case {
  const char* name;
  QString text;
  std::optional<QByteArray> bytes;
};

class StrictBase64Test : public ::testing::TestWithParam<Base64Case> {};

TEST_P(StrictBase64Test, decodesOnlyPaddedStandardBase64) {
  EXPECT_EQ(decodeStrictBase64(GetParam().text), GetParam().bytes);
}

// Row names become test name suffixes, so they must be unique and free of spaces. In "+/+/" the
// four characters stand for 62, 63, 62, 63, whose 24 bits regroup into fb ff bf. "-_-_" would be
// the same bytes in the URL-safe alphabet and is refused.
INSTANTIATE_TEST_SUITE_P(
    Texts, StrictBase64Test,
    ::testing::Values(Base64Case{"wholeGroups", QStringLiteral("YWJj"), QByteArray("abc")},
                      Base64Case{"onePad", QStringLiteral("YWI="), QByteArray("ab")},
                      Base64Case{"twoPads", QStringLiteral("YQ=="), QByteArray("a")},
                      Base64Case{"plusAndSlash", QStringLiteral("+/+/"), QByteArray("\xfb\xff\xbf")},
                      Base64Case{"empty", QString(), std::nullopt},
                      Base64Case{"unpadded", QStringLiteral("YQ"), std::nullopt},
                      Base64Case{"padInTheMiddle", QStringLiteral("YQ==YWJj"), std::nullopt},
                      Base64Case{"urlSafeAlphabet", QStringLiteral("-_-_"), std::nullopt},
                      Base64Case{"innerSpace", QStringLiteral("YW Jj"), std::nullopt},
                      Base64Case{"trailingNewline", QStringLiteral("YWJj\n"), std::nullopt},
                      Base64Case{"nonLatin", QStringLiteral("YWJ\u00e9"), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv
