// Atomic file replacement: what is left on disk after success and after each kind of failure.
#include "services/files/atomic_write.h"

#include "services/files/file_system_error.h"
#include "support/qt_printers.h"
#include "files_test_support.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

const Instant kStamp{std::chrono::microseconds(1'700'000'000'123'456)};

TEST(AtomicWrite, createsMissingFoldersAndLeavesOnlyTheTarget) {
  const QString target = test::scratchPath(QStringLiteral("exports/2026/keywords.csv"));
  atomicWrite(target, "a,b\n", kStamp);
  EXPECT_EQ(test::readFile(target), QByteArray("a,b\n"));
  EXPECT_EQ(test::entriesOf(QFileInfo(target).absolutePath()), QStringList{QStringLiteral("keywords.csv")});
}

TEST(AtomicWrite, replacesAnExistingFileWithoutLeftovers) {
  const QString target = test::scratchPath(QStringLiteral("keywords.csv"));
  test::writeFile(target, "old content that is longer");
  atomicWrite(target, "new", kStamp);
  EXPECT_EQ(test::readFile(target), QByteArray("new"));
  EXPECT_EQ(test::entriesOf(QFileInfo(target).absolutePath()), QStringList{QStringLiteral("keywords.csv")});
}

TEST(AtomicWrite, aFailedMoveIntoPlacePutsThePreviousFileBackAndRemovesThePartialOne) {
  const QString target = test::scratchPath(QStringLiteral("keywords.csv"));
  test::writeFile(target, "old");
  const FileRename failingIntoPlace = [&](const QString& from, const QString& to) {
    if (to == target && from.contains(QStringLiteral(".partial-")))
      throw FileSystemError(QStringLiteral("rename"), QStringLiteral("disk unplugged"));
    renameFileEntry(from, to);
  };
  EXPECT_THROW(atomicWrite(target, "new", kStamp, failingIntoPlace), FileSystemError);
  EXPECT_EQ(test::readFile(target), QByteArray("old"));
  EXPECT_EQ(test::entriesOf(QFileInfo(target).absolutePath()), QStringList{QStringLiteral("keywords.csv")});
}

TEST(AtomicWrite, aFailedSetAsideLeavesTheTargetUntouched) {
  const QString target = test::scratchPath(QStringLiteral("keywords.csv"));
  test::writeFile(target, "old");
  const FileRename failing = [](const QString&, const QString&) {
    throw FileSystemError(QStringLiteral("rename"), QStringLiteral("busy"));
  };
  EXPECT_THROW(atomicWrite(target, "new", kStamp, failing), FileSystemError);
  EXPECT_EQ(test::readFile(target), QByteArray("old"));
  EXPECT_EQ(test::entriesOf(QFileInfo(target).absolutePath()), QStringList{QStringLiteral("keywords.csv")});
}

TEST(AtomicWrite, aFolderAtTheTargetIsNeitherMovedNorReplaced) {
  const QString target = test::scratchPath(QStringLiteral("out/keywords.csv"));
  test::writeFile(target + QStringLiteral("/inside.txt"), "keep");
  EXPECT_THROW(atomicWrite(target, "new", kStamp), FileSystemError);
  EXPECT_EQ(test::readFile(target + QStringLiteral("/inside.txt")), QByteArray("keep"));
  EXPECT_EQ(test::entriesOf(test::scratchPath(QStringLiteral("out"))), QStringList{QStringLiteral("keywords.csv")});
}

TEST(AtomicWrite, aParentThatIsAFileFailsWithoutWritingAnything) {
  const QString blocker = test::scratchPath(QStringLiteral("blocker"));
  test::writeFile(blocker, "file");
  EXPECT_THROW(atomicWrite(blocker + QStringLiteral("/keywords.csv"), "new", kStamp), FileSystemError);
  EXPECT_EQ(test::readFile(blocker), QByteArray("file"));
}

}  // namespace
}  // namespace qv
