// Support codes shown to users: the backend's own when well-formed, else the client's.
#include "core/support_error_codes.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// Checks the two ways to a support code: built from an error code and a source key, or taken from
// an AppError that carries one. A built code joins a fixed prefix, an area chosen by the source
// and two digits chosen by the error code, so rateLimit from "keywords" gives QV-FL-KWD-04. A
// source without an area of its own falls to GEN.
TEST(SupportErrorCodes, clientCodesNameTheAreaAndTheCodeDigits) {
  struct Case {
    AppErrorCode code;
    const char* source;
    const char* expected;
  };
  for (const Case c : {Case{AppErrorCode::rateLimit, "keywords", "QV-FL-KWD-04"},
                       Case{AppErrorCode::runtime, "bootstrap_localServices", "QV-FL-STA-10"},
                       Case{AppErrorCode::validation, "bootstrap_configuration", "QV-FL-CFG-02"},
                       Case{AppErrorCode::offline, "ui_framework", "QV-FL-RUN-01"},
                       Case{AppErrorCode::unknown, "Keywords", "QV-FL-GEN-11"},  // keys are exact
                       Case{AppErrorCode::notFound, "", "QV-FL-GEN-07"}}) {
    EXPECT_EQ(SupportErrorCodes::forClient(c.code, QString::fromLatin1(c.source)), QString::fromLatin1(c.expected))
        << c.source;
  }
}

TEST(SupportErrorCodes, aWellFormedServerCodeWinsAfterNormalising) {
  struct Case {
    const char* server;
    const char* expected;
  };
  // The error code and source stay the same for every row, so each refused server code shows the
  // same fallback, QV-FL-POR-05. The first row passes because spaces are trimmed and letters
  // raised before the shape is judged.
  for (const Case c : {Case{" qv-be-aut-06 ", "QV-BE-AUT-06"},
                       Case{"QV-SC-X1Z-99", "QV-SC-X1Z-99"},
                       Case{"QV-WB-X1Z-3", "QV-FL-POR-05"},   // one digit
                       Case{"QV-XX-AUT-06", "QV-FL-POR-05"},  // unknown issuer
                       Case{"QV-BE-AU-06", "QV-FL-POR-05"},   // two-letter area
                       Case{"", "QV-FL-POR-05"}}) {
    const AppError error({.code = AppErrorCode::permission,
                          .message = QStringLiteral("x"),
                          .supportCode = QString::fromLatin1(c.server)});
    EXPECT_EQ(SupportErrorCodes::forError(error, QStringLiteral("portfolio")), QString::fromLatin1(c.expected))
        << c.server;
  }
  // An error built without a support code takes the same fallback route.
  const AppError withoutCode(AppErrorCode::offline, QStringLiteral("x"));
  EXPECT_EQ(SupportErrorCodes::forError(withoutCode, QStringLiteral("shell")), QStringLiteral("QV-FL-SHL-01"));
}

}  // namespace
}  // namespace qv
