// The data operations against a fake backend, scripted file dialogs on the scratch home and the
// real local cache: what each sends, how answers are read, how files are picked and written, and
// what a restore reports once the backend has applied it.
#include "services/data/desktop_data_portability_service.h"

#include "data_portability_test_support.h"
#include "entities/data/data_portability_mappers.h"
#include "services/files/files_test_support.h"
#include "services/files/platform_file_service.h"
#include "services/observability/recording_sinks.h"
#include "services/storage/object_box_local_cache_service.h"
#include "services/storage/object_box_local_database_service.h"
#include "core/close_waits.h"
#include "support/fake_preference_store.h"
#include "support/async_wait.h"
#include "support/fake_backend.h"
#include "support/fake_file_selector.h"
#include "support/fake_process_runner.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::FakeAnswer;

// Runs the data portability service with an HTTP client, file service and local cache of the
// application, while the backend, the file dialogs and the preferences are fakes. A test prepares
// the backend's answer and the path the next dialog returns, calls one operation and then compares
// the result with the sent requests, the files on disk and the cache entries left. Tests about
// time-outs and closing hold a call halfway and move the virtual clock or open a gate. The closing
// state lives outside the fixture and is reset after each test.
const QString kPortabilityPost = QStringLiteral("POST");
const QString kGeneric = QStringLiteral("No hemos podido completar la operación. Inténtalo de nuevo.");
const QString kInvalidSize = QStringLiteral("El archivo no tiene un tamaño válido.");
const QString kCannotSave = QStringLiteral("Quorvanta no tiene permiso para guardar en esa ubicación.");
const QByteArray kCsv = "keyword;storefront\nfitness;es\n";
const QByteArray kBackup = R"({"schema_version":2,"keywords":[]})";
const QByteArray kSafetyBackup = R"({"schema_version":2,"safety":true})";

// The permission bits of a file or folder, as the system keeps them.
unsigned dataPortabilityPosixMode(const QString& path) {
  struct stat info {};
  // A path that cannot be read gives 0, which matches none of the expected modes, so a missing
  // file fails the comparison. The mask below drops the file type bits and keeps the nine
  // permission bits.
  if (::stat(QFile::encodeName(path).constData(), &info) != 0) return 0;
  return unsigned(info.st_mode) & 0777U;
}

// A success becomes an empty optional, so the helpers below can fail on has_value() without asking
// a successful result for its error.
template <typename T>
std::optional<AppError> failureOf(const Result<T>& result) {
  if (result.isSuccess()) return std::nullopt;
  return result.error();
}

// The generic failure of a format problem: nothing of its English message reaches the error.
void expectFormatFailure(const std::optional<AppError>& error, DiagnosticAction action) {
  // An ASSERT leaves only this helper, not the test that called it, so a test that goes on to use
  // the error has to check it again itself.
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->code(), AppErrorCode::unknown);
  EXPECT_EQ(error->message(), kGeneric);
  EXPECT_FALSE(error->retryable());
  ASSERT_TRUE(error->diagnostics() && error->diagnostics()->context);
  EXPECT_EQ(error->diagnostics()->exceptionType, QStringLiteral("FormatError"));
  EXPECT_EQ(error->diagnostics()->context->area, DiagnosticArea::dataPortability);
  EXPECT_EQ(error->diagnostics()->context->action, action);
  EXPECT_EQ(error->diagnostics()->context->condition, DiagnosticCondition::exceptionCaptured);
}

// A failure of the file service, which keeps its own context.
void expectFileFailure(const std::optional<AppError>& error, AppErrorCode code, const QString& message,
                       DiagnosticAction action) {
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->code(), code);
  EXPECT_EQ(error->message(), message);
  ASSERT_TRUE(error->diagnostics() && error->diagnostics()->context);
  EXPECT_EQ(error->diagnostics()->context->area, DiagnosticArea::files);
  EXPECT_EQ(error->diagnostics()->context->action, action);
}

class DataPortabilityServiceTest : public ::testing::Test {
 protected:
  // The cache reads and writes through this database, so it has to be open before a test seeds
  // entries; awaiting the open keeps the first put from running too early.
  void SetUp() override { test::await(database->open()); }
  void TearDown() override {
    // The closing flag is reached through a free function and outlives the fixture, so a test that
    // set it would otherwise change how the next one behaves.
    closeWaits().setClosing(false);
    test::await(database->close());
  }

