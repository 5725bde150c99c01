// Picking, saving and opening files through fake dialogs and a fake opener, on the real file
// system of the scratch home.
#include "services/files/platform_file_service.h"

#include "files_test_support.h"
#include "support/async_wait.h"
#include "support/fake_file_selector.h"
#include "support/fake_process_runner.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// Runs PlatformFileService against fake dialogs, a fake process runner and a virtual clock, while
// the bytes are read and written on real files. A test places its files, tells the selector what
// the dialog will answer, calls pickCsv, save or openDirectory, and waits for the result before
// looking at the disk or at what the fakes recorded. The answer has to be set before the call;
// without one the selector behaves as a cancelled dialog. The fixture is built anew for each test,
// so recorded requests start at none. expectFailure pins the code, message and diagnostics of a
// refusal together.
constexpr qint64 kCsvLimit = 5'000'000;

class FileServiceTest : public ::testing::Test {
 protected:
  // The extension, label and bound are fixed here, so the outcome of a pick depends only on what
  // the selector answers and on the file at that path.
  Result<std::optional<PickedFileBo>> pickCsv() {
    return test::await(service.pickFile({QStringLiteral("csv")}, QStringLiteral("CSV"), kCsvLimit));
  }
  // The extension is csv even where a test chooses another path: it shapes the offered name and
  // the filter, while the file is written at the path the selector answers.
  Result<std::optional<QString>> save(const QByteArray& bytes, const QString& name = QStringLiteral("keywords")) {
    return test::await(service.saveBytes(bytes, QStringLiteral("csv"), name));
  }

  std::shared_ptr<test::FakeFileSelector> selector = test::FakeFileSelector::create();
  std::shared_ptr<test::FakeProcessRunner> processes = test::FakeProcessRunner::create();
  VirtualClock clock;
  // Declared last because it is built from the three members above, and members are initialised in
  // declaration order; it is also destroyed before them.
  PlatformFileService service{selector, processes, clock};
};

// Returns void because ASSERT_TRUE needs that. Failures checked here must all be non-retryable and
// belong to the files area; a test with a retryable failure cannot use this helper as it is.
void expectFailure(const AppError& error, AppErrorCode code, const QString& message, DiagnosticAction action,
                   DiagnosticCondition condition) {
  EXPECT_EQ(error.code(), code);
  EXPECT_EQ(error.message(), message);
  EXPECT_FALSE(error.retryable());
  // Fatal, since the checks below dereference both the diagnostics and their context.
  ASSERT_TRUE(error.diagnostics() && error.diagnostics()->context);
  EXPECT_EQ(error.diagnostics()->context->area, DiagnosticArea::files);
  EXPECT_EQ(error.diagnostics()->context->action, action);
  EXPECT_EQ(error.diagnostics()->context->condition, condition);
}

const QString kInvalidSize = QStringLiteral("El archivo no tiene un tamaño válido.");

// No answer is queued, so the dialog ends without a path. The caller must tell that apart from a
// failure by the empty optional inside a success.
TEST_F(FileServiceTest, aCancelledPickIsASuccessWithNothing) {
  const auto result = pickCsv();
  ASSERT_TRUE(result.isSuccess());
  EXPECT_EQ(result.value(), std::nullopt);
  ASSERT_EQ(selector->openRequests().size(), 1);
  const auto& filters = selector->openRequests().first().filters;
  ASSERT_EQ(filters.size(), 1);
  EXPECT_EQ(filters.first().label, QStringLiteral("CSV"));
  EXPECT_EQ(filters.first().extensions, QStringList{QStringLiteral("csv")});
}

TEST_F(FileServiceTest, aPickedFileWithinTheBoundIsReadWhole) {
  const QString path = test::scratchPath(QStringLiteral("in/keywords.csv"));
  // Exactly 5,000,000 bytes, which shows the bound is inclusive; the next test refuses 5,000,001.
  const QByteArray bytes(kCsvLimit, 'k');
  test::writeFile(path, bytes);
  selector->answer(path);
  const auto result = pickCsv();
  ASSERT_TRUE(result.isSuccess());
  ASSERT_TRUE(result.value().has_value());
  EXPECT_EQ(result.value()->bytes, bytes);
}

