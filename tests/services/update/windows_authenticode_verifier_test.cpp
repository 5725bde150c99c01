// The installer signature check as PowerShell is asked and answers, through a fake process runner.
#include "services/update/windows_authenticode_verifier.h"

#include "support/async_wait.h"
#include "support/fake_process_runner.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>

namespace qv {
namespace {

// Checks how WindowsAuthenticodeVerifier asks PowerShell about a file's signature and which
// answers it accepts, with no real process started. The fixture gives the verifier a fake runner
// and a lookup for environment variables. A test sets the runner's outcome first, then calls
// verify() and looks at the result and the recorded requests. An answer counts when the process
// ended with code 0 and printed Valid, a bar and the expected thumbprint. Other tests cover the
// encoded script, malformed identities, the program's location and the 45-second limit.
const QString kWindowsAuthenticodeVerifierThumbprint = QStringLiteral("3F2A9C0D11B84E5FA7C6D2E90B14A3C5D6E7F801");
// The same forty digits in lower case with colons. As the default identity, it makes the accepting
// tests also show that the expected side is normalised before the comparison.
const QString kWindowsAuthenticodeVerifierColonIdentity = QStringLiteral("3f:2a:9c:0d:11:b8:4e:5f:a7:c6:d2:e9:0b:14:a3:c5:d6:e7:f8:01");
const QString kPowerShell = QStringLiteral("C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe");

class AuthenticodeTest : public ::testing::Test {
 protected:
  bool verify(const QString& identity = kWindowsAuthenticodeVerifierColonIdentity) {
    // The path is relative, which lets the request test see that it is made absolute.
    return test::await(verifier.verify(QStringLiteral("updates/Quorvanta-121-x64.pkg.partial"), identity));
  }
  void answer(std::optional<int> exitCode, const QString& output) {
    processes->setOutcome(ProcessOutcome{.started = true, .exitCode = exitCode, .standardOutput = output});
  }

