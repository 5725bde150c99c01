// The acceptance rules of a release manifest, each alone, over releases signed in the test.
#include "services/update/update_manifest_verifier.h"

#include "core/format_error.h"
#include "support/qt_printers.h"
#include "update_test_support.h"

#include <gtest/gtest.h>

#include <functional>

namespace qv {
namespace {

// Runs UpdateManifestVerifier over responses built and signed in memory, and checks which are
// accepted, what manifest comes out and which hosts may serve an artifact. A table row can change
// a valid release at two moments: before signing, where the signature covers the change, or after
// it, where the JSON no longer agrees with what was signed. The response then goes through
// UpdateCheckDto::fromJson() and verify(), which returns or throws FormatError. Separate tests
// cover the manifest's fields, unusable public keys and the host set taken from the configuration.
const QSet<QString> kTrustedHosts{QStringLiteral("quorvanta.test"), QStringLiteral("downloads.quorvanta.test")};

// Either function may be empty, written {} in the table, and is then skipped. A row can use both:
// mandatoryAddedTrue signs an absent flag as "false" and then sends true.
struct RuleCase {
  const char* name;
  // Changes the release before it is signed: the signature stays valid.
  std::function<void(test::PublishedRelease&)> published;
  // Changes the response after signing, as a party without the key could.
  std::function<void(Json&)> altered;
  bool accepted;
};

class ManifestRuleTest : public ::testing::TestWithParam<RuleCase> {
 protected:
  // GoogleTest builds a new fixture for each row, so every row signs and verifies with its own
  // freshly generated key.
  test::TestSigningKey key;
};

TEST_P(ManifestRuleTest, acceptsOnlyASignedReleaseThatPassesEveryRule) {
  const RuleCase& c = GetParam();
  test::PublishedRelease release;
  // Has to run before response(), which computes the signature from the fields as they stand at
  // that moment. A row refused because of a change made here shows that a matching signature alone
  // is not enough.
  if (c.published) c.published(release);
  Json body = release.response(key);
  // Works on the finished JSON, whose signature still belongs to the earlier values: alteredBuild
  // sends 125 with a signature made over 121.
  if (c.altered) c.altered(body);

  const UpdateManifestVerifier verifier(key.publicKey(), kTrustedHosts);
  // Parsing stands outside the expectations below, so an exception from it fails the test. Rows
  // without a release or a schema version have to get through fromJson() and be turned down by
  // verify().
  const UpdateCheckDto check = UpdateCheckDto::fromJson(body);
  if (c.accepted) {
    EXPECT_NO_THROW(verifier.verify(check, test::testClientBuild()));
  } else {
    // An exception of a type not derived from FormatError fails the row as well.
    EXPECT_THROW(verifier.verify(check, test::testClientBuild()), FormatError);
  }
}

using Release = test::PublishedRelease;
// Returns its argument unchanged. The call turns the lambda into the std::function that RuleCase
// holds, and shows in the table at which moment the change applies.
auto published(std::function<void(Release&)> change) { return change; }
auto altered(std::function<void(Json&)> change) { return change; }
// The lambda runs after this call has returned, so it copies the value. The name is copied only as
// a pointer, which is enough for the string literals passed here. Assigning through operator[]
// also adds a key that response() did not write, as with minimum_os_version.
auto releaseKey(const char* name, Json value) {
  return altered([name, value](Json& body) { body["release"][name] = value; });
}

// Some rows sit on a boundary: the client is build 120, so the default 121 passes and 120 is
// refused. A schema version of 2.0 is signed as "2", exactly like the integer. The last argument
// puts the row's name into the test name, so names must be unique and free of blanks and
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Rules, ManifestRuleTest,
    ::testing::Values(
        RuleCase{"valid", {}, {}, true},
        RuleCase{"schemaVersionAsDecimal", published([](Release& s) { s.schemaVersion = 2.0; }), {}, true},
        RuleCase{"schemaVersionOne", published([](Release& s) { s.schemaVersion = 1; }), {}, false},
        RuleCase{"schemaVersionAbsent", published([](Release& s) { s.schemaVersion = nullptr; }), {}, false},
        RuleCase{"noRelease", {}, altered([](Json& b) { b.erase("release"); }), false},
        RuleCase{"windows", published([](Release& s) { s.platform = QStringLiteral("windows"); }), {}, false},
        RuleCase{"otherArchitecture", published([](Release& s) { s.architecture = QStringLiteral("arm64"); }), {}, false},
        RuleCase{"buildEqualToTheClients", published([](Release& s) { s.build = 120; }), {}, false},
        RuleCase{"channelStable", published([](Release& s) { s.channel = QStringLiteral("stable"); }), {}, false},
        RuleCase{"channelBeta", published([](Release& s) { s.channel = QStringLiteral("beta"); }), {}, true},
        RuleCase{"mandatoryAbsentReadsFalse", published([](Release& s) { s.mandatory = nullptr; }), {}, true},
        // Any signed value changed after signing.
        RuleCase{"alteredChannel", {}, releaseKey("channel", "beta"), false},
        RuleCase{"alteredVersion", {}, releaseKey("version", "1.4.1"), false},
        RuleCase{"alteredBuild", {}, releaseKey("build", 125), false},
        RuleCase{"alteredArtifactUrl", {}, releaseKey("artifact_url", "https://quorvanta.test/downloads/other.dmg"), false},
        RuleCase{"alteredFileSize", {}, releaseKey("file_size", 48'213'505), false},
        RuleCase{"alteredDigest", {}, releaseKey("artifact_sha256", std::string(64, 'b')), false},
        RuleCase{"alteredIdentity", {}, releaseKey("code_signing_identity", "Developer ID Application: Other"), false},
        RuleCase{"flippedMandatory", {}, altered([](Json& b) { b["mandatory"] = true; }), false},
        RuleCase{"mandatoryAddedTrue", published([](Release& s) { s.mandatory = nullptr; }),
                 altered([](Json& b) { b["mandatory"] = true; }), false},
        // Signatures that are not the release process's.
        RuleCase{"signatureNotBase64", {}, releaseKey("signature", "not base64!"), false},
        RuleCase{"signatureUnpadded", {}, altered([](Json& b) {
                   std::string s = b["release"]["signature"].get<std::string>();
                   // A 64-byte signature makes 88 base64 characters ending in "==". Cutting at the
                   // first '=' leaves 86 that still spell the same bytes, so this row shows that
                   // the padding is required.
                   b["release"]["signature"] = s.substr(0, s.find('='));
                 }), false},
        RuleCase{"signatureTooShort", {}, releaseKey("signature", QByteArray(63, 'x').toBase64().toStdString()), false},
        RuleCase{"signatureOfAnotherKey", {}, altered([](Json& b) {
                   // The message signed here equals that of the release in the body, because this
                   // row has no change before signing. Only the key differs, so the signature has
                   // the right form and length but does not match the verifier's public key.
                   const test::TestSigningKey other;
                   b["release"]["signature"] = other.signatureOf(Release().signedMessage()).toBase64().toStdString();
                 }), false},
        // Artifact links.
        RuleCase{"upperCaseTrustedHost",
                 published([](Release& s) { s.artifactUrl = QStringLiteral("https://QUORVANTA.TEST/downloads/q.dmg"); }), {},
                 true},
        RuleCase{"secondTrustedHost",
                 published([](Release& s) { s.artifactUrl = QStringLiteral("https://downloads.quorvanta.test/q.dmg"); }), {},
                 true},
        RuleCase{"otherHost", published([](Release& s) { s.artifactUrl = QStringLiteral("https://cdn.example.com/q.dmg"); }),
                 {}, false},
        RuleCase{"trustedHostAsSuffix",
                 published([](Release& s) { s.artifactUrl = QStringLiteral("https://quorvanta.test.example.com/q.dmg"); }), {},
                 false},
        RuleCase{"http", published([](Release& s) { s.artifactUrl = QStringLiteral("http://quorvanta.test/q.dmg"); }), {},
                 false},
        RuleCase{"notALink", published([](Release& s) { s.artifactUrl = QStringLiteral("quorvanta.test/q.dmg"); }), {}, false},
        // Digest, size, identity, publication time.
        RuleCase{"upperCaseDigest", published([](Release& s) { s.sha256 = s.sha256.toUpper(); }), {}, false},
        RuleCase{"shortDigest", published([](Release& s) { s.sha256.chop(1); }), {}, false},
        RuleCase{"fileSizeZero", published([](Release& s) { s.fileSize = 0; }), {}, false},
        RuleCase{"blankIdentity", published([](Release& s) { s.identity = QStringLiteral("  \t"); }), {}, false},
        RuleCase{"unreadablePublishedAt", published([](Release& s) { s.publishedAt = QStringLiteral("next tuesday"); }), {},
                 false},
        RuleCase{"publishedAtAbsent", published([](Release& s) { s.publishedAt.reset(); }), {}, true},
        // Values that are read but play no part.
        RuleCase{"minimumOsVersion", {}, releaseKey("minimum_os_version", "99.0"), true},
        RuleCase{"currentAbsent", {}, altered([](Json& b) { b.erase("current"); }), true},
        RuleCase{"currentNewerThanTheRelease", {}, altered([](Json& b) { b["current"]["build"] = 500; }), true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UpdateManifestVerifierTest, buildsTheManifestFromTheAcceptedRelease) {
  const test::TestSigningKey key;
  test::PublishedRelease release;
  release.channel = QStringLiteral("beta");
  release.mandatory = true;
  // The capital in the host and the %20 are signed as spelled here, because signedMessage() joins
  // the raw string. QUrl keeps hosts in lower case, so a message rebuilt from a parsed QUrl would
  // not match.
  release.artifactUrl = QStringLiteral("https://Quorvanta.test/downloads/Quorvanta%201.4.0.dmg");
  const Json body = release.response(key);

  const UpdateManifestBo manifest =
      UpdateManifestVerifier(key.publicKey(), kTrustedHosts).verify(UpdateCheckDto::fromJson(body), test::testClientBuild());
  // Values not set above, such as build 121, are the defaults of PublishedRelease. The expected
  // address goes through QUrl too, so both sides are compared in the same normalised form. The
  // outer parentheses keep the commas of the braced list from splitting the macro's arguments.
  EXPECT_EQ(manifest, (UpdateManifestBo{.version = QStringLiteral("1.4.0"),
                                        .build = 121,
                                        .channel = UpdateChannelBo::beta,
                                        .platform = QStringLiteral("macos"),
                                        .architecture = QStringLiteral("x64"),
                                        .artifactUrl = QUrl(release.artifactUrl),
                                        .sha256 = release.sha256,
                                        .fileSize = 48'213'504,
                                        .codeSigningIdentity = release.identity,
                                        .mandatory = true,
                                        .releaseNotes = QStringLiteral("Mejoras de estabilidad.")}));
}

TEST(UpdateManifestVerifierTest, aKeyThatIsNotAnEd25519KeyRejectsEveryRelease) {
  const test::TestSigningKey key;
  // Correctly signed and otherwise acceptable, so the configured key is the only ground for
  // refusal.
  const Json body = test::PublishedRelease().response(key);
  for (const QString& configured : {QStringLiteral("c2hvcnQ="), QString(), QStringLiteral("not a key")}) {
    // Constructor and verify() share one expectation: the test does not fix which of them reports
    // the bad key, only that no manifest is returned.
    EXPECT_THROW(UpdateManifestVerifier(configured, kTrustedHosts).verify(UpdateCheckDto::fromJson(body), test::testClientBuild()),
                 FormatError)
        << configured.toStdString();
  }
}

TEST(UpdateManifestVerifierTest, trustedHostsAreTheUpdateAndDownloadPageHostsInLowerCase) {
  AppConfig config = AppConfig::forWebHost(QStringLiteral("quorvanta.test"), QString());
  // The surrounding blanks, the capitals and the path all have to go, leaving api.quorvanta.test.
  // Lookup in a QSet is case-sensitive, so a host stored with capitals would miss the lower-case
  // host that QUrl gives for a link.
  config.updatesUrl = QStringLiteral(" https://API.Quorvanta.test/api/v1/desktop/versions/ ");
  config.downloadUrl = QStringLiteral("https://www.quorvanta.test/download/windows/");
  // Whole sets are compared, so the bare quorvanta.test passed to forWebHost() would fail the test
  // if it appeared as a third entry.
  EXPECT_EQ(trustedArtifactHosts(config),
            (QSet<QString>{QStringLiteral("api.quorvanta.test"), QStringLiteral("www.quorvanta.test")}));
}

}  // namespace
}  // namespace qv