TEST_F(FileServiceTest, emptyAndOversizedPicksAreRefused) {
  // The two sizes just outside the accepted range of 1 to 5,000,000. Both give the same message,
  // so the size is streamed into the assertion to tell the rounds apart.
  for (const qint64 size : {qint64(0), kCsvLimit + 1}) {
    const QString path = test::scratchPath(QStringLiteral("in/size-%1.csv").arg(size));
    test::writeFile(path, QByteArray(size, 'k'));
    selector->answer(path);
    const auto result = pickCsv();
    ASSERT_TRUE(result.isFailure()) << size;
    expectFailure(result.error(), AppErrorCode::validation, kInvalidSize, DiagnosticAction::pickFile,
                  DiagnosticCondition::operationFailed);
  }
}

// A directory gets the same message as a file of invalid size, not the permission message used
// when reading fails.
TEST_F(FileServiceTest, aPickedFolderIsRefusedWithoutReading) {
  selector->answer(test::scratchPath(QString()));
  const auto result = pickCsv();
  ASSERT_TRUE(result.isFailure());
  EXPECT_EQ(result.error().message(), kInvalidSize);
}

TEST_F(FileServiceTest, aPickedFileThatVanishedIsAPermissionFailureWithItsCause) {
  // Nothing is written at this path, so the file is missing by the time the service turns to it.
  // That surfaces as a permission failure, not as notFound.
  selector->answer(test::scratchPath(QStringLiteral("in/gone.csv")));
  const auto result = pickCsv();
  ASSERT_TRUE(result.isFailure());
  expectFailure(result.error(), AppErrorCode::permission, QStringLiteral("Quorvanta no tiene permiso para leer ese archivo."),
                DiagnosticAction::pickFile, DiagnosticCondition::exceptionCaptured);
  // The captured cause must survive the mapping to a user message: the exception's type name and
  // at least one source reference stay in the diagnostics.
  EXPECT_EQ(result.error().diagnostics()->exceptionType, QStringLiteral("FileSystemError"));
  EXPECT_FALSE(result.error().diagnostics()->sourceReferences.isEmpty());
}

TEST_F(FileServiceTest, aDialogThatThrowsIsTheGenericFailureWithItsCause) {
  // The exception must come back as a failure inside the Result. If it escaped the service,
  // test::await would not return a result to check.
  selector->answerWithException();
  const auto result = pickCsv();
  ASSERT_TRUE(result.isFailure());
  expectFailure(result.error(), AppErrorCode::unknown, AppError::genericFailure().message(), DiagnosticAction::pickFile,
                DiagnosticCondition::exceptionCaptured);
}

TEST_F(FileServiceTest, aCancelledSaveIsASuccessWithNothingAfterOfferingASafeName) {
  // The slash and the colon each become a dash and the leading dots are dropped:
  // "../informe:marzo" turns into "..-informe-marzo", then "-informe-marzo", and the extension is
  // added. The name is seen in the recorded request because the dialog itself is cancelled.
  const auto result = save("a,b\n", QStringLiteral("../informe:marzo"));
  ASSERT_TRUE(result.isSuccess());
  EXPECT_EQ(result.value(), std::nullopt);
  ASSERT_EQ(selector->saveRequests().size(), 1);
  const FileDialogRequest& request = selector->saveRequests().first();
  EXPECT_EQ(request.suggestedName, QStringLiteral("-informe-marzo.csv"));
  ASSERT_EQ(request.filters.size(), 1);
  EXPECT_EQ(request.filters.first().label, QStringLiteral("CSV"));
  EXPECT_EQ(request.filters.first().extensions, QStringList{QStringLiteral("csv")});
}