  // A file in the scratch home that the next dialog answers with.
  void pickable(const QString& name, const QByteArray& bytes) {
    const QString path = test::scratchPath(QStringLiteral("picked/") + name);
    test::writeFile(path, bytes);
    // Queues one answer for one dialog. A test that picks twice has to call this twice, even for
    // the same file.
    selector->answer(path);
  }
  // Where the next save dialog writes, in a folder that exists.
  QString saveTarget(const QString& name) {
    const QString path = test::scratchPath(QStringLiteral("saved/") + name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    selector->answer(path);
    return path;
  }
  // A save dialog answer below a plain file, where nothing can be written.
  void unwritableSaveTarget() {
    const QString blocker = test::scratchPath(QStringLiteral("blocker"));
    // The path handed out next treats this plain file as a folder. The system refuses that for
    // every user, so the test does not depend on permission bits that an administrator account
    // would ignore.
    test::writeFile(blocker, "file");
    selector->answer(blocker + QStringLiteral("/out.json"));
  }
  static QUrl savedFolder() { return QUrl::fromLocalFile(test::scratchPath(QStringLiteral("saved"))); }
  // Once the call made after `sent` earlier requests waits for its answer, moves the clock past the
  // client's 60 s for it. Before that a moved clock would end the call as a connection time-out,
  // a plain failure.
  void outwaitTheClient(qsizetype sent) {
    using namespace std::chrono_literals;
    // The caller counts the requests before it starts the call, so sent + 1 is this call's request
    // even when earlier rounds have already left some in the list.
    ASSERT_TRUE(test::pumpUntil([&] { return backend.requests().size() == sent + 1; }));
    ASSERT_TRUE(test::untilAnswersAwaited(*network, 1));
    clock.advance(60s);
  }

  Result<std::optional<PickedCsvPreviewBo>> pickCsv(std::optional<QString> context = QStringLiteral("ctx-1")) {
    // The two flags differ on purpose: notes are asked for and tags are not, so swapping them
    // would show in the request body.
    return test::await(service.pickAndPreviewCsv(std::move(context), true, false));
  }
  // Passes two keyword ids, the number that the diagnostics of a failed export report as the
  // selected count.
  Result<std::optional<SavedPortableFileBo>> exportSelection() {
    return test::await(service.exportKeywords(QStringLiteral("app-1"), QStringLiteral("ctx-1"),
                                              {QStringLiteral("k1"), QStringLiteral("k2")}, QStringLiteral("selection")));
  }
  // Fills in the token and the content, the two preview values that appear in the restore request,
  // and waits for the end. Tests that must act while a restore is running build the preview
  // themselves and keep the future.
  Result<BackupRestoreResultBo> restore() {
    BackupRestorePreviewBo preview;
    preview.previewToken = QStringLiteral("bt-1");
    preview.contentBase64 = QString::fromLatin1(kBackup.toBase64());
    return test::await(service.restoreBackup(preview));
  }

  LocalCacheEntryBo cacheEntry(LocalCacheNamespace ns, std::optional<QString> owner) const {
    LocalCacheEntryBo entry;
    entry.cacheNamespace = ns;
    entry.ownerUserId = std::move(owner);
    entry.resourceKey = QStringLiteral("page-1");
    entry.payload = QStringLiteral("{}");
    entry.cachedAt = clock.now();
    // The entry lasts 900 s of virtual time, longer than the clock moves within one round of the
    // time-out tests, so an entry that is gone was removed and has not merely expired.
    entry.expiresAt = clock.now() + 900s;
    return entry;
  }
  // Two entries belong to different users and one to nobody, so a test can see that clearing
  // reaches the data of both owners and leaves shared data alone.
  void seedCache() {
    test::await(cache->put(cacheEntry(LocalCacheNamespace::apps, QStringLiteral("ana@x.com"))));
    test::await(cache->put(cacheEntry(LocalCacheNamespace::histories, QStringLiteral("bob@x.com"))));
    test::await(cache->put(cacheEntry(LocalCacheNamespace::catalogs, std::nullopt)));
  }
  // Which of the seeded entries are still there: apps, histories, catalogs.
  std::vector<bool> cachedEntries() {
    std::vector<bool> present;
    // Has to list the same namespaces and owners in the same order as seedCache(), because the
    // tests compare the flags by position.
    const std::pair<LocalCacheNamespace, std::optional<QString>> seeded[] = {
        {LocalCacheNamespace::apps, QStringLiteral("ana@x.com")},
        {LocalCacheNamespace::histories, QStringLiteral("bob@x.com")},
        {LocalCacheNamespace::catalogs, std::nullopt}};
    for (const auto& [ns, owner] : seeded) {
      // Whatever status is not missing counts as present, so the flags speak of existence and not
      // of freshness.
      present.push_back(test::await(cache->read(ns, owner, QStringLiteral("page-1"))).status != LocalCacheReadStatus::missing);
    }
    return present;
  }

  VirtualClock clock;
  test::FakeBackend backend{clock};
  std::shared_ptr<QNetworkAccessManager> network = std::make_shared<QNetworkAccessManager>();
  std::shared_ptr<HttpClient> client =
      std::make_shared<HttpClient>(network, HttpClientOptions::backend(backend.baseUrl()), clock);
  std::shared_ptr<test::RecordingConsoleLogService> console = std::make_shared<test::RecordingConsoleLogService>();
  std::shared_ptr<test::FakeFileSelector> selector = test::FakeFileSelector::create();
  // The fixture keeps its own handle on the database the cache uses, which lets a test close it
  // underneath the cache and make clearing fail.
  std::shared_ptr<ObjectBoxLocalDatabaseService> database = std::make_shared<ObjectBoxLocalDatabaseService>();
  std::shared_ptr<ObjectBoxLocalCacheService> cache = std::make_shared<ObjectBoxLocalCacheService>(database, clock);
  std::shared_ptr<test::FakePreferenceStore> preferences = test::FakePreferenceStore::create();
  // Declared above the service because it is passed to its constructor; tests look into the same
  // folder to find the kept copies.
  QString backupsFolder = DesktopDataPortabilityService::defaultSafetyBackupsFolder();
  // Comes last because its constructor uses most of the members above; for the same reason it is
  // destroyed first.
  DesktopDataPortabilityService service{
      std::make_shared<DataPortabilityApiService>(client, std::make_shared<ConsoleParseErrorLogger>(console)),
      std::make_shared<PlatformFileService>(selector, test::FakeProcessRunner::create(), clock), cache, backupsFolder,
      clock, preferences};
};

// --- CSV import ---

TEST_F(DataPortabilityServiceTest, aPickedCsvIsCheckedThenPreviewedWithItsContentAndChoices) {
  backend.on(kPortabilityPost, test::kPreviewCsvPath, FakeAnswer::json(test::csvPreview()));
  pickable(QStringLiteral("keywords.csv"), kCsv);
  // The second answer is for the second pick further down, which runs without a destination
  // context.
  pickable(QStringLiteral("keywords.csv"), kCsv);

  const auto result = pickCsv();
  ASSERT_TRUE(result.isSuccess());
  ASSERT_TRUE(result.value().has_value());
  EXPECT_EQ(result.value()->contentBase64, QString::fromLatin1(kCsv.toBase64()));
  EXPECT_EQ(result.value()->preview, CsvImportPreviewMapper::toBo(CsvImportPreviewDto::fromJson(test::csvPreview())));
  ASSERT_EQ(selector->openRequests().size(), 1);
  ASSERT_EQ(selector->openRequests()[0].filters.size(), 1);
  EXPECT_EQ(selector->openRequests()[0].filters[0].label, QStringLiteral("CSV"));
  EXPECT_EQ(selector->openRequests()[0].filters[0].extensions, QStringList{QStringLiteral("csv")});

  ASSERT_TRUE(pickCsv(std::nullopt).isSuccess());
  const auto sent = backend.requestsTo(kPortabilityPost, test::kPreviewCsvPath);
  ASSERT_EQ(sent.size(), 2);
  // Compares the whole body, so an additional key would fail the test just like a missing or wrong
  // one.
  EXPECT_EQ(sent[0].json(), (Json{{"content_base64", kCsv.toBase64().toStdString()},
                                  {"destination_context_uuid", "ctx-1"},
                                  {"include_notes", true},
                                  {"include_tags", false}}));
  // With no destination context the request carries null and not an empty text.
  EXPECT_EQ(sent[1].json()["destination_context_uuid"], nullptr);
}

TEST_F(DataPortabilityServiceTest, aCsvThatFailsTheCheckOrIsNotUtf8IsNeverUploaded) {
  backend.on(kPortabilityPost, test::kPreviewCsvPath, FakeAnswer::json(test::csvPreview()));
  // In order: a header without rows, malformed UTF-8, a zero byte, an unclosed quote and a row
  // with one cell too many. The length 7 keeps the trailing zero byte, which the plain literal
  // would lose.
  const QByteArray texts[] = {"keyword,storefront", "a,b\n\xC3\x28,1", QByteArray("a,b\n1,\0", 7), "a,b\n\"x,1",
                              "a,b\n1,2,3"};
  for (const QByteArray& text : texts) {
    SCOPED_TRACE(text.toStdString());
    pickable(QStringLiteral("bad.csv"), text);
    expectFormatFailure(failureOf(pickCsv()), DiagnosticAction::pickAndPreviewCsv);
  }
  // The backend was ready to accept a preview, so an upload would have worked. The empty list
  // shows that the local check came first.
  EXPECT_TRUE(backend.requests().isEmpty());
}

TEST_F(DataPortabilityServiceTest, importSendsTheFileAgainWithThePreviewsToken) {
  backend.on(kPortabilityPost, test::kImportCsvPath, FakeAnswer::json(test::importResult()));
  // Built by hand to show that the import needs just the content and the token of an earlier
  // preview; no dialog is opened and no file is read again.
  PickedCsvPreviewBo picked;
  picked.preview.previewToken = QStringLiteral("pt-9");
  picked.contentBase64 = QStringLiteral("YSxiCjEsMgo=");

  const auto result = test::await(service.importCsv(picked));
  ASSERT_TRUE(result.isSuccess());
  EXPECT_EQ(result.value(), CsvImportResultMapper::toBo(CsvImportResultDto::fromJson(test::importResult())));
  const auto sent = backend.requestsTo(kPortabilityPost, test::kImportCsvPath);
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0].json(), (Json{{"content_base64", "YSxiCjEsMgo="}, {"preview_token", "pt-9"}}));
}

