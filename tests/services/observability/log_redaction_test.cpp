// Redaction of log data: sensitive keys at any depth, and tokens and e-mail addresses inside
// texts.
#include "services/observability/log_redaction.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

struct RedactionCase {
  const char* name;
  const char* input;     // JSON
  const char* expected;  // JSON
};

class Redaction : public ::testing::TestWithParam<RedactionCase> {};

TEST_P(Redaction, writesTheSafeForm) {
  const Json redacted = LogRedaction::sanitizeMap(parseJson(QByteArray(GetParam().input)));
  EXPECT_EQ(redacted.dump(), parseJson(QByteArray(GetParam().expected)).dump());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Redaction,
    ::testing::Values(
        RedactionCase{"keysAnyCaseAndTextsMasked",
                      R"({"ROUTE":"/x","msg":"Authorization: bearer eyJa.b.c for ana.lopez@example.es","n":5})",
                      R"({"ROUTE":"[REDACTED]","msg":"Authorization: Bearer [REDACTED] for [REDACTED_EMAIL]","n":5})"},
        RedactionCase{"keyKeepsItsCaseAndBearerIsMasked", R"({"Token":42,"query":"Bearer abc.DEF_~+/=-"})",
                      R"({"Token":"[REDACTED]","query":"Bearer [REDACTED]"})"},
        RedactionCase{"everySensitiveKey",
                      R"({"authorization":1,"access":1,"refresh":1,"token":1,"password":1,"secret":1,"license":1,
                          "note":1,"notes":1,"keyword":1,"keywords":["a"],"path":1,"route":{"a":1},"Access_Token":"x"})",
                      R"({"authorization":"[REDACTED]","access":"[REDACTED]","refresh":"[REDACTED]","token":"[REDACTED]",
                          "password":"[REDACTED]","secret":"[REDACTED]","license":"[REDACTED]","note":"[REDACTED]",
                          "notes":"[REDACTED]","keyword":"[REDACTED]","keywords":"[REDACTED]","path":"[REDACTED]",
                          "route":"[REDACTED]","Access_Token":"x"})"},
        RedactionCase{"emailInsideASentenceAndJwtInsideAUrl",
                      R"({"a":"Escribe a Ana.Lopez+qv@Example.co.uk mañana","u":"https://x.test/cb?t=eyJhbGc.eyJzdWIi.c2ln-_x&y=1"})",
                      R"({"a":"Escribe a [REDACTED_EMAIL] mañana","u":"https://x.test/cb?t=[REDACTED_TOKEN]&y=1"})"},
        // A JWT-shaped text is matched case-sensitively; an upper-case "EYJ" is not one.
        RedactionCase{"onlyRealJwtShapes", R"({"a":"EYJa.b.c","b":"xeyJa.b.c","c":"eyJa.b"})",
                      R"({"a":"EYJa.b.c","b":"xeyJa.b.c","c":"eyJa.b"})"},
        // Nested maps and lists are looked into, so a nested password does not reach the log.
        RedactionCase{"nestedMapsAndLists",
                      R"({"ctx":{"password":"x","inner":[{"Notes":"n"},"mail ana@x.es",[3,"Bearer t"]]},"meta":{"ok":true}})",
                      R"({"ctx":{"password":"[REDACTED]","inner":[{"Notes":"[REDACTED]"},"mail [REDACTED_EMAIL]",[3,"Bearer [REDACTED]"]]},"meta":{"ok":true}})"},
        RedactionCase{"otherValuesUnchangedInOrder", R"({"z":null,"b":false,"a":1.5,"n":-3})",
                      R"({"z":null,"b":false,"a":1.5,"n":-3})"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Redaction, masksInAFixedOrderSoABearerJwtIsOneBearerMask) {
  EXPECT_EQ(LogRedaction::sanitize(QStringLiteral("Authorization: BEARER eyJhbGc.eyJzdWIi.c2ln")),
            QStringLiteral("Authorization: Bearer [REDACTED]"));
  EXPECT_EQ(LogRedaction::sanitize(QStringLiteral("nada que ocultar")), QStringLiteral("nada que ocultar"));
}

}  // namespace
}  // namespace qv
