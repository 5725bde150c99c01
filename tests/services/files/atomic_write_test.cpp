// Atomic file replacement: what is on disk between the steps, after success and after each kind
// of failure.
#include "services/files/atomic_write.h"

#include "services/files/file_system_error.h"
#include "support/log_capture.h"
#include "support/qt_printers.h"
#include "files_test_support.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// Exercises saving through a partial file that sits beside the target and then replaces it. The
// atomicWrite function does this in one call and reports the steps written, replaced and flushed
// to an optional hook, which the tests use to look at the disk or to throw at a chosen moment.
// AtomicFile offers the same in pieces: writes gather in the partial file until commit puts it in
// place. The stamp forms part of the partial file's name, so a fixed one makes that name
// predictable.
const Instant kStamp{std::chrono::microseconds(1'700'000'000'123'456)};

QString folderOf(const QString& path) { return QFileInfo(path).absolutePath(); }

TEST(AtomicWrite, createsMissingFoldersAndLeavesOnlyTheTarget) {
  const QString target = test::scratchPath(QStringLiteral("exports/2026/keywords.csv"));
  atomicWrite(target, "a,b\n", kStamp);
  EXPECT_EQ(test::readFile(target), QByteArray("a,b\n"));
  // The listing includes hidden files and links, so a leftover partial file would show up here.
  EXPECT_EQ(test::entriesOf(folderOf(target)), QStringList{QStringLiteral("keywords.csv")});
}

// What is saved holds the user's data: private from birth, and a replaced file keeps the mode the
// user gave it (neither widened nor narrowed).
TEST(AtomicWrite, newFilesAndFoldersAreTheOwnersAloneAndAReplacedFileKeepsItsMode) {
  const QString fresh = test::scratchPath(QStringLiteral("private/backups/2026/backup.json"));
  atomicWrite(fresh, "{}", kStamp);
  EXPECT_EQ(test::modeOf(fresh), 0600u);
  // All three levels were missing, so each must be created with mode 0700, not only the innermost.
  for (const char* folder : {"private", "private/backups", "private/backups/2026"})
    EXPECT_EQ(test::modeOf(test::scratchPath(QString::fromLatin1(folder))), 0700u) << folder;

  const QString shared = test::scratchPath(QStringLiteral("shared"));
  ASSERT_TRUE(QDir().mkpath(shared));
  // The mode is set explicitly because the one mkpath gives depends on the process umask.
  ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0755), 0);
  atomicWrite(shared + QStringLiteral("/report.csv"), "a", kStamp);
  EXPECT_EQ(test::modeOf(shared), 0755u) << "a folder that was there keeps its mode";
  EXPECT_EQ(test::modeOf(shared + QStringLiteral("/report.csv")), 0600u);

  // 0640 and 0644 would show a mode narrowed to the 0600 of new files, and 0400 one widened to it.
  // A read-only target can still be replaced, as a rename needs write permission on the folder and
  // not on the file.
  for (const unsigned mode : {0600u, 0640u, 0644u, 0400u}) {
    const QString target = test::scratchPath(QStringLiteral("kept-%1.json").arg(mode, 0, 8));
    test::writeFile(target, "old");
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), mode), 0);
    atomicWrite(target, "new", kStamp);
    EXPECT_EQ(test::readFile(target), QByteArray("new"));
    EXPECT_EQ(test::modeOf(target), mode) << std::oct << mode;
  }
}

// At every step the target holds a whole file, the old one until the replace and the new one
// from then on; the partial file is there only before the replace.
TEST(AtomicWrite, theTargetIsNeverAbsentNorPartialBetweenTheSteps) {
  const QString target = test::scratchPath(QStringLiteral("keywords.csv"));
  // The old text has 26 bytes and the new one 3, so overwriting in place would show as a leftover
  // tail or a cut file.
  test::writeFile(target, "old content that is longer");
  QList<AtomicWriteStep> seen;
  // The hook runs inside atomicWrite, between its steps, so what it reads is the state on disk at
  // that moment.
  const AtomicWriteHook look = [&](AtomicWriteStep step) {
    seen << step;
    // The written step is reported when the partial file is complete but not yet renamed; the two
    // later steps come after the replace.
    const bool replaced = step != AtomicWriteStep::written;
    EXPECT_EQ(test::readFile(target), replaced ? QByteArray("new") : QByteArray("old content that is longer"))
        << int(step);
    // Two entries are the target and its partial file; after the rename only the target is left.
    EXPECT_EQ(test::entriesOf(folderOf(target)).size(), replaced ? 1 : 2) << int(step);
  };
  atomicWrite(target, "new", kStamp, look);
  EXPECT_EQ(seen, (QList<AtomicWriteStep>{AtomicWriteStep::written, AtomicWriteStep::replaced,
                                          AtomicWriteStep::flushed}));
  EXPECT_EQ(test::entriesOf(folderOf(target)), QStringList{QStringLiteral("keywords.csv")});
}

TEST(AtomicWrite, aFailureBeforeTheReplaceKeepsTheOldFileAndRemovesThePartialOne) {
  const QString target = test::scratchPath(QStringLiteral("keywords.csv"));
  test::writeFile(target, "old");
  const AtomicWriteHook failBeforeReplace = [](AtomicWriteStep step) {
    // Throwing from the hook at this step stands for a rename that fails. The exception must reach
    // the caller, as nothing was saved.
    if (step == AtomicWriteStep::written) throw FileSystemError(QStringLiteral("rename"), QStringLiteral("disk unplugged"));
  };
  EXPECT_THROW(atomicWrite(target, "new", kStamp, failBeforeReplace), FileSystemError);
  EXPECT_EQ(test::readFile(target), QByteArray("old"));
  EXPECT_EQ(test::entriesOf(folderOf(target)), QStringList{QStringLiteral("keywords.csv")});
}

TEST(AtomicWrite, aCleanUpThatFailsAfterTheReplaceIsLoggedAndTheSaveSucceeds) {
  const QString target = test::scratchPath(QStringLiteral("keywords.csv"));
  test::writeFile(target, "old");
  const AtomicWriteHook failCleanUp = [](AtomicWriteStep step) {
    // By this step the new content is already at the target, so reporting a failure would be
    // wrong: the error becomes a warning and the call returns normally.
    if (step == AtomicWriteStep::replaced) throw FileSystemError(QStringLiteral("sync folder"), QStringLiteral("I/O error"));
  };
  // The capture has to exist before the write so that it receives the warning.
  test::LogCapture log;
  EXPECT_NO_THROW(atomicWrite(target, "new", kStamp, failCleanUp));
  EXPECT_EQ(test::readFile(target), QByteArray("new"));
  EXPECT_EQ(test::entriesOf(folderOf(target)), QStringList{QStringLiteral("keywords.csv")});
  ASSERT_EQ(log.warnings().size(), 1);
  EXPECT_TRUE(log.warnings().first().startsWith(QStringLiteral("quorvanta.files:")));
  EXPECT_FALSE(log.warnings().first().contains(QStringLiteral("keywords"))) << "no path in the log";
}

TEST(AtomicWrite, anEntryAtThePartialNameIsNeitherReusedNorWrittenThrough) {
  const QString target = test::scratchPath(QStringLiteral("keywords.csv"));
  // Rebuilds the name the partial file would take: target, ".partial-" and the stamp's tick count.
  // If the naming changes, this must follow, or the test no longer meets the occupied name.
  const QString taken = target + QStringLiteral(".partial-") + QString::number(kStamp.time_since_epoch().count());
  const QString elsewhere = test::scratchPath(QStringLiteral("elsewhere.txt"));
  test::writeFile(elsewhere, "keep");
  // Creates a link at the partial name that points to another file. Opening that name for plain
  // writing would follow the link and overwrite "keep".
  ASSERT_TRUE(QFile::link(elsewhere, taken));

  atomicWrite(target, "new", kStamp);
  EXPECT_EQ(test::readFile(target), QByteArray("new"));
  EXPECT_EQ(test::readFile(elsewhere), QByteArray("keep"));
  // The link is still there, so the write used another name and did not delete an entry it had not
  // created.
  EXPECT_TRUE(QFileInfo(taken).isSymLink());
}

TEST(AtomicWrite, aFolderAtTheTargetIsNeitherMovedNorReplaced) {
  const QString target = test::scratchPath(QStringLiteral("out/keywords.csv"));
  // Writing a file below the target path makes the target itself a folder with content.
  test::writeFile(target + QStringLiteral("/inside.txt"), "keep");
  EXPECT_THROW(atomicWrite(target, "new", kStamp), FileSystemError);
  EXPECT_EQ(test::readFile(target + QStringLiteral("/inside.txt")), QByteArray("keep"));
  // A single entry shows that the folder was not moved aside and no partial file was left next to
  // it.
  EXPECT_EQ(test::entriesOf(test::scratchPath(QStringLiteral("out"))), QStringList{QStringLiteral("keywords.csv")});
}

TEST(AtomicWrite, aParentThatIsAFileFailsWithoutWritingAnything) {
  const QString blocker = test::scratchPath(QStringLiteral("blocker"));
  test::writeFile(blocker, "file");
  // The parent folder cannot be created where a regular file already has that name, so the call
  // fails before there is a place for the partial file.
  EXPECT_THROW(atomicWrite(blocker + QStringLiteral("/keywords.csv"), "new", kStamp), FileSystemError);
  EXPECT_EQ(test::readFile(blocker), QByteArray("file"));
}

// A stream written in pieces (a download) that is dropped before its commit.
TEST(AtomicFile, aFileDroppedBeforeItsCommitLeavesTheTargetAsItWas) {
  const QString target = test::scratchPath(QStringLiteral("artifact.pkg"));
  test::writeFile(target, "release 1");
  {
    // The inner block ends the object's life without a commit; its destructor is what removes the
    // partial file.
    AtomicFile file(target, kStamp);
    file.write("release");
    EXPECT_TRUE(QFile::exists(file.partialPath()));
  }
  EXPECT_EQ(test::readFile(target), QByteArray("release 1"));
  EXPECT_EQ(test::entriesOf(folderOf(target)), QStringList{QStringLiteral("artifact.pkg")});

  // Uses the same target and stamp as the dropped file, so an abandoned attempt must not block the
  // next one.
  AtomicFile file(target, kStamp);
  file.write("release");
  // Successive writes append, giving "release 2" from the two pieces.
  file.write(" 2");
  file.commit();
  EXPECT_EQ(test::readFile(target), QByteArray("release 2"));
  // The object is still alive here, so it is the commit, not the destructor, that leaves no
  // partial file behind.
  EXPECT_EQ(test::entriesOf(folderOf(target)), QStringList{QStringLiteral("artifact.pkg")});
}

}  // namespace
}  // namespace qv