// The backend may have imported the rows of an import whose answer never came within the client's
// 60 s or cannot be read: that is no failure to confirm again (the token may be spent).
TEST_F(DataPortabilityServiceTest, anImportWhoseAnswerNeverCameOrCannotBeReadMayHaveBeenApplied) {
  using namespace std::chrono_literals;
  Json noFailures = test::importResult();
  // Removes a required key, so the answer arrives with status 200 and still cannot be read.
  noFailures.erase("failures");
  struct Case {
    const char* name;
    FakeAnswer answer;
    bool timesOut;
  };
  const Case cases[] = {{"unreadable", FakeAnswer::json(noFailures), false},
                        {"without body", FakeAnswer::empty(200), false},
                        {"time-out", FakeAnswer::json(test::importResult()).after(66s), true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set for one request only, so each round gets its own answer and none is left over for the
    // next.
    backend.once(kPortabilityPost, test::kImportCsvPath, c.answer);
    // Taken before the call starts; outwaitTheClient() recognises the new request by the count
    // rising by one.
    const qsizetype sent = backend.requests().size();
    PickedCsvPreviewBo picked;
    picked.preview.previewToken = QStringLiteral("pt-9");
    // The future is kept and not awaited here, because the time-out round has to move the clock
    // while the call is still waiting.
    auto importing = service.importCsv(picked);
    if (c.timesOut) outwaitTheClient(sent);
    const auto result = test::await(std::move(importing));
    // The answer is due at 66 s and the client gives up at 60 s. These 7 s bring the clock to 67
    // s, so the late answer is released within this round and not in a later one.
    if (c.timesOut) clock.advance(7s);  // the backend's late answer finds nobody

    ASSERT_TRUE(result.isSuccess()) << result.error().message().toStdString();
    // Comparing with an object that sets only the flag also proves that no counts are made up for
    // an import whose result nobody knows.
    EXPECT_EQ(result.value(), CsvImportResultBo{.outcomeUnknown = true});
  }
  // A refusal is known: the backend imported nothing.
  backend.once(kPortabilityPost, test::kImportCsvPath,
               FakeAnswer::json({{"error", {{"code", "validation"}, {"message", "La vista previa ha caducado."}}}}, 400));
  EXPECT_TRUE(test::await(service.importCsv(PickedCsvPreviewBo{})).isFailure());
}

// --- picking ---

TEST_F(DataPortabilityServiceTest, cancelledOpenDialogsEndWithNothingAndSendNothing) {
  // No dialog answer is queued, which the fake selector treats as the user cancelling.
  const auto csv = pickCsv();
  ASSERT_TRUE(csv.isSuccess());
  EXPECT_EQ(csv.value(), std::nullopt);
  const auto backup = test::await(service.pickAndPreviewBackup(QStringLiteral("merge")));
  ASSERT_TRUE(backup.isSuccess());
  EXPECT_EQ(backup.value(), std::nullopt);
  // Both dialogs were really opened, so the empty results come from cancelling and not from a call
  // that returned early.
  EXPECT_EQ(selector->openRequests().size(), 2);
  EXPECT_TRUE(backend.requests().isEmpty());
}

TEST_F(DataPortabilityServiceTest, filesOfNoValidSizeAreRefusedBeforeAnythingIsSent) {
  pickable(QStringLiteral("empty.csv"), QByteArray());
  // The file service refuses the size itself, so the error names the files area and the pickFile
  // action and not the data operation that asked for the file.
  expectFileFailure(failureOf(pickCsv()), AppErrorCode::validation, kInvalidSize, DiagnosticAction::pickFile);

  QByteArray oversizedCsv = "k\n";
  // The text already has two bytes, so appending the limit + 1 - 2 gives a file exactly one byte
  // over the limit, the smallest size that must be refused.
  oversizedCsv.append(DesktopDataPortabilityService::kMaxCsvBytes + 1 - oversizedCsv.size(), 'x');
  pickable(QStringLiteral("large.csv"), oversizedCsv);
  expectFileFailure(failureOf(pickCsv()), AppErrorCode::validation, kInvalidSize, DiagnosticAction::pickFile);

  // Backups have a limit of their own, and again the file is one byte over it.
  pickable(QStringLiteral("large.json"), QByteArray(DesktopDataPortabilityService::kMaxBackupBytes + 1, ' '));
  const auto backup = test::await(service.pickAndPreviewBackup(QStringLiteral("merge")));
  expectFileFailure(failureOf(backup), AppErrorCode::validation, kInvalidSize, DiagnosticAction::pickFile);
  EXPECT_TRUE(backend.requests().isEmpty());
}

TEST_F(DataPortabilityServiceTest, aPickedBackupIsPreviewedUncheckedAndItsContentKept) {
  backend.on(kPortabilityPost, test::kPreviewBackupPath, FakeAnswer::json(test::backupPreview()));
  // The length keeps the zero byte and the text after it. Unlike a CSV, a backup is not checked
  // locally, so even bytes that are no JSON must reach the backend unchanged.
  const QByteArray anything("not json \0 at all", 17);
  pickable(QStringLiteral("backup.json"), anything);

  const auto result = test::await(service.pickAndPreviewBackup(QStringLiteral("replace")));
  ASSERT_TRUE(result.isSuccess());
  ASSERT_TRUE(result.value().has_value());
  const QString content = QString::fromLatin1(anything.toBase64());
  // The kept content is the base64 text of the picked bytes; it is what a later restore sends
  // back.
  EXPECT_EQ(*result.value(), BackupRestorePreviewDtoMapper::toBo(BackupRestorePreviewDto::fromJson(test::backupPreview()), content));
  ASSERT_EQ(selector->openRequests().size(), 1);
  EXPECT_EQ(selector->openRequests()[0].filters[0].label, QStringLiteral("Backup de Quorvanta"));
  EXPECT_EQ(selector->openRequests()[0].filters[0].extensions, QStringList{QStringLiteral("json")});
  const auto sent = backend.requestsTo(kPortabilityPost, test::kPreviewBackupPath);
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0].json(), (Json{{"content_base64", content.toStdString()}, {"strategy", "replace"}}));
}