TEST_F(FileServiceTest, savingReplacesTheChosenFileAndLeavesNoTemporaryFiles) {
  const QString folder = test::scratchPath(QStringLiteral("out"));
  const QString target = folder + QStringLiteral("/keywords.csv");
  // The old content makes this a replacement; without it the test would only cover creating a
  // file.
  test::writeFile(target, "old");
  selector->answer(target);
  const auto result = save("new,content\n");
  ASSERT_TRUE(result.isSuccess());
  EXPECT_EQ(result.value(), std::optional<QString>(target));
  EXPECT_EQ(test::readFile(target), QByteArray("new,content\n"));
  // The whole folder is compared, so a temporary file left beside the target would fail the test
  // whatever its name.
  EXPECT_EQ(test::entriesOf(folder), QStringList{QStringLiteral("keywords.csv")});
}

TEST_F(FileServiceTest, aNewSaveIsTheOwnersAloneAndAReplacedOneKeepsItsMode) {
  const QString folder = test::scratchPath(QStringLiteral("out"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString fresh = folder + QStringLiteral("/backup.json");
  // The file does not exist yet, only its folder, so the mode checked below is the one the service
  // gives to a new file: read and write for the owner, nothing for others.
  selector->answer(fresh);
  ASSERT_TRUE(save("{}").isSuccess());
  EXPECT_EQ(test::modeOf(fresh), 0600u);

  const QString replaced = folder + QStringLiteral("/keywords.csv");
  test::writeFile(replaced, "old");
  // 0640 is set explicitly so that the umask does not decide it, and it differs from the 0600 of a
  // new save. A replacement that simply took the new file's mode would therefore be noticed.
  ASSERT_EQ(::chmod(QFile::encodeName(replaced).constData(), 0640), 0);
  selector->answer(replaced);
  ASSERT_TRUE(save("new").isSuccess());
  EXPECT_EQ(test::modeOf(replaced), 0640u);
}

TEST_F(FileServiceTest, aSymbolicLinkIsNeverWrittenThrough) {
  const QString folder = test::scratchPath(QStringLiteral("out"));
  const QString victim = folder + QStringLiteral("/victim.txt");
  const QString link = folder + QStringLiteral("/keywords.csv");
  test::writeFile(victim, "precious");
  // The dialog will answer the link, not the file behind it, so the service has to notice the link
  // by itself.
  ASSERT_TRUE(QFile::link(victim, link));
  selector->answer(link);
  const auto result = save("new");
  ASSERT_TRUE(result.isFailure());
  expectFailure(result.error(), AppErrorCode::validation,
                QStringLiteral("Por seguridad no se puede sobrescribir un enlace simbólico."),
                DiagnosticAction::saveBytes, DiagnosticCondition::operationFailed);
  EXPECT_EQ(test::readFile(victim), QByteArray("precious"));
  // Unchanged content in the victim is not enough: renaming a new file over the link would also
  // leave the victim alone, but would turn the link into a regular file.
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_EQ(test::entriesOf(folder), (QStringList{QStringLiteral("keywords.csv"), QStringLiteral("victim.txt")}));
}

TEST_F(FileServiceTest, aSaveThatCannotWriteIsAPermissionFailureAndLeavesNothingBehind) {
  // A regular file stands where the parent folder should be. Writing below it fails even for root,
  // whom plain permission bits would not stop.
  const QString blocker = test::scratchPath(QStringLiteral("blocker"));
  test::writeFile(blocker, "file");
  selector->answer(blocker + QStringLiteral("/keywords.csv"));
  const auto result = save("new");
  ASSERT_TRUE(result.isFailure());
  expectFailure(result.error(), AppErrorCode::permission,
                QStringLiteral("Quorvanta no tiene permiso para guardar en esa ubicación."), DiagnosticAction::saveBytes,
                DiagnosticCondition::exceptionCaptured);
  EXPECT_EQ(test::readFile(blocker), QByteArray("file"));
  // The scratch home is listed whole, so neither a partial file nor a newly made folder may remain
  // after the failure.
  EXPECT_EQ(test::entriesOf(test::scratchPath(QString())), QStringList{QStringLiteral("blocker")});
}

TEST_F(FileServiceTest, anExistingFolderIsOpenedWithItsAbsolutePathAsTheOnlyArgument) {
  const QString folder = test::scratchPath(QStringLiteral("exports"));
  ASSERT_TRUE(QDir().mkpath(folder));
  // The trailing "/./" must be gone from the argument checked below, which equals the plain folder
  // path. The runner has no outcome set, and its default counts as a successful opening.
  ASSERT_TRUE(test::await(service.openDirectory(folder + QStringLiteral("/./"))).isSuccess());
  ASSERT_EQ(processes->calls().size(), 1);
  EXPECT_EQ(processes->calls().first().program, QStringLiteral("xdg-open"));
  EXPECT_EQ(processes->calls().first().arguments, QStringList{folder});
}

TEST_F(FileServiceTest, aMissingFolderOrAFileIsNotOpened) {
  const QString file = test::scratchPath(QStringLiteral("notes.txt"));
  test::writeFile(file, "x");
  // A path that is missing and one that is a file are answered alike, as a folder that no longer
  // exists.
  for (const QString& path : {test::scratchPath(QStringLiteral("gone")), file}) {
    const auto result = test::await(service.openDirectory(path));
    ASSERT_TRUE(result.isFailure());
    expectFailure(result.error(), AppErrorCode::notFound, QStringLiteral("La carpeta ya no existe."),
                  DiagnosticAction::openDirectory, DiagnosticCondition::operationFailed);
  }
  // Checked after both rounds: the refusal comes before any process is started.
  EXPECT_TRUE(processes->calls().isEmpty());
}

TEST_F(FileServiceTest, anOpenerThatFailsOrCannotStartIsTheGenericFailure) {
  const QString folder = test::scratchPath(QString());
  // Three ways to fail: the opener ran and returned 4, it started but has no exit code, and it did
  // not start at all. The second shows that a missing exit code must not be read as zero.
  for (const ProcessOutcome& outcome : {ProcessOutcome{.started = true, .exitCode = 4},
                                        ProcessOutcome{.started = true}, ProcessOutcome{}}) {
    processes->setOutcome(outcome);
    const auto result = test::await(service.openDirectory(folder));
    ASSERT_TRUE(result.isFailure());
    expectFailure(result.error(), AppErrorCode::unknown, AppError::genericFailure().message(),
                  DiagnosticAction::openDirectory, DiagnosticCondition::operationFailed);
  }
}

TEST_F(FileServiceTest, appDirectoriesCreatesSupportLogsAndCacheAndAnswersTheCache) {
  const auto result = test::await(service.appDirectories());
  ASSERT_TRUE(result.isSuccess());
  // The expected paths are asked of Qt in the same environment the service sees, so the test holds
  // wherever the scratch home lies.
  const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
  const QString support = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  EXPECT_EQ(result.value().cacheDirectory, cache);
  EXPECT_TRUE(QFileInfo(cache).isDir());
  // Finding logs also proves that the support folder above it was created.
  EXPECT_TRUE(QFileInfo(support + QStringLiteral("/logs")).isDir());
  // A second call finds them in place.
  EXPECT_TRUE(test::await(service.appDirectories()).isSuccess());
}

TEST_F(FileServiceTest, appDirectoriesThatCannotBeCreatedAreAPermissionFailure) {
  const QString blocker = test::scratchPath(QStringLiteral("cache-is-a-file"));
  test::writeFile(blocker, "x");
  // Set before the call, because the cache location is derived from this variable. It now points
  // to a regular file, so no cache folder can be made at or below it.
  qputenv("XDG_CACHE_HOME", blocker.toUtf8());
  const auto result = test::await(service.appDirectories());
  ASSERT_TRUE(result.isFailure());
  expectFailure(result.error(), AppErrorCode::permission, QStringLiteral("Quorvanta no puede preparar sus carpetas locales."),
                DiagnosticAction::appDirectories, DiagnosticCondition::exceptionCaptured);
}

}  // namespace
}  // namespace qv