  std::shared_ptr<test::FakeProcessRunner> processes = test::FakeProcessRunner::create();
  QString systemRoot = QStringLiteral("C:\\Windows");
  // The lookup reads systemRoot when it is called, so a test can change the root after the
  // verifier is built. processes must stay declared before the verifier, since members are
  // initialised in declaration order.
  WindowsAuthenticodeVerifier verifier{processes, [this](const QString& name) {
                                         return name == QLatin1String("SystemRoot") ? systemRoot : QString();
                                       }};
};

TEST_F(AuthenticodeTest, runsPowerShellFromItsAbsolutePlaceWithTheEncodedScriptAndTheFileInTheEnvironment) {
  answer(0, QStringLiteral("Valid|") + kWindowsAuthenticodeVerifierThumbprint);
  EXPECT_TRUE(verify());

  // Stops the test here if nothing was run, because first() must not be called on an empty list.
  ASSERT_EQ(processes->calls().size(), 1);
  const ProcessRequest& request = processes->calls().first();
  EXPECT_EQ(request.program, kPowerShell);
  EXPECT_EQ(request.arguments, (QStringList{QStringLiteral("-NoProfile"), QStringLiteral("-NonInteractive"),
                                            QStringLiteral("-EncodedCommand"), WindowsAuthenticodeVerifier::encodedScript()}));
  // The path reaches PowerShell only through the environment, absolute.
  const QString path = QDir::toNativeSeparators(QFileInfo(QStringLiteral("updates/Quorvanta-121-x64.pkg.partial")).absoluteFilePath());
  EXPECT_EQ(request.environment, (QList<QPair<QString, QString>>{{QStringLiteral("QUORVANTA_UPDATE_ARTIFACT"), path}}));
  EXPECT_FALSE(request.arguments.join(QLatin1Char(' ')).contains(QStringLiteral("Quorvanta-121")));
  // The verdict is read from standard output, so the request has to ask for it.
  EXPECT_TRUE(request.captureOutput);
  EXPECT_EQ(request.timeLimit, std::chrono::seconds(45));
}

TEST(AuthenticodeScriptTest, isTheFixedScriptEncodedAsUtf16LittleEndianBase64) {
  const QString script = WindowsAuthenticodeVerifier::script();
  // Pins the script's length; an edit to the script has to update this number and the byte count
  // below.
  EXPECT_EQ(script.size(), 437);
  EXPECT_TRUE(script.startsWith(QStringLiteral("$ErrorActionPreference='Stop';")));
  // This line produces the "status|thumbprint" text that the answer tests imitate.
  EXPECT_TRUE(script.endsWith(QStringLiteral("[Console]::WriteLine($s.Status.ToString() + '|' + $h)")));
  // With -LiteralPath, characters such as [ and ] in a file name are not taken as wildcards.
  EXPECT_TRUE(script.contains(QStringLiteral("-LiteralPath $env:QUORVANTA_UPDATE_ARTIFACT;")));

  const QByteArray bytes = QByteArray::fromBase64(WindowsAuthenticodeVerifier::encodedScript().toLatin1());
  // Two bytes for each of the 437 characters, 874 in all. The even size also keeps bytes[i + 1] in
  // range in the loop below.
  ASSERT_EQ(bytes.size(), 2 * 437);
  QString decoded;
  // Joins each pair with the low byte first: '$' arrives as 0x24, 0x00 and gives 0x0024. The casts
  // to unsigned char prevent sign extension of bytes from 0x80 up.
  for (int i = 0; i < bytes.size(); i += 2)
    decoded.append(QChar(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                               (static_cast<unsigned char>(bytes[i + 1]) << 8))));
  EXPECT_EQ(decoded, script);
}

struct AnswerCase {
  const char* name;
  ProcessOutcome outcome;
  bool accepted;
};

// AuthenticodeTest carries no parameter, so WithParamInterface adds the one TEST_P needs while the
// fixture's members stay shared with the plain tests.
class AuthenticodeAnswerTest : public AuthenticodeTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(AuthenticodeAnswerTest, acceptsOnlyAValidSignatureWithTheExpectedThumbprint) {
  processes->setOutcome(GetParam().outcome);
  EXPECT_EQ(verify(), GetParam().accepted);
}

ProcessOutcome printed(std::optional<int> exitCode, const QString& output) {
  return ProcessOutcome{.started = true, .exitCode = exitCode, .standardOutput = output};
}

// Blanks and line breaks around the line are tolerated, but its content must match exactly: a
// lower-case status or thumbprint is refused although the identity itself may be lower case. The
// right text does not help when the exit code is 1 or absent.
INSTANTIATE_TEST_SUITE_P(
    Answers, AuthenticodeAnswerTest,
    ::testing::Values(
        AnswerCase{"valid", printed(0, QStringLiteral("Valid|") + kWindowsAuthenticodeVerifierThumbprint), true},
        AnswerCase{"validWithLineBreak", printed(0, QStringLiteral("\r\nValid|") + kWindowsAuthenticodeVerifierThumbprint + QStringLiteral("\r\n")), true},
        AnswerCase{"notSigned", printed(0, QStringLiteral("NotSigned|") + kWindowsAuthenticodeVerifierThumbprint), false},
        AnswerCase{"hashMismatch", printed(0, QStringLiteral("HashMismatch|") + kWindowsAuthenticodeVerifierThumbprint), false},
        AnswerCase{"lowerCaseStatus", printed(0, QStringLiteral("valid|") + kWindowsAuthenticodeVerifierThumbprint), false},
        AnswerCase{"otherThumbprint", printed(0, QStringLiteral("Valid|0000000000000000000000000000000000000000")), false},
        AnswerCase{"lowerCaseThumbprint", printed(0, QStringLiteral("Valid|") + kWindowsAuthenticodeVerifierThumbprint.toLower()), false},
        AnswerCase{"threeParts", printed(0, QStringLiteral("Valid|") + kWindowsAuthenticodeVerifierThumbprint + QStringLiteral("|x")), false},
        AnswerCase{"nothingPrinted", printed(0, QString()), false},
        AnswerCase{"noSignerCertificate", printed(2, QString()), false},
        AnswerCase{"validLineButFailed", printed(1, QStringLiteral("Valid|") + kWindowsAuthenticodeVerifierThumbprint), false},
        AnswerCase{"crashed", printed(std::nullopt, QStringLiteral("Valid|") + kWindowsAuthenticodeVerifierThumbprint), false},
        AnswerCase{"didNotStart", ProcessOutcome{}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AuthenticodeTest, theIdentityIsReducedToItsFortyHexadecimalDigits) {
  answer(0, QStringLiteral("Valid|") + kWindowsAuthenticodeVerifierThumbprint);
  EXPECT_TRUE(verify(kWindowsAuthenticodeVerifierThumbprint));
  // Groups of four with blanks inside and at both ends still reduce to the same forty digits.
  EXPECT_TRUE(verify(QStringLiteral(" 3f2a 9c0d 11b8 4e5f a7c6 d2e9 0b14 a3c5 d6e7 f801 ")));
  const qsizetype runs = processes->calls().size();

  // 39 or 41 digits can never be a thumbprint: nothing is started.
  EXPECT_FALSE(verify(kWindowsAuthenticodeVerifierColonIdentity.chopped(1)));
  EXPECT_FALSE(verify(kWindowsAuthenticodeVerifierColonIdentity + QStringLiteral(":0")));
  // Keeping just the hexadecimal letters of this text would leave ten, far from forty.
  EXPECT_FALSE(verify(QStringLiteral("Developer ID Application: Quorvanta")));
  EXPECT_EQ(processes->calls().size(), runs);
}

TEST_F(AuthenticodeTest, onlyAnAbsoluteSystemRootLocatesPowerShell) {
  answer(0, QStringLiteral("Valid|") + kWindowsAuthenticodeVerifierThumbprint);
  // Another drive and a trailing backslash: the expected program path has a single separator after
  // WINDOWS.
  systemRoot = QStringLiteral("D:\\WINDOWS\\");
  EXPECT_TRUE(verify());
  EXPECT_EQ(processes->calls().last().program, QStringLiteral("D:\\WINDOWS\\System32\\WindowsPowerShell\\v1.0\\powershell.exe"));
  const qsizetype runs = processes->calls().size();

  // Unset, relative or a bare name: the search path could choose the program, so none is run.
  for (const QString& root : {QString(), QStringLiteral("Windows"), QStringLiteral("\\Windows"), QStringLiteral("C:Windows")}) {
    systemRoot = root;
    EXPECT_FALSE(verify()) << root.toStdString();
  }
  EXPECT_EQ(processes->calls().size(), runs);
}

TEST_F(AuthenticodeTest, aPowerShellThatDoesNotEndWithinFortyFiveSecondsIsKilledAndRejects) {
  VirtualClock clock;
  processes->neverExit(clock);
  // Empty until verify() has finished, which keeps "still waiting" apart from "rejected".
  auto accepted = std::make_shared<std::optional<bool>>();
  // The verifier and the result are passed as parameters, not captured: the temporary lambda is
  // gone after this statement, while a coroutine keeps its parameters in its own frame.
  const Task<void> running = [](WindowsAuthenticodeVerifier* v, std::shared_ptr<std::optional<bool>> out) -> Task<void> {
    *out = co_await v->verify(QStringLiteral("a.pkg.partial"), kWindowsAuthenticodeVerifierColonIdentity);
  }(&verifier, accepted);

  // One second short of the limit there must be no result yet; the next advance reaches exactly
  // 45.
  clock.advance(std::chrono::seconds(44));
  EXPECT_FALSE(accepted->has_value());
  clock.advance(std::chrono::seconds(1));
  // The result may need turns of the event loop to arrive. The assertion also guards the double
  // dereference below, which needs a value.
  ASSERT_TRUE(test::pumpUntil([&] { return accepted->has_value(); }));
  EXPECT_FALSE(**accepted);
}

}  // namespace
}  // namespace qv