// --- answers ---

// An import's unreadable answer is not among them: the backend may have imported the rows (below).
TEST_F(DataPortabilityServiceTest, answersOfTheWrongShapeFailAsTheGenericErrorOfTheirOperation) {
  // Each operation gets a different kind of unreadable answer: a missing key, no body at all,
  // plain text and a text that is no date.
  Json noMultiStore = test::csvPreview();
  noMultiStore.erase("multi_store");
  Json badDate = test::backupPreview();
  badDate["exported_at"] = "soon";
  backend.on(kPortabilityPost, test::kPreviewCsvPath, FakeAnswer::json(noMultiStore));
  backend.on(kPortabilityPost, test::kExportPath, FakeAnswer::empty(204));
  backend.on(kPortabilityPost, test::kBackupPath, FakeAnswer::text("backup"));
  backend.on(kPortabilityPost, test::kPreviewBackupPath, FakeAnswer::json(badDate));
  seedCache();

  pickable(QStringLiteral("keywords.csv"), kCsv);
  expectFormatFailure(failureOf(pickCsv()), DiagnosticAction::pickAndPreviewCsv);
  expectFormatFailure(failureOf(exportSelection()), DiagnosticAction::exportKeywords);
  expectFormatFailure(failureOf(test::await(service.createBackup())), DiagnosticAction::createBackup);
  pickable(QStringLiteral("backup.json"), kBackup);
  expectFormatFailure(failureOf(test::await(service.pickAndPreviewBackup(QStringLiteral("merge")))),
                      DiagnosticAction::pickAndPreviewBackup);

  EXPECT_EQ(backend.requests().size(), 4);
  // The export and the backup failed before there was a file to write, so the user must not have
  // been asked for a place to save it.
  EXPECT_TRUE(selector->saveRequests().isEmpty());
  EXPECT_EQ(cachedEntries(), (std::vector<bool>{true, true, true}));
  int parseErrors = 0;
  // The comparison adds 1 for a match and 0 otherwise. Other log entries are ignored, so the total
  // of 4 means one parse error for each operation.
  for (const auto& entry : console->entries) parseErrors += entry.event == QStringLiteral("response_parse_error");
  EXPECT_EQ(parseErrors, 4);
}

TEST_F(DataPortabilityServiceTest, aRefusedCallCarriesTheServersErrorAndChangesNothing) {
  // The error envelope as the server sends it; its code and message are passed on unchanged, in
  // contrast to the generic text used for unreadable answers.
  const Json refusal = {{"error", {{"code", "validation"}, {"message", "La vista previa ha caducado."},
                                   {"retryable", false}, {"details", Json::array()}}}};
  backend.on(kPortabilityPost, test::kRestorePath, FakeAnswer::json(refusal, 400));
  seedCache();

  const auto error = failureOf(restore());
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->code(), AppErrorCode::validation);
  EXPECT_EQ(error->message(), QStringLiteral("La vista previa ha caducado."));
  EXPECT_EQ(error->diagnostics()->context->action, DiagnosticAction::restoreBackup);
  // A refused restore changed nothing on the server, so the cached data is still right and has to
  // stay.
  EXPECT_EQ(cachedEntries(), (std::vector<bool>{true, true, true}));
}

// --- saving received files ---

TEST_F(DataPortabilityServiceTest, anExportIsWrittenWhereTheUserChoseAndRecordedUnderTheServersName) {
  const QByteArray exported = "keyword,storefront\nfitness,es\n";
  backend.on(kPortabilityPost, test::kExportPath, FakeAnswer::json(test::portableFile(exported, "keywords-es.csv")));
  // The chosen name differs from the server's name on purpose, which lets the test tell which of
  // the two is used for the file and which for the result.
  const QString target = saveTarget(QStringLiteral("mis keywords.csv"));

  const auto result = exportSelection();
  ASSERT_TRUE(result.isSuccess());
  EXPECT_EQ(result.value(), (SavedPortableFileBo{.fileName = QStringLiteral("keywords-es.csv"), .folderUri = savedFolder()}));
  EXPECT_EQ(test::readFile(target), exported);
  // The chosen file is the only entry, so writing leaves no temporary file behind in the user's
  // folder.
  EXPECT_EQ(test::entriesOf(test::scratchPath(QStringLiteral("saved"))), QStringList{QStringLiteral("mis keywords.csv")});
  ASSERT_EQ(selector->saveRequests().size(), 1);
  EXPECT_EQ(selector->saveRequests()[0].suggestedName, QStringLiteral("keywords-es.csv"));
  EXPECT_EQ(selector->saveRequests()[0].filters[0].label, QStringLiteral("CSV"));

  // No dialog answer is queued for this export, so its save is cancelled, which still counts as
  // success. Only its request matters here.
  ASSERT_TRUE(test::await(service.exportKeywords(std::nullopt, std::nullopt, {}, QStringLiteral("all_apps"))).isSuccess());
  const auto sent = backend.requestsTo(kPortabilityPost, test::kExportPath);
  ASSERT_EQ(sent.size(), 2);
  EXPECT_EQ(sent[0].json(), (Json{{"scope", "selection"}, {"context_uuid", "ctx-1"}, {"app_uuid", "app-1"},
                                  {"keyword_uuids", {"k1", "k2"}}}));
  // Values not given are sent as null and an empty selection as an empty list, so the keys are
  // present in every request.
  EXPECT_EQ(sent[1].json(), (Json{{"scope", "all_apps"}, {"context_uuid", nullptr}, {"app_uuid", nullptr},
                                  {"keyword_uuids", Json::array()}}));
}

