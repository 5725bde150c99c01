// The compiled configuration and the release check of its addresses and update key.
#include "config/app_config.h"

#include "config/app_config_error.h"

#include "support/valid_app_config.h"

#include <QByteArray>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>

namespace qv {
namespace {

// An Ed25519 public key is 32 bytes, which Base64 writes as 44 characters ending in one '='. The
// key cases below cut or alter that text: left(43) drops the last character, while left(20) + " "
// + mid(21) swaps one character for a space and so keeps the length.
const QString& kKey = test::kValidUpdatePublicKey;

// The message validate() throws, or empty when the record passes.
QString validationMessage(const AppConfig& config) {
  // Only AppConfigError is turned into text. Another exception type leaves the helper and fails
  // the running test, so it cannot pass as a validation message. A thrown error with an empty
  // message would read as a pass.
  try {
    config.validate();
    return {};
  } catch (const AppConfigError& error) {
    return error.message();
  }
}

// Gives well-formed Base64 of the wrong size. 31, 32 and 33 bytes all encode to 44 characters and
// differ only in padding ("==", "=" and none), so the cases built here can be told from a good key
// only by the decoded byte count, not by the text length.
QString keyOfBytes(int count) { return QString::fromLatin1(QByteArray(count, '\x5a').toBase64()); }

// Runs against the values built into this binary, not the fixture record, so it depends on how the
// tests are configured: a build with a flavor other than "pro" fails here.
TEST(AppConfig, theCompiledConfigurationPassesAndPutsEveryAddressOnTheWebHost) {
  const AppConfig& config = AppConfig::compiled();
  EXPECT_EQ(validationMessage(config), QString());
  EXPECT_EQ(flavorName(config.flavor), QStringLiteral("pro"));
  const QUrl api(config.apiBaseUrl);
  EXPECT_EQ(api.scheme(), QStringLiteral("https"));
  // The base address must carry no path, not even a closing slash, because QUrl reports "/" as a
  // path that is not empty.
  EXPECT_TRUE(api.path().isEmpty());
  // The loop goes over pointers, so the strings are not copied into the list. Only hosts are
  // compared here; the schemes are left to the validate() call above. A mismatch prints the
  // address that caused it.
  for (const QString* url : {&config.telemetryUrl, &config.updatesUrl, &config.documentationUrl, &config.supportUrl,
                             &config.feedbackUrl, &config.downloadUrl})
    EXPECT_EQ(QUrl(*url).host(), api.host()) << url->toStdString();
}

// Compares whole strings, so a closing slash counts: telemetry has none, while the other paths end
// in one. The addresses are written out in full instead of being joined from the base, so a
// changed path shows up here.
TEST(AppConfig, addressesKeepTheirFixedPaths) {
  const AppConfig config = test::validAppConfig();
  EXPECT_EQ(config.apiBaseUrl, QStringLiteral("https://quorvanta.test"));
  EXPECT_EQ(config.telemetryUrl, QStringLiteral("https://quorvanta.test/telemetry"));
  EXPECT_EQ(config.updatesUrl, QStringLiteral("https://quorvanta.test/api/v1/desktop/versions/"));
  EXPECT_EQ(config.documentationUrl, QStringLiteral("https://quorvanta.test/documentation/"));
  EXPECT_EQ(config.supportUrl, QStringLiteral("https://quorvanta.test/help/"));
  EXPECT_EQ(config.feedbackUrl, QStringLiteral("https://quorvanta.test/support/"));
  EXPECT_EQ(config.downloadUrl, QStringLiteral("https://quorvanta.test/download/windows/"));
}

// One row of the validation table. The change is applied to a fresh valid record, so a row holds
// just the faults it makes itself and rows cannot affect each other.
struct ConfigCase {
  // Becomes the test's name suffix through the name generator at the end of the table, so it must
  // be unique and use only letters, digits and underscores, as GoogleTest requires.
  const char* name;
  std::function<void(AppConfig&)> change;
  const char* message;  // empty: passes
};

// Has no state of its own; it only ties the suite to its parameter type.
class AppConfigValidation : public ::testing::TestWithParam<ConfigCase> {};

// Takes a valid record, breaks it as the row says and compares the single message that comes back.
// A row with two faults therefore also fixes which field is checked first.
TEST_P(AppConfigValidation, givesTheMessageOfTheFirstUnusableField) {
  AppConfig config = test::validAppConfig();
  GetParam().change(config);
  // A passing record gives a null QString and the row gives an empty one. QString's comparison
  // treats the two as equal, so "" works as the mark of success.
  EXPECT_EQ(validationMessage(config), QString::fromUtf8(GetParam().message));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AppConfigValidation,
    ::testing::Values(
        ConfigCase{"spacesAroundTheBaseUrl", [](AppConfig& c) { c.apiBaseUrl = "  https://quorvanta.test \n"; }, ""},
        ConfigCase{"privateRangeOutsideTheLocalList", [](AppConfig& c) { c.apiBaseUrl = "https://172.16.0.1"; }, ""},
        ConfigCase{"httpApi", [](AppConfig& c) { c.apiBaseUrl = "http://quorvanta.test"; },
                   "Django API URL must use HTTPS in release."},
        // Fields are checked in order: the API's scheme is reported, not the telemetry's http.
        ConfigCase{"ftpApiBeforeHttpTelemetry",
                   [](AppConfig& c) {
                     // This address has a host, so the scheme alone makes it invalid. Plain http
                     // gets the separate "must use HTTPS" message instead.
                     c.apiBaseUrl = "ftp://x";
                     c.telemetryUrl = "http://quorvanta.test/telemetry";
                   },
                   "Django API URL is not a valid HTTP(S) URL."},
        ConfigCase{"noHost", [](AppConfig& c) { c.apiBaseUrl = "https://"; }, "Django API URL is not a valid HTTP(S) URL."},
        ConfigCase{"noScheme", [](AppConfig& c) { c.apiBaseUrl = "quorvanta.test"; },
                   "Django API URL is not a valid HTTP(S) URL."},
        ConfigCase{"notAUri", [](AppConfig& c) { c.apiBaseUrl = "https://quor vanta.test"; },
                   "Django API URL is not a valid HTTP(S) URL."},
        ConfigCase{"localhost", [](AppConfig& c) { c.apiBaseUrl = "https://localhost"; },
                   "Django API URL cannot be local in release."},
        ConfigCase{"localhostWithPort", [](AppConfig& c) { c.apiBaseUrl = "https://LocalHost:8443"; },
                   "Django API URL cannot be local in release."},
        ConfigCase{"loopbackV4", [](AppConfig& c) { c.apiBaseUrl = "https://127.0.0.1"; },
                   "Django API URL cannot be local in release."},
        ConfigCase{"loopbackV6", [](AppConfig& c) { c.apiBaseUrl = "https://[::1]"; },
                   "Django API URL cannot be local in release."},
        ConfigCase{"homeNetwork", [](AppConfig& c) { c.apiBaseUrl = "https://192.168.1.10"; },
                   "Django API URL cannot be local in release."},
        ConfigCase{"privateTen", [](AppConfig& c) { c.apiBaseUrl = "https://10.0.0.5/"; },
                   "Django API URL cannot be local in release."},
        ConfigCase{"telemetryHttp", [](AppConfig& c) { c.telemetryUrl = "http://quorvanta.test/telemetry"; },
                   "telemetry URL must use HTTPS in release."},
        ConfigCase{"updatesLocal", [](AppConfig& c) { c.updatesUrl = "https://localhost/api/v1/desktop/versions/"; },
                   "updates URL cannot be local in release."},
        ConfigCase{"documentationHttp", [](AppConfig& c) { c.documentationUrl = "http://quorvanta.test/documentation/"; },
                   "documentation URL must use HTTPS in release."},
        ConfigCase{"supportInvalid", [](AppConfig& c) { c.supportUrl = "mailto:help@quorvanta.test"; },
                   "support URL is not a valid HTTP(S) URL."},
        ConfigCase{"feedbackHttp", [](AppConfig& c) { c.feedbackUrl = "http://quorvanta.test/support/"; },
                   "feedback URL must use HTTPS in release."},
        ConfigCase{"downloadEmpty", [](AppConfig& c) { c.downloadUrl = ""; }, "download URL is not a valid HTTP(S) URL."},
        // Addresses come first: a bad key is reported only once they all pass.
        ConfigCase{"addressBeforeKey",
                   [](AppConfig& c) {
                     // Both faults are real on their own: an empty key has its own message, so
                     // getting the download message shows which check ran first.
                     c.downloadUrl = "http://quorvanta.test/download/windows/";
                     c.updatePublicKey = "";
                   },
                   "download URL must use HTTPS in release."},
        ConfigCase{"keyWithSpaces", [](AppConfig& c) { c.updatePublicKey = "  " + kKey + "\n"; }, ""},
        ConfigCase{"keyOf43Characters", [](AppConfig& c) { c.updatePublicKey = kKey.left(43); },
                   "A valid Ed25519 update public key is required in pre or pro."},
        ConfigCase{"keyOf31Bytes", [](AppConfig& c) { c.updatePublicKey = keyOfBytes(31); },
                   "A valid Ed25519 update public key is required in pre or pro."},
        ConfigCase{"keyOf33Bytes", [](AppConfig& c) { c.updatePublicKey = keyOfBytes(33); },
                   "A valid Ed25519 update public key is required in pre or pro."},
        ConfigCase{"emptyKey", [](AppConfig& c) { c.updatePublicKey = " "; },
                   "A valid Ed25519 update public key is required in pre or pro."},
        ConfigCase{"keyNotBase64", [](AppConfig& c) { c.updatePublicKey = QString(43, 'a') + "!"; },
                   "A valid Ed25519 update public key is required in pre or pro."},
        ConfigCase{"keyWithInnerSpace", [](AppConfig& c) { c.updatePublicKey = kKey.left(20) + " " + kKey.mid(21); },
                   "A valid Ed25519 update public key is required in pre or pro."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv
