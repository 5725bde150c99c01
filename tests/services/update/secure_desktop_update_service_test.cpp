// The update service against a loopback backend and download server: version checks with signed
// releases, installer downloads into the cache folder, release validation and the pending-update
// record. PowerShell is a fake process runner.
#include "services/update/secure_desktop_update_service.h"

#include "services/files/platform_file_service.h"
#include "services/update/package_client_build_service.h"
#include "support/async_wait.h"
#include "support/fake_backend.h"
#include "support/fake_external_link_service.h"
#include "support/fake_package_info.h"
#include "support/fake_preference_store.h"
#include "support/fake_process_runner.h"
#include "support/valid_app_config.h"
#include "update_test_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <chrono>

namespace qv {
namespace {

// Runs the update service over real HTTP on the loopback interface. The fixture gives both HTTP
// clients an interceptor that swaps the https origin for the address held in a shared target
// string, so manifests keep their real links while requests reach the fake backend, a stalling
// server or a port nobody listens on. Each test arranges answers and fakes first and then calls
// service(), which creates the service on first use. Results are then compared with what the fakes
// recorded: requests sent, processes started, links opened and files left in the updates folder.
const QString kOrigin = QStringLiteral("https://quorvanta.test");
const QString kVersionsPath = QStringLiteral("/api/v1/desktop/versions/");
const QString kArtifactPath = QStringLiteral("/downloads/Quorvanta-1.4.0.exe");
const QString kSecureDesktopUpdateServiceThumbprint = QStringLiteral("3F2A9C0D11B84E5FA7C6D2E90B14A3C5D6E7F801");
// The same 20 bytes as the thumbprint above, in lower case and with colons. Manifests carry this
// form and the fake PowerShell answers with the other, so an accepted download also shows that
// case and separators do not matter in the comparison.
const QString kSecureDesktopUpdateServiceColonIdentity = QStringLiteral("3f:2a:9c:0d:11:b8:4e:5f:a7:c6:d2:e9:0b:14:a3:c5:d6:e7:f8:01");

// Sends calls for the product's web host to a loopback server instead, so the service keeps
// working with its real https addresses.
class RouteToLoopback final : public Interceptor {
 public:
  explicit RouteToLoopback(std::shared_ptr<QString> target) : m_target(std::move(target)) {}

  Task<RequestStep> onRequest(HttpRequest request) override {
    if (request.path.startsWith(kOrigin)) request.path = *m_target + request.path.mid(kOrigin.size());
    co_return RequestStep::next(std::move(request));
  }

 private:
  // Shared with the fixture and read on each request, so assigning to *target redirects both
  // clients even after the interceptors were added.
  std::shared_ptr<QString> m_target;
};

// Keeps the exit codes instead of ending the process, which would end the test run too.
class RecordingLifecycle final : public ApplicationLifecycleService {
 public:
  void exitProcess(int exitCode) override { exitCodes.append(exitCode); }
  QList<int> exitCodes;
};

// Answers a download with its headers and the first `sent` bytes of a body `declared` bytes long,
// then neither sends more nor closes: only a client that stops reading by itself ever finishes.
class StallingDownloadServer {
 public:
  StallingDownloadServer(qint64 declared, QByteArray sent) {
    // No port is given, so the system picks a free one and baseUrl() asks the server for it.
    m_server.listen(QHostAddress::LocalHost);
    // The lambda captures this without a context object. The connection belongs to m_server as its
    // sender and goes away with it, so it cannot outlive the captured object.
    QObject::connect(&m_server, &QTcpServer::newConnection, [this, declared, sent] {
      QTcpSocket* socket = m_server.nextPendingConnection();
      QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, declared, sent] {
        // The blank line ends the request header, and a GET has no body to wait for, so the answer
        // can be written at that point.
        if (!socket->readAll().contains("\r\n\r\n")) return;
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                      QByteArray::number(declared) + "\r\n\r\n" + sent);
      });
    });
  }
  QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }

 private:
  QTcpServer m_server;
};

// A loopback address where nothing listens.
QString refusingBaseUrl() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost);
  // Listening makes the system choose a free port. It has to be read before close(), because a
  // server that is not listening reports port 0.
  const quint16 port = probe.serverPort();
  probe.close();
  return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

QString sha256Hex(const QByteArray& bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QByteArray installerBytes() {
  QByteArray bytes;
  // A repeatable pattern of 200,000 bytes: 0, 31, 62 and so on, starting over after 251 bytes. As
  // 251 is prime, blocks of the usual power-of-two sizes do not line up with it, so a lost or
  // swapped block changes the content and the digest.
  for (int i = 0; i < 200'000; ++i) bytes.append(static_cast<char>((i * 31) % 251));
  return bytes;
}

void expectError(const AppError& error, AppErrorCode code, const QString& message, bool retryable,
                 DiagnosticAction action) {
  EXPECT_EQ(error.code(), code);
  EXPECT_EQ(error.message(), message);
  EXPECT_EQ(error.retryable(), retryable);
  // Guards the two dereferences below. ASSERT_TRUE returns from this helper only; the calling test
  // carries on, marked as failed.
  ASSERT_TRUE(error.diagnostics() && error.diagnostics()->context);
  EXPECT_EQ(error.diagnostics()->context->area, DiagnosticArea::updates);
  EXPECT_EQ(error.diagnostics()->context->action, action);
}

// Members are public so the case tables below can arrange them.
class UpdateServiceTest : public ::testing::Test {
 public:
  void SetUp() override {
    // The public half of the key that signs the test releases becomes the configured one, so a
    // release signed with `key` verifies. This has to happen before the service is created from
    // config.
    config.updatePublicKey = key.publicKey();
    mainClient->addInterceptor(std::make_shared<RouteToLoopback>(target));
    downloadClient->addInterceptor(std::make_shared<RouteToLoopback>(target));
  }

  SecureDesktopUpdateService& service() {
    // Created on demand and not in SetUp(), so that a test can first replace clientBuild or
    // preferences. Later calls return the same instance, which means such replacements have to
    // come before the first call.
    if (!m_service) {
      // The verifier gets a lookup that answers for SystemRoot alone and gives an empty string for
      // other names, plus the fake process runner, so the result does not depend on the machine
      // running the tests.
      m_service = std::make_unique<SecureDesktopUpdateService>(
          mainClient, clientBuild, config, downloadClient, files, links, preferences, lifecycle,
          std::make_shared<WindowsAuthenticodeVerifier>(
              processes, [](const QString& name) { return name == QLatin1String("SystemRoot") ? QStringLiteral("C:\\Windows") : QString(); }));
    }
    return *m_service;
  }

  void clientAtBuild(const QString& build) {
    clientBuild = std::make_shared<PackageClientBuildService>(
        std::make_shared<test::FakePackageInfo>(QStringLiteral("1.3.0"), build));
  }

  static QString updatesFolder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).filePath(QStringLiteral("updates"));
  }
  static QString installerPath() { return QDir(updatesFolder()).filePath(QStringLiteral("Quorvanta-121-x64.pkg")); }
  // Hidden and system entries are listed too, so a leftover file cannot escape the checks for an
  // empty folder. A folder that does not exist also gives an empty list.
  static QStringList updatesFolderEntries() {
    return QDir(updatesFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  }

  // A Windows release of `bytes`, as the download path receives it.
  UpdateManifestBo windowsManifest(const QByteArray& bytes) const {
    // Digest and size are worked out from `bytes`, so this manifest fits a server that sends
    // exactly those bytes. Tests for refusals then change either the manifest or what is served.
    return UpdateManifestBo{.version = QStringLiteral("1.4.0"),
                            .build = 121,
                            .platform = QStringLiteral("windows"),
                            .architecture = QStringLiteral("x64"),
                            .artifactUrl = QUrl(kOrigin + kArtifactPath),
                            .sha256 = sha256Hex(bytes),
                            .fileSize = bytes.size(),
                            .codeSigningIdentity = kSecureDesktopUpdateServiceColonIdentity};
  }
  void powerShellAnswers(const QString& status) {
    // Gives one line such as Valid, a bar and the thumbprint, ending in CR LF. The thumbprint is
    // the matching one whatever the status, so with NotSigned the status alone is the reason for a
    // refusal.
    processes->setOutcome(
        ProcessOutcome{.started = true, .exitCode = 0, .standardOutput = status + QStringLiteral("|") + kSecureDesktopUpdateServiceThumbprint + "\r\n"});
  }

  Result<DownloadedUpdateBo> download(const UpdateManifestBo& manifest) {
    // Reports are added to `progress` and not cleared between calls, so a test that downloads
    // twice sees both sequences in one list.
    return test::await(service().download(manifest, [this](UpdateDownloadProgressBo p) { progress.append(p); }));
  }

  // The order of these members matters, as they are initialised from top to bottom: the backend
  // takes the clock, the target takes the backend's address, and the clients take the network
  // manager and the clock.
  VirtualClock clock;
  test::FakeBackend backend{clock};
  std::shared_ptr<QString> target = std::make_shared<QString>(backend.baseUrl());
  std::shared_ptr<QNetworkAccessManager> network = std::make_shared<QNetworkAccessManager>();
  std::shared_ptr<HttpClient> mainClient =
      std::make_shared<HttpClient>(network, HttpClientOptions::backend(kOrigin), clock);
  std::shared_ptr<HttpClient> downloadClient = std::make_shared<HttpClient>(network, HttpClientOptions::updates(), clock);
  test::TestSigningKey key;
  AppConfig config = test::validAppConfig();
  // The running client is build 120, one below build 121 of the releases used in these tests, so
  // those count as newer.
  std::shared_ptr<ClientBuildService> clientBuild = std::make_shared<PackageClientBuildService>(
      std::make_shared<test::FakePackageInfo>(QStringLiteral("1.3.0"), QStringLiteral("120")));
  std::shared_ptr<test::FakeProcessRunner> processes = test::FakeProcessRunner::create();
  // The file service has a process runner of its own, so processes->calls() holds signature checks
  // and nothing that the file service might start.
  std::shared_ptr<FileService> files = std::make_shared<PlatformFileService>(nullptr, test::FakeProcessRunner::create());
  std::shared_ptr<test::FakeExternalLinkService> links = test::FakeExternalLinkService::create();
  std::shared_ptr<test::FakePreferenceStore> preferences = test::FakePreferenceStore::create();
  std::shared_ptr<RecordingLifecycle> lifecycle = std::make_shared<RecordingLifecycle>();
  QList<UpdateDownloadProgressBo> progress;

 private:
  // Declared last and therefore destroyed first, while the clients, fakes and configuration it was
  // created with still exist.
  std::unique_ptr<SecureDesktopUpdateService> m_service;
};

// ---- check

TEST_F(UpdateServiceTest, checkAsksWithTheClientsDescriptionAndReturnsTheVerifiedRelease) {
  test::PublishedRelease release;
  release.mandatory = true;
  // The answer is made from the release as it stands at this call, so `mandatory` has to be set
  // before it.
  backend.on("GET", kVersionsPath, test::FakeAnswer::json(release.response(key)));

  const Result<UpdateCheckBo> result = test::await(service().check(UpdateChannelBo::beta));
  ASSERT_TRUE(result.isSuccess()) << result.error().message().toStdString();
  EXPECT_EQ(result.value().currentBuild, 120);
  EXPECT_TRUE(result.value().betaEligible);
  ASSERT_TRUE(result.value().manifest);
  EXPECT_EQ(result.value().manifest->build, 121);
  EXPECT_TRUE(result.value().manifest->mandatory);
  EXPECT_EQ(result.value().manifest->artifactUrl, QUrl(release.artifactUrl));

  // An ASSERT, because first() on an empty list is not allowed.
  ASSERT_EQ(backend.requests().size(), 1);
  const test::FakeRequest& request = backend.requests().first();
  EXPECT_EQ(request.method, QStringLiteral("GET"));
  EXPECT_EQ(request.headers.value(QStringLiteral("Cache-Control")), QStringLiteral("no-cache"));
  // Platform and architecture are fixed values of the client build service, not those of the host.
  // Comparing with a whole list makes a repeated parameter fail as well as a missing one.
  EXPECT_EQ(request.queryValues(QStringLiteral("platform")), QStringList{QStringLiteral("macos")});
  EXPECT_EQ(request.queryValues(QStringLiteral("architecture")), QStringList{QStringLiteral("x64")});
  EXPECT_EQ(request.queryValues(QStringLiteral("current_version")), QStringList{QStringLiteral("1.3.0")});
  EXPECT_EQ(request.queryValues(QStringLiteral("current_build")), QStringList{QStringLiteral("120")});
  EXPECT_EQ(request.queryValues(QStringLiteral("channel")), QStringList{QStringLiteral("beta")});

  // A second check on the same service shows that the channel is taken from each call and not kept
  // from the first.
  test::await(service().check(UpdateChannelBo::production));
  EXPECT_EQ(backend.requests().last().queryValues(QStringLiteral("channel")), QStringList{QStringLiteral("production")});
}

TEST_F(UpdateServiceTest, aResponseWithoutAReleaseMeansNoNewerRelease) {
  backend.on("GET", kVersionsPath,
             test::FakeAnswer::json({{"status", "up_to_date"}, {"beta_eligible", false}, {"schema_version", 2}}));
  const Result<UpdateCheckBo> result = test::await(service().check(UpdateChannelBo::production));
  ASSERT_TRUE(result.isSuccess());
  // Compares the whole result. `manifest` is not named, so its default of no release is compared
  // too, and the 120 comes from the client because the answer holds no build.
  EXPECT_EQ(result.value(), (UpdateCheckBo{.currentBuild = 120, .betaEligible = false}));
}

TEST_F(UpdateServiceTest, withoutAConfiguredKeyNothingIsAsked) {
  // A key of nothing but spaces and a tab has to count as missing, just like QString().
  for (const QString& blank : {QString(), QStringLiteral("  \t ")}) {
    config.updatePublicKey = blank;
    // Created directly from the changed config, because service() keeps one instance and could not
    // serve both rounds of the loop.
    SecureDesktopUpdateService unconfigured(mainClient, clientBuild, config, downloadClient, files, links, preferences);
    const Result<UpdateCheckBo> result = test::await(unconfigured.check(UpdateChannelBo::production));
    ASSERT_TRUE(result.isFailure());
    expectError(result.error(), AppErrorCode::serviceUnavailable,
                QStringLiteral("La comprobación segura de actualizaciones no está configurada."), false,
                DiagnosticAction::check);
  }
  // Looks at both rounds together: the refusal comes before anything is sent. It is not retryable,
  // since asking again would not supply a key.
  EXPECT_TRUE(backend.requests().isEmpty());
}

struct CheckFailureCase {
  const char* name;
  std::function<void(UpdateServiceTest&)> arrange;  // given the fixture: answers the version check
  AppErrorCode code;
  // True for failures of the HTTP exchange: the error then has this row's code and the check text,
  // and may be retried. False for answers that arrived but cannot be accepted: the test then
  // expects `unknown` with the generic text and does not read `code`.
  bool transport;
};

// Each row runs with a new fixture, so an answer, a changed target or a key from one row cannot
// reach the next.
class UpdateCheckFailureTest : public UpdateServiceTest, public ::testing::WithParamInterface<CheckFailureCase> {};

TEST_P(UpdateCheckFailureTest, failsWithTheCheckTextForTransportFailuresAndTheGenericOneOtherwise) {
  // Has to come before the check, because it sets the answer or moves the target that the request
  // will use.
  GetParam().arrange(*this);
  const Result<UpdateCheckBo> result = test::await(service().check(UpdateChannelBo::production));
  ASSERT_TRUE(result.isFailure());
  if (GetParam().transport) {
    expectError(result.error(), GetParam().code, QStringLiteral("No hemos podido comprobar las actualizaciones."), true,
                DiagnosticAction::check);
  } else {
    expectError(result.error(), AppErrorCode::unknown,
                QStringLiteral("No hemos podido completar la operación. Inténtalo de nuevo."), false,
                DiagnosticAction::check);
  }
}

// Turns a function that makes an answer into an arrange step. The answer is made when the row runs
// and not when the table is built, because a signed body needs the key of that row's fixture.
auto answers(std::function<test::FakeAnswer(UpdateServiceTest&)> make) {
  return [make](UpdateServiceTest& t) { t.backend.on("GET", kVersionsPath, make(t)); };
}

INSTANTIATE_TEST_SUITE_P(
    Failures, UpdateCheckFailureTest,
    ::testing::Values(
        CheckFailureCase{"upgradeRequired", answers([](auto&) {
                           // The server answered, yet this still counts as a failure of the
                           // exchange: conflict with the retryable check text.
                           return test::FakeAnswer::json({{"error", {{"code", "APP_UPDATE_REQUIRED"}}}}, 426);
                         }),
                         AppErrorCode::conflict, true},
        CheckFailureCase{"connectionRefused", [](UpdateServiceTest& t) { *t.target = refusingBaseUrl(); },
                         AppErrorCode::offline, true},
        CheckFailureCase{"serverError", answers([](auto&) { return test::FakeAnswer::empty(503); }),
                         AppErrorCode::offline, true},
        CheckFailureCase{"wrongSignature", answers([](UpdateServiceTest& t) {
                           Json body = test::PublishedRelease().response(t.key);
                           // Changed after response() signed the body, so the version and the
                           // signature no longer belong together.
                           body["release"]["version"] = "1.4.1";
                           return test::FakeAnswer::json(body);
                         }),
                         AppErrorCode::unknown, false},
        CheckFailureCase{"rejectedRelease", answers([](UpdateServiceTest& t) {
                           test::PublishedRelease windows;
                           // Correctly signed, but for windows while the client asks for macos. A
                           // good signature does not make a release for another platform
                           // acceptable.
                           windows.platform = QStringLiteral("windows");
                           return test::FakeAnswer::json(windows.response(t.key));
                         }),
                         AppErrorCode::unknown, false},
        CheckFailureCase{"noBody", answers([](auto&) { return test::FakeAnswer::empty(200); }),
                         AppErrorCode::unknown, false},
        CheckFailureCase{"wrongShape", answers([](auto&) {
                           // beta_eligible is text where a boolean is expected; it must not be
                           // read as yes.
                           return test::FakeAnswer::json({{"status", "ok"}, {"beta_eligible", "yes"}});
                         }),
                         AppErrorCode::unknown, false},
        CheckFailureCase{"releaseOfTheWrongShape", answers([](UpdateServiceTest& t) {
                           Json body = test::PublishedRelease().response(t.key);
                           // A size sent as text is refused even though its digits could be read
                           // as a number.
                           body["release"]["file_size"] = "48213504";
                           return test::FakeAnswer::json(body);
                         }),
                         AppErrorCode::unknown, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- download

TEST_F(UpdateServiceTest, downloadKeepsTheVerifiedInstallerUnderItsFinalNameAndReportsProgress) {
  const QByteArray bytes = installerBytes();
  backend.on("GET", kArtifactPath, test::FakeAnswer::text(bytes));
  powerShellAnswers(QStringLiteral("Valid"));
  // Leftovers of an earlier attempt and an earlier download of the same build are replaced.
  QDir().mkpath(updatesFolder());
  for (const QString& leftover : {installerPath(), installerPath() + QStringLiteral(".partial")}) {
    QFile file(leftover);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // If new bytes were appended to this text, or the existing file kept the download from taking
    // its final name, the content comparison below would fail.
    file.write("stale");
  }

  const UpdateManifestBo manifest = windowsManifest(bytes);
  const Result<DownloadedUpdateBo> result = download(manifest);
  ASSERT_TRUE(result.isSuccess()) << result.error().message().toStdString();
  EXPECT_EQ(result.value(), DownloadedUpdateBo{manifest});

  // One entry means the partial file is gone as well, not just that the installer exists.
  EXPECT_EQ(updatesFolderEntries(), QStringList{QStringLiteral("Quorvanta-121-x64.pkg")});
  QFile installer(installerPath());
  ASSERT_TRUE(installer.open(QIODevice::ReadOnly));
  EXPECT_EQ(installer.readAll(), bytes);

  ASSERT_FALSE(progress.isEmpty());
  // The last report has to be a complete one: 1.0, with both byte counts at 200,000.
  EXPECT_EQ(progress.last(), (UpdateDownloadProgressBo{1.0, bytes.size(), bytes.size()}));
  // Starts at 1 because each report is compared with the one before it. The same count twice is
  // allowed, a step back is not.
  for (qsizetype i = 1; i < progress.size(); ++i) EXPECT_GE(progress[i].receivedBytes, progress[i - 1].receivedBytes);

  ASSERT_EQ(backend.requests().size(), 1);
  EXPECT_EQ(backend.requests().first().headers.value(QStringLiteral("Cache-Control")), QStringLiteral("no-cache"));
  // The signature was checked on the file before it got its final name.
  ASSERT_EQ(processes->calls().size(), 1);
  // The path reaches PowerShell as the value of the first environment entry, with native
  // separators. A verifier that puts another entry first would break this expectation.
  EXPECT_EQ(processes->calls().first().environment.first().second,
            QDir::toNativeSeparators(installerPath() + QStringLiteral(".partial")));
}

struct RejectedDownloadCase {
  const char* name;
  int bytesMissing;       // the server sends the installer without its last bytes
  // False publishes the digest of some other text while the installer itself arrives complete, so
  // size and signature still fit.
  bool publishedDigestOk;
  QString powerShellStatus;
  const char* code;
  const char* message;
};

class RejectedDownloadTest : public UpdateServiceTest, public ::testing::WithParamInterface<RejectedDownloadCase> {};

TEST_P(RejectedDownloadTest, failsWithTheVerificationDetailAndLeavesNoFile) {
  const RejectedDownloadCase& c = GetParam();
  const QByteArray bytes = installerBytes();
  // chopped(0) serves the whole installer, chopped(1) serves 199,999 bytes. The manifest is made
  // from the full bytes either way, so the published size stays 200,000.
  backend.on("GET", kArtifactPath, test::FakeAnswer::text(bytes.chopped(c.bytesMissing)));
  powerShellAnswers(c.powerShellStatus);
  UpdateManifestBo manifest = windowsManifest(bytes);
  if (!c.publishedDigestOk) manifest.sha256 = sha256Hex("another installer");

  const Result<DownloadedUpdateBo> result = download(manifest);
  ASSERT_TRUE(result.isFailure());
  const QString message = QString::fromUtf8(c.message);
  expectError(result.error(), AppErrorCode::validation, message, true, DiagnosticAction::download);
  // The text is the same in the error and in its single detail, so the detail's code is what a
  // caller can use to tell the refusals apart.
  EXPECT_EQ(result.error().details(),
            (QList<AppErrorDetail>{AppErrorDetail{.code = QString::fromUtf8(c.code), .message = message}}));
  // Refused bytes must not stay on disk, not even under the partial name. The names found are
  // printed if the check fails.
  EXPECT_TRUE(updatesFolderEntries().isEmpty()) << updatesFolderEntries().join(QLatin1Char(',')).toStdString();
}

// The rows follow the order of the checks. With a byte missing the digest is wrong too, so
// artifact_size_mismatch in the first row shows that size is compared before content. The second
// row has the right size and a Valid signature, which leaves the digest as the cause. In the
// third, size and digest fit and only PowerShell's status refuses the file.
INSTANTIATE_TEST_SUITE_P(
    Checks, RejectedDownloadTest,
    ::testing::Values(
        RejectedDownloadCase{"oneByteShort", 1, true, QStringLiteral("Valid"), "artifact_size_mismatch",
                             "La descarga de la actualización no tiene el tamaño publicado. Vuelve a descargarla."},
        RejectedDownloadCase{"otherContent", 0, false, QStringLiteral("Valid"), "artifact_checksum_mismatch",
                             "El contenido descargado no coincide con la actualización publicada. Vuelve a descargarla."},
        RejectedDownloadCase{"notSigned", 0, true, QStringLiteral("NotSigned"), "artifact_signature_invalid",
                             "No hemos podido validar la firma del instalador de la actualización. No se instalará el "
                             "archivo."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateServiceTest, aDownloadGrowingPastThePublishedSizeIsStoppedThere) {
  // The manifest publishes 4096 bytes, the server sends 4097 and announces 10,000,000. The limit
  // that stops the client therefore has to be the published size and not the Content-Length.
  const QByteArray bytes = installerBytes().left(4096);
  // One byte more than published has arrived and the server claims much more is coming; the test
  // can only end if the client stops on its own.
  StallingDownloadServer server(10'000'000, bytes + "x");
  *target = server.baseUrl();
  powerShellAnswers(QStringLiteral("Valid"));

  const Result<DownloadedUpdateBo> result = download(windowsManifest(bytes));
  ASSERT_TRUE(result.isFailure());
  // value(0) gives an empty detail when the list is empty, so a missing detail fails this line
  // instead of crashing the test.
  EXPECT_EQ(result.error().details().value(0).code, QStringLiteral("artifact_size_mismatch"));
  expectError(result.error(), AppErrorCode::validation,
              QStringLiteral("La descarga de la actualización no tiene el tamaño publicado. Vuelve a descargarla."), true,
              DiagnosticAction::download);
  EXPECT_TRUE(updatesFolderEntries().isEmpty());
  // A file already refused for its size is not passed to the signature check, although the fake
  // would have answered Valid.
  EXPECT_TRUE(processes->calls().isEmpty());
  // The surplus byte is not reported either: no report may go above 4096, so the shown progress
  // cannot pass the published size.
  for (const UpdateDownloadProgressBo& p : progress) EXPECT_LE(p.receivedBytes, bytes.size());
}

TEST_F(UpdateServiceTest, aDownloadThatFailsOnTheWayIsAConnectionFailure) {
  // An answered 404 ends as `offline` with the connection text, while a body that arrives and then
  // fails its checks ends as `validation`.
  backend.on("GET", kArtifactPath, test::FakeAnswer::empty(404));
  const Result<DownloadedUpdateBo> result = download(windowsManifest(installerBytes()));
  ASSERT_TRUE(result.isFailure());
  expectError(result.error(), AppErrorCode::offline,
              QStringLiteral("No hemos podido descargar la actualización. Comprueba tu conexión."), true,
              DiagnosticAction::download);
  EXPECT_TRUE(updatesFolderEntries().isEmpty());
}

TEST_F(UpdateServiceTest, artifactsFromAnUntrustedOriginAreNeitherDownloadedNorOpened) {
  const QString untrustedMessage = QStringLiteral("El origen de la actualización no es válido.");
  // The first link has another host, the second the right host without https, so both parts of the
  // origin have to match.
  for (const QString& link : {QStringLiteral("https://cdn.example.com/Quorvanta.exe"),
                              QStringLiteral("http://quorvanta.test/downloads/Quorvanta.exe")}) {
    UpdateManifestBo manifest = windowsManifest(installerBytes());
    manifest.artifactUrl = QUrl(link);
    const Result<DownloadedUpdateBo> downloaded = download(manifest);
    ASSERT_TRUE(downloaded.isFailure());
    expectError(downloaded.error(), AppErrorCode::validation, untrustedMessage, false, DiagnosticAction::download);

    // openMacDownload() also refuses releases for other platforms. With macos set here, the origin
    // is the only thing left to refuse.
    manifest.platform = QStringLiteral("macos");
    const Result<void> opened = test::await(service().openMacDownload(manifest));
    ASSERT_TRUE(opened.isFailure());
    EXPECT_EQ(opened.error().message(), untrustedMessage);
  }
  // A trusted link of a release for another platform is not opened either.
  const Result<void> windows = test::await(service().openMacDownload(windowsManifest(installerBytes())));
  ASSERT_TRUE(windows.isFailure());
  // A wrong platform gives the same text as a wrong origin, so the message does not tell the two
  // apart.
  EXPECT_EQ(windows.error().message(), untrustedMessage);

  // Covers all the calls above: the refusals come before a request is sent or a link is handed on.
  EXPECT_TRUE(backend.requests().isEmpty());
  EXPECT_TRUE(links->requested().isEmpty());
}

TEST_F(UpdateServiceTest, aMacReleaseIsOpenedInTheBrowser) {
  UpdateManifestBo manifest = windowsManifest(installerBytes());
  manifest.platform = QStringLiteral("macos");
  // Host names do not depend on case, so this spelling has to pass the origin check.
  manifest.artifactUrl = QUrl(QStringLiteral("https://QUORVANTA.test/downloads/Quorvanta-1.4.0.dmg"));
  EXPECT_TRUE(test::await(service().openMacDownload(manifest)).isSuccess());
  EXPECT_EQ(links->requested(), QList<QUrl>{manifest.artifactUrl});

  const AppError refused = AppError::validation(QStringLiteral("refused"));
  // From here on the link service refuses. Its error has to come back unchanged and not be
  // replaced by one of the update texts.
  links->answer(Failure{refused});
  const Result<void> result = test::await(service().openMacDownload(manifest));
  ASSERT_TRUE(result.isFailure());
  EXPECT_EQ(result.error(), refused);
}

// ---- install

struct InstallCase {
  const char* name;
  // Held ready-made, unlike in the check cases, because none of these answers is signed and so
  // none needs the fixture's key.
  test::FakeAnswer answer;
  AppErrorCode code;
  const char* message;
  bool retryable;
};

class InstallTest : public UpdateServiceTest, public ::testing::WithParamInterface<InstallCase> {};

// Each answer ends in a failure, a confirmed release included: for that one the error says that
// automatic installation is not enabled yet.
TEST_P(InstallTest, validatesTheReleaseAndNeverInstalls) {
  backend.on("GET", kVersionsPath + QStringLiteral("validate/"), GetParam().answer);
  // The manifest is wrapped directly, without a download before it, so the results here come from
  // the validation answer and not from a file on disk.
  const Result<void> result = test::await(service().install(DownloadedUpdateBo{windowsManifest(installerBytes())}));
  ASSERT_TRUE(result.isFailure());
  expectError(result.error(), GetParam().code, QString::fromUtf8(GetParam().message), GetParam().retryable,
              DiagnosticAction::install);

  ASSERT_EQ(backend.requests().size(), 1);
  const test::FakeRequest& request = backend.requests().first();
  EXPECT_EQ(request.path, QStringLiteral("/api/v1/desktop/versions/validate/"));
  EXPECT_EQ(request.headers.value(QStringLiteral("Cache-Control")), QStringLiteral("no-cache"));
  EXPECT_EQ(request.queryValues(QStringLiteral("build")), QStringList{QStringLiteral("121")});
  // The manifest is for windows, yet the query says macos: platform and architecture describe the
  // running client, while the build, 121, is that of the release.
  EXPECT_EQ(request.queryValues(QStringLiteral("platform")), QStringList{QStringLiteral("macos")});
  EXPECT_EQ(request.queryValues(QStringLiteral("architecture")), QStringList{QStringLiteral("x64")});
}

const char* const kNotEnabled = "La instalación automática para macOS aún no está habilitada.";
const char* const kWithdrawn = "Esta actualización ha sido retirada y ya no puede instalarse.";

// Only the JSON boolean true counts as a confirmation. False, a missing field, the text "true" and
// an empty 200 all end as withdrawn, so an unclear answer is treated as a refusal. A 503 gives no
// verdict on the release, which is why it alone may be retried.
INSTANTIATE_TEST_SUITE_P(
    Answers, InstallTest,
    ::testing::Values(
        InstallCase{"valid", test::FakeAnswer::json({{"valid", true}}), AppErrorCode::validation, kNotEnabled, false},
        InstallCase{"withdrawn", test::FakeAnswer::json({{"valid", false}}), AppErrorCode::validation, kWithdrawn, false},
        InstallCase{"noVerdict", test::FakeAnswer::json(Json::object()), AppErrorCode::validation, kWithdrawn, false},
        InstallCase{"verdictAsText", test::FakeAnswer::json({{"valid", "true"}}), AppErrorCode::validation, kWithdrawn,
                    false},
        InstallCase{"noBody", test::FakeAnswer::empty(200), AppErrorCode::validation, kWithdrawn, false},
        InstallCase{"unavailable", test::FakeAnswer::empty(503), AppErrorCode::serviceUnavailable,
                    "No hemos podido validar la actualización antes de instalarla.", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateServiceTest, anInstallThatCannotStartSaysTheInstallerDidNotConfirmIt) {
  // Has to be set before service() is first called. Reading the build then throws, and install()
  // has to turn that into an error result instead of letting it escape.
  clientBuild = std::make_shared<PackageClientBuildService>(nullptr);  // the build cannot be read
  const Result<void> result = test::await(service().install(DownloadedUpdateBo{windowsManifest(installerBytes())}));
  ASSERT_TRUE(result.isFailure());
  expectError(result.error(), AppErrorCode::serviceUnavailable,
              QStringLiteral("No hemos podido iniciar el instalador. La aplicación sigue abierta; vuelve a intentarlo."),
              true, DiagnosticAction::install);
  EXPECT_EQ(result.error().details(),
            (QList<AppErrorDetail>{AppErrorDetail{.code = QStringLiteral("installer_handoff_failed"),
                                                  .message = QStringLiteral("El asistente de instalación no confirmó su arranque.")}}));
  // The build is read before the validation request is put together, so this failure leaves the
  // backend unasked.
  EXPECT_TRUE(backend.requests().isEmpty());
}

// ---- pending update, download page, exit

struct PendingCase {
  const char* name;
  Json stored;  // the pending build as stored; null: nothing stored
  const char* clientBuild;
  PostUpdateVerification expected;
  bool recordRemoved;
};

class PendingUpdateTest : public UpdateServiceTest, public ::testing::WithParamInterface<PendingCase> {};

TEST_P(PendingUpdateTest, comparesThePendingBuildWithTheRunningOneAndForgetsIt) {
  const PendingCase& c = GetParam();
  Json stored = Json::object();
  // A null row leaves the key out altogether instead of storing a JSON null, while the version
  // below is stored for each row.
  if (!c.stored.is_null()) stored["updates.pending.build"] = c.stored;
  stored["updates.pending.version"] = "1.4.0";
  // The new store and the build set below have to be in place before service() creates the service
  // from them.
  preferences = test::FakePreferenceStore::create(stored);
  clientAtBuild(QString::fromLatin1(c.clientBuild));

  EXPECT_EQ(test::await(service().verifyPendingUpdate()), c.expected);
  // True only when both keys are gone. In "nothingPending" the build key was never there, so the
  // expected false means that the version entry was left alone.
  EXPECT_EQ(!preferences->containsKey(kPendingUpdateBuildKey) && !preferences->containsKey(kPendingUpdateVersionKey),
            c.recordRemoved);
}

// An update counts as installed when the running build is at least the pending one: 120 against
// 119 succeeds, 119 against 120 fails, and both outcomes remove the record. A build stored as the
// text "120" is not taken as a number, so the answer is `none` and the record stays.
INSTANTIATE_TEST_SUITE_P(
    Records, PendingUpdateTest,
    ::testing::Values(PendingCase{"installed", 120, "120", PostUpdateVerification::success, true},
                      PendingCase{"newerThanPending", 119, "120", PostUpdateVerification::success, true},
                      PendingCase{"notInstalled", 120, "119", PostUpdateVerification::failed, true},
                      PendingCase{"nothingPending", nullptr, "120", PostUpdateVerification::none, false},
                      PendingCase{"pendingAsText", "120", "120", PostUpdateVerification::none, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateServiceTest, theDownloadPageAndTheExitGoThroughTheirServices) {
  EXPECT_TRUE(test::await(service().openDownloadPage()).isSuccess());
  // The page is the Windows one, although the client build reports macos.
  EXPECT_EQ(links->requested(), QList<QUrl>{QUrl(QStringLiteral("https://quorvanta.test/download/windows/"))});

  service().exitApplication();
  // Comparing the whole list shows that exit was asked for once, with code 0.
  EXPECT_EQ(lifecycle->exitCodes, QList<int>{0});
}

}  // namespace
}  // namespace qv