TEST_F(DataPortabilityServiceTest, aFileWhoseBytesDoNotMatchItsDigestExactlyIsNeverOffered) {
  const QByteArray exported = "keyword\nfitness\n";
  Json upperCase = test::portableFile(exported, "k.csv");
  // The digest is right apart from its case, so this passes only if the comparison is exact.
  upperCase["sha256"] = QString::fromStdString(test::sha256Hex(exported)).toUpper().toStdString();
  Json otherBytes = test::portableFile(exported, "k.csv");
  otherBytes["sha256"] = test::sha256Hex("keyword\n");
  Json notBase64 = test::portableFile(exported, "k.csv");
  // The asterisk is outside the base64 alphabet; a lenient decoder would skip it and go on.
  notBase64["content_base64"] = "a2V5d29yZA*=";
  Json unpadded = test::portableFile("keyword", "k.csv");
  // Digest and size belong to the seven bytes of "keyword", whose base64 form has twelve
  // characters with two padding signs. Here there are ten, so the missing padding is the only
  // thing wrong.
  unpadded["content_base64"] = "a2V5d29yZA";
  for (const Json& file : {upperCase, otherBytes, notBase64, unpadded}) {
    SCOPED_TRACE(file.dump());
    // One answer for one export, so the four faulty files are served in turn.
    backend.once(kPortabilityPost, test::kExportPath, FakeAnswer::json(file));
    const auto error = failureOf(exportSelection());
    expectFormatFailure(error, DiagnosticAction::exportKeywords);
    ASSERT_TRUE(error.has_value());
    // The failure keeps the size of the selection, 2 for k1 and k2, but not the ids themselves.
    EXPECT_EQ(error->diagnostics()->context->variables,
              (QList<DiagnosticVariable>{{DiagnosticVariableName::selectedCount, 2}}));
  }
  EXPECT_TRUE(selector->saveRequests().isEmpty());
}

TEST_F(DataPortabilityServiceTest, aCancelledSaveEndsWithNothingAndARefusedOneWithTheFileServicesError) {
  backend.on(kPortabilityPost, test::kExportPath, FakeAnswer::json(test::portableFile("k\n", "k.csv")));
  // Without a queued answer the save is cancelled: a success with no file, since the user chose to
  // stop.
  const auto cancelled = exportSelection();
  ASSERT_TRUE(cancelled.isSuccess());
  EXPECT_EQ(cancelled.value(), std::nullopt);

  unwritableSaveTarget();
  expectFileFailure(failureOf(exportSelection()), AppErrorCode::permission, kCannotSave, DiagnosticAction::saveBytes);
  EXPECT_EQ(backend.requests().size(), 2);  // the backend produced the file both times
}

TEST_F(DataPortabilityServiceTest, aBackupIsAskedForWithoutBodyAndSavedAsJson) {
  backend.on(kPortabilityPost, test::kBackupPath, FakeAnswer::json(test::portableFile(kBackup, "quorvanta-backup.json")));
  const QString target = saveTarget(QStringLiteral("copia.json"));

  const auto result = test::await(service.createBackup());
  ASSERT_TRUE(result.isSuccess());
  EXPECT_EQ(result.value(), (SavedPortableFileBo{.fileName = QStringLiteral("quorvanta-backup.json"), .folderUri = savedFolder()}));
  EXPECT_EQ(test::readFile(target), kBackup);
  ASSERT_EQ(backend.requests().size(), 1);
  EXPECT_TRUE(backend.requests()[0].body.isEmpty());
  ASSERT_EQ(selector->saveRequests().size(), 1);
  EXPECT_EQ(selector->saveRequests()[0].suggestedName, QStringLiteral("quorvanta-backup.json"));
  // The save dialog calls the type JSON, while the dialog that opens a backup uses its own label
  // for the same extension.
  EXPECT_EQ(selector->saveRequests()[0].filters[0].label, QStringLiteral("JSON"));
  EXPECT_EQ(selector->saveRequests()[0].filters[0].extensions, QStringList{QStringLiteral("json")});
}

// --- restore ---

TEST_F(DataPortabilityServiceTest, aRestoreIsConfirmedForgetsTheUsersCachedDataAndSavesTheSafetyBackup) {
  // The standard answer has a null safety backup, so a real file is put in its place; its digest
  // matches, which lets it be offered for saving.
  Json answer = test::restoreResult();
  answer["safety_backup"] = test::portableFile(kSafetyBackup, "safety.json");
  backend.on(kPortabilityPost, test::kRestorePath, FakeAnswer::json(answer));
  seedCache();
  const QString target = saveTarget(QStringLiteral("safety.json"));

  const auto result = restore();
  ASSERT_TRUE(result.isSuccess());
  EXPECT_EQ(result.value().restored, 12);
  EXPECT_EQ(result.value().skipped, 3);
  EXPECT_EQ(result.value().safetyBackup, (SavedPortableFileBo{.fileName = QStringLiteral("safety.json"), .folderUri = savedFolder()}));
  EXPECT_TRUE(result.value().warnings.isEmpty());
  EXPECT_EQ(result.value().unsavedSafetyBackup, std::nullopt);
  EXPECT_EQ(test::readFile(target), kSafetyBackup);
  // Both owners' entries are gone, not just those of one user, because a restore can change data
  // behind each of them.
  EXPECT_EQ(cachedEntries(), (std::vector<bool>{false, false, true}));  // catalog entries have no owner
  const auto sent = backend.requestsTo(kPortabilityPost, test::kRestorePath);
  ASSERT_EQ(sent.size(), 1);
  // The caller gives only the preview. The service adds the fixed confirmation word itself, and
  // the preview's strategy is not sent.
  EXPECT_EQ(sent[0].json(), (Json{{"content_base64", kBackup.toBase64().toStdString()},
                                  {"preview_token", "bt-1"},
                                  {"confirmation", "RESTORE"}}));
}

// Once the backend has applied a restore the operation succeeds; what fails afterwards on this
// machine is reported beside it, and a safety backup that could not be saved is handed back.
TEST_F(DataPortabilityServiceTest, aSafetyBackupThatCannotBeSavedIsAWarningAndIsKeptToSaveAgain) {
  Json answer = test::restoreResult();
  answer["safety_backup"] = test::portableFile(kSafetyBackup, "safety.json");
  backend.on(kPortabilityPost, test::kRestorePath, FakeAnswer::json(answer));
  seedCache();
  // Queued before the restore starts, because the save dialog opens within that same call.
  unwritableSaveTarget();

  const auto result = restore();
  ASSERT_TRUE(result.isSuccess());
  EXPECT_EQ(result.value().restored, 12);
  EXPECT_EQ(result.value().skipped, 3);
  EXPECT_EQ(result.value().safetyBackup, std::nullopt);
  ASSERT_EQ(result.value().warnings.size(), 1);
  // The warning is the file service's own error, with its area and action, and not a new one about
  // the restore.
  expectFileFailure(result.value().warnings[0], AppErrorCode::permission, kCannotSave, DiagnosticAction::saveBytes);
  // The expected value is mapped from the same answer, so the file handed back has to match the
  // server's in each field that is compared.
  const PortableFileBo kept = PortableFileMapper::toBo(PortableFileDto::fromJson(answer["safety_backup"]));
  EXPECT_EQ(result.value().unsavedSafetyBackup, kept);
  // The failed save does not hold back the clearing: the cached data is out of date once the
  // backend has applied the restore.
  EXPECT_EQ(cachedEntries(), (std::vector<bool>{false, false, true}));

  const QString target = saveTarget(QStringLiteral("again.json"));
  const auto saved = test::await(service.saveSafetyBackup(kept));
  ASSERT_TRUE(saved.isSuccess());
  EXPECT_EQ(saved.value(), (SavedPortableFileBo{.fileName = QStringLiteral("safety.json"), .folderUri = savedFolder()}));
  EXPECT_EQ(test::readFile(target), kSafetyBackup);
  EXPECT_EQ(backend.requests().size(), 1);  // saving again asks the backend nothing
}

TEST_F(DataPortabilityServiceTest, aCacheThatCannotBeClearedIsAWarningAndTheSafetyBackupIsStillSaved) {
  Json answer = test::restoreResult();
  answer["safety_backup"] = test::portableFile(kSafetyBackup, "safety.json");
  backend.on(kPortabilityPost, test::kRestorePath, FakeAnswer::json(answer));
  // Closing the database makes clearing the cache fail, while the dialogs and the backend go on
  // working. TearDown closes it a second time.
  test::await(database->close());
  const QString target = saveTarget(QStringLiteral("safety.json"));

  const auto result = restore();
  ASSERT_TRUE(result.isSuccess());
  EXPECT_EQ(result.value().restored, 12);
  ASSERT_EQ(result.value().warnings.size(), 1);
  const AppError& warning = result.value().warnings[0];
  EXPECT_EQ(warning.code(), AppErrorCode::unknown);
  ASSERT_TRUE(warning.diagnostics() && warning.diagnostics()->context);
  // The storage failure is reported under the restore that caused it, with the type of the
  // exception kept for diagnosis.
  EXPECT_EQ(warning.diagnostics()->context->action, DiagnosticAction::restoreBackup);
  EXPECT_EQ(warning.diagnostics()->exceptionType, QStringLiteral("StorageStateError"));
  // Clearing failed, yet the save still ran, so one failing step after the restore does not stop
  // the others.
  EXPECT_EQ(result.value().safetyBackup, (SavedPortableFileBo{.fileName = QStringLiteral("safety.json"), .folderUri = savedFolder()}));
  EXPECT_EQ(test::readFile(target), kSafetyBackup);
}

TEST_F(DataPortabilityServiceTest, aSafetyBackupSaveTheUserCancelsOrThatIsAbsentIsNoWarning) {
  Json withBackup = test::restoreResult();
  withBackup["safety_backup"] = test::portableFile(kSafetyBackup, "safety.json");
  Json withoutBackup = test::restoreResult();
  withoutBackup.erase("safety_backup");
  // Three answers in turn: a backup whose save is cancelled, a missing key and a null value. The
  // last two must be treated alike.
  for (const Json& answer : {withBackup, withoutBackup, test::restoreResult()}) {
    SCOPED_TRACE(answer.dump());
    backend.once(kPortabilityPost, test::kRestorePath, FakeAnswer::json(answer));
    const auto result = restore();  // no save dialog answer queued: a save is cancelled
    ASSERT_TRUE(result.isSuccess());
    EXPECT_EQ(result.value().safetyBackup, std::nullopt);
    EXPECT_TRUE(result.value().warnings.isEmpty());
    // A cancelled save is the user's choice, so the file is not handed back as unsaved, unlike
    // after a save that failed.
    EXPECT_EQ(result.value().unsavedSafetyBackup, std::nullopt);
  }
  // Only the first answer held a file, so only that one opened a dialog.
  EXPECT_EQ(selector->saveRequests().size(), 1);
}

// The restore's safety backup is kept in the backups folder before the save dialog opens, so
// whatever the user does next (cancel, close the dialog, start another operation, switch modes,
// all of which only drop the shown outcome) the copy stays, private to the user.
TEST_F(DataPortabilityServiceTest, theSafetyBackupIsKeptInTheBackupsFolderBeforeTheSaveDialogOpens) {
  Json answer = test::restoreResult();
  answer["safety_backup"] = test::portableFile(kSafetyBackup, "safety.json");
  backend.on(kPortabilityPost, test::kRestorePath, FakeAnswer::json(answer));
  const QString keptName = QStringLiteral("safety-backup-20231114T221320Z.json");  // the virtual clock's UTC time
  const QString kept = QDir(backupsFolder).filePath(keptName);

  // The gate holds the save dialog open until it is set, which gives the test time to look at the
  // disk while the restore is still running.
  selector->saveGate = std::make_shared<AsyncEvent>();
  BackupRestorePreviewBo preview;
  preview.previewToken = QStringLiteral("bt-1");
  preview.contentBase64 = QString::fromLatin1(kBackup.toBase64());
  auto restoring = service.restoreBackup(preview);
  // Once the dialog has been requested, the steps before it are done, so the kept file can be read
  // without a further wait.
  ASSERT_TRUE(test::pumpUntil([&] { return selector->saveRequests().size() == 1; }));
  // The save dialog is still open.
  EXPECT_EQ(test::readFile(kept), kSafetyBackup);
  EXPECT_EQ(dataPortabilityPosixMode(kept), 0600) << "the copy is the user's alone";
  EXPECT_EQ(dataPortabilityPosixMode(backupsFolder), 0700);
  EXPECT_EQ(QFileInfo(backupsFolder).fileName(), QStringLiteral("backups"));
  // Compares the parents of both folders: the backups are a sibling of the database's folder and
  // not inside it.
  EXPECT_EQ(QFileInfo(backupsFolder).absolutePath(), QFileInfo(ObjectBoxLocalDatabaseService::directory()).absolutePath())
      << "beside the local store's folder";
  selector->saveGate->set();  // cancelled
  const auto result = test::await(std::move(restoring));

  ASSERT_TRUE(result.isSuccess());
  // The kept copy is reported under the name it has on disk and apart from safetyBackup, which
  // stands for the user's own save and stays empty here.
  EXPECT_EQ(result.value().keptSafetyBackup,
            (SavedPortableFileBo{.fileName = keptName, .folderUri = QUrl::fromLocalFile(backupsFolder)}));
  EXPECT_EQ(result.value().safetyBackup, std::nullopt);
  EXPECT_TRUE(result.value().warnings.isEmpty());
  EXPECT_FALSE(result.value().safetyBackupUnusable);
  EXPECT_EQ(test::readFile(kept), kSafetyBackup);

  // A second restore in the same second keeps its own file.
  const auto again = restore();
  ASSERT_TRUE(again.isSuccess());
  ASSERT_TRUE(again.value().keptSafetyBackup);
  // The clock has not moved, so the name made from the time would be the same again. A different
  // name keeps the second restore from overwriting the first copy.
  EXPECT_NE(again.value().keptSafetyBackup->fileName, keptName);
  EXPECT_EQ(test::entriesOf(backupsFolder).size(), 2);
}

TEST_F(DataPortabilityServiceTest, aSafetyBackupThatFailsItsDigestIsKeptAsideAndNeverOffered) {
  Json answer = test::restoreResult();
  answer["safety_backup"] = test::portableFile(kSafetyBackup, "safety.json");
  // The digest of other bytes makes the check fail while the content itself can still be decoded.
  answer["safety_backup"]["sha256"] = test::sha256Hex("other");
  backend.on(kPortabilityPost, test::kRestorePath, FakeAnswer::json(answer));

  const auto result = restore();
  ASSERT_TRUE(result.isSuccess());
  EXPECT_TRUE(result.value().safetyBackupUnusable);
  EXPECT_EQ(result.value().unsavedSafetyBackup, std::nullopt) << "nothing to save that could ever succeed";
  EXPECT_TRUE(selector->saveRequests().isEmpty());
  ASSERT_TRUE(result.value().keptSafetyBackup);
  // The suffix in the name marks the file as one that failed its check, so it can be told from a
  // good copy in the same folder.
  EXPECT_EQ(result.value().keptSafetyBackup->fileName, QStringLiteral("safety-backup-20231114T221320Z-checksum-mismatch.json"));
  // The bytes are stored as they came, since they may be all that is left of the data from before
  // the restore.
  EXPECT_EQ(test::readFile(QDir(backupsFolder).filePath(result.value().keptSafetyBackup->fileName)), kSafetyBackup);
}

// The backend may have applied a restore whose answer is unreadable or never came within the
// client's 60 s: that is not a failure to confirm again, the caches go (the progress the server
// has not received stays) and nothing is offered to save.
TEST_F(DataPortabilityServiceTest, aRestoreWhoseOutcomeIsUnknownSaysSoAndForgetsTheCachedData) {
  using namespace std::chrono_literals;
  Json noSkipped = test::restoreResult();
  // Without this required key the answer cannot be read, although its status says that the restore
  // was applied.
  noSkipped.erase("skipped");
  struct Case {
    const char* name;
    FakeAnswer answer;
    bool timesOut;
  };
  const Case cases[] = {{"unreadable", FakeAnswer::json(noSkipped), false},
                        {"without body", FakeAnswer::empty(200), false},
                        {"time-out", FakeAnswer::json(test::restoreResult()).after(120s), true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Seeded again in each round, because the round before has cleared the entries.
    seedCache();
    LocalCacheEntryBo progress = cacheEntry(LocalCacheNamespace::histories, QStringLiteral("ana@x.com"));
    // This entry shares the histories namespace with one that must go, so clearing has to spare it
    // by its key and not by its namespace.
    progress.resourceKey = kAcademyProgressResourceKey;
    test::await(cache->put(progress));
    backend.once(kPortabilityPost, test::kRestorePath, c.answer);
    const qsizetype sent = backend.requests().size();

    BackupRestorePreviewBo preview;
    preview.previewToken = QStringLiteral("bt-1");
    auto restoring = service.restoreBackup(preview);
    if (c.timesOut) outwaitTheClient(sent);
    const auto result = test::await(std::move(restoring));
    // 60 s have already passed, and 61 more reach 121 s, just beyond the 120 s at which the
    // backend answers.
    if (c.timesOut) clock.advance(61s);  // the backend's late answer finds nobody

    ASSERT_TRUE(result.isSuccess()) << result.error().message().toStdString();
    EXPECT_TRUE(result.value().outcomeUnknown);
    EXPECT_EQ(result.value().restored, 0);
    EXPECT_EQ(cachedEntries(), (std::vector<bool>{false, false, true}));
    // The progress entry has to survive in each round, while the flags above show the other owned
    // entries gone.
    EXPECT_NE(test::await(cache->read(LocalCacheNamespace::histories, QStringLiteral("ana@x.com"),
                                      kAcademyProgressResourceKey)).status,
              LocalCacheReadStatus::missing);
  }
  EXPECT_TRUE(selector->saveRequests().isEmpty());
}

// A close of the window waits for a restore, from before its request goes out until its safety
// backup is kept: the answer carries the only copy of the data as it was before. Once the user is
// quitting (the close came before the answer, or while the save dialog stood) the kept copy is
// all there is to do: no dialog stands in the close's way, and the next start is told where it is.
TEST_F(DataPortabilityServiceTest, aCloseWaitsForTheRestoreThatThenKeepsItsSafetyBackupAndLeavesWordOfIt) {
  using namespace std::chrono_literals;
  // The moments at which the window can close during a restore; the last one closes before an
  // answer that comes too late for the client.
  enum class Closed { never, beforeTheAnswer, duringTheSaveDialog, beforeATimeOut };
  struct Case {
    const char* name;
    Closed closed;
    bool kept;
    bool offered;  // the save dialog
    bool noted;
  };
  // After the name and the moment come kept, offered and noted. A close before the answer still
  // keeps the file but opens no dialog, while a time-out brings no file, so there is nothing to
  // keep, offer or note.
  const Case cases[] = {{"not closed", Closed::never, true, true, false},
                        {"closed before the answer", Closed::beforeTheAnswer, true, false, true},
                        {"closed while the save dialog stood", Closed::duringTheSaveDialog, true, true, true},
                        {"closed before a time-out", Closed::beforeATimeOut, false, false, false}};
  const QString noteKey = QLatin1String(DesktopDataPortabilityService::kKeptAtCloseKey);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous round may have left the closing flag, a note and kept files behind, so all
    // three are cleared before the next one starts.
    closeWaits().setClosing(false);
    test::await(preferences->remove(noteKey));
    QDir(backupsFolder).removeRecursively();
    // The selector lives through all rounds, so the dialogs of this round are counted from here.
    const qsizetype saveDialogs = selector->saveRequests().size();
    Json answer = test::restoreResult();
    answer["safety_backup"] = test::portableFile(kSafetyBackup, "safety.json");
    // 66 s lies beyond the client's limit of 60 s and 4 s well within it, so the delay alone
    // decides whether the client sees the answer.
    backend.once(kPortabilityPost, test::kRestorePath,
                 FakeAnswer::json(answer).after(c.closed == Closed::beforeATimeOut ? 66s : 4s));
    const qsizetype sent = backend.requests().size();
    selector->saveGate = c.closed == Closed::duringTheSaveDialog ? std::make_shared<AsyncEvent>() : nullptr;

    EXPECT_TRUE(closeWaits().idle());
    BackupRestorePreviewBo preview;
    preview.previewToken = QStringLiteral("bt-1");
    preview.contentBase64 = QString::fromLatin1(kBackup.toBase64());
    auto restoring = service.restoreBackup(preview);
    // Checked right after the call returns and before the request is seen at the backend: a close
    // at this very moment already has to wait.
    EXPECT_FALSE(closeWaits().idle()) << "a close would not wait";
    EXPECT_EQ(closeWaits().reason().title, QStringLiteral("Esperando la restauración…"));
    ASSERT_TRUE(test::pumpUntil([&] { return backend.requests().size() == sent + 1; }));
    ASSERT_TRUE(test::untilAnswersAwaited(*network, 1));
    if (c.closed == Closed::beforeTheAnswer || c.closed == Closed::beforeATimeOut) closeWaits().setClosing(true);
    // Advances exactly as far as the round needs: 60 s ends the client's wait, 4 s releases the
    // answer.
    clock.advance(c.closed == Closed::beforeATimeOut ? 60s : 4s);
    if (c.closed == Closed::duringTheSaveDialog) {
      ASSERT_TRUE(test::pumpUntil([&] { return selector->saveRequests().size() == saveDialogs + 1; }));
      EXPECT_FALSE(closeWaits().idle()) << "the safety backup is kept, yet the result has not been shown";
      // The flag is set before the gate opens, so the service already sees the closing when the
      // dialog returns and leaves its note.
      closeWaits().setClosing(true);
      selector->saveGate->set();  // the window's close dismisses the dialog: no file
    }
    const auto result = test::await(std::move(restoring));
    if (c.closed == Closed::beforeATimeOut) clock.advance(7s);
    // The wait must also end after a time-out, otherwise the window could not close any more.
    EXPECT_TRUE(closeWaits().idle()) << "the close would wait on";

    ASSERT_TRUE(result.isSuccess());
    // In this table the outcome is unknown exactly when no file was kept, so one column serves
    // both expectations.
    EXPECT_EQ(result.value().outcomeUnknown, !c.kept);
    EXPECT_EQ(selector->saveRequests().size(), saveDialogs + (c.offered ? 1 : 0));
    if (c.kept) {
      ASSERT_TRUE(result.value().keptSafetyBackup);
      EXPECT_EQ(test::readFile(QDir(backupsFolder).filePath(result.value().keptSafetyBackup->fileName)), kSafetyBackup)
          << "the server's content";
    } else {
      EXPECT_TRUE(test::entriesOf(backupsFolder).isEmpty());
    }
    EXPECT_EQ(preferences->getString(noteKey).has_value(), c.noted);
    if (c.noted) {
      // The note is read back through the service and must name the same file as the result, since
      // the next start has nothing else to go by.
      EXPECT_EQ(service.safetyBackupKeptAtClose(), result.value().keptSafetyBackup);
      // The preference holds the path of the file itself, so its parent has to be the backups
      // folder.
      EXPECT_EQ(QFileInfo(*preferences->getString(noteKey)).absolutePath(), QFileInfo(backupsFolder).absoluteFilePath());
    } else {
      EXPECT_EQ(service.safetyBackupKeptAtClose(), std::nullopt);
    }
  }
}

// The word left for the next start is told once, and only while the file is where it says.
TEST_F(DataPortabilityServiceTest, aSafetyBackupKeptAtCloseIsToldWhileItsFileIsThereAndForgottenOnceTold) {
  const QString noteKey = QLatin1String(DesktopDataPortabilityService::kKeptAtCloseKey);
  const QString file = QDir(backupsFolder).filePath(QStringLiteral("safety-backup-20231114T221320Z.json"));
  // The file and the note are written directly, in the place of an earlier run, because reading
  // the note back depends on both.
  test::writeFile(file, kSafetyBackup);
  test::await(preferences->setString(noteKey, file));
  // Reading does not remove the note; that takes the separate call below, so a note stays until it
  // has been forgotten explicitly.
  EXPECT_EQ(service.safetyBackupKeptAtClose(),
            (SavedPortableFileBo{.fileName = QStringLiteral("safety-backup-20231114T221320Z.json"),
                                 .folderUri = QUrl::fromLocalFile(backupsFolder)}));
  test::await(service.forgetSafetyBackupKeptAtClose());
  EXPECT_FALSE(preferences->containsKey(noteKey));
  EXPECT_EQ(service.safetyBackupKeptAtClose(), std::nullopt);

  // Moved away meanwhile, or a value this program did not write.
  test::await(preferences->setString(noteKey, file + QStringLiteral(".moved")));
  EXPECT_EQ(service.safetyBackupKeptAtClose(), std::nullopt);
  // A number under the same key must read as no note and not raise an error.
  test::await(preferences->setInt(noteKey, 3));
  EXPECT_EQ(service.safetyBackupKeptAtClose(), std::nullopt);
}

}  // namespace
}  // namespace qv
