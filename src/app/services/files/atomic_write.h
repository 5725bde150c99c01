// Writing a whole file so that the target holds either its old or its new content, never a part,
// and is never missing: the one way the preference store, saved exports and downloads write.
//
// What is written holds the user's data, so it is private from birth: a new file is readable by
// its owner only (0600) and the folders made for it are too (0700). A file that is replaced keeps
// the mode it had, so a save never widens (nor narrows) what the user set.
#pragma once

#include "core/clock.h"

#include <QByteArray>
#include <QFile>
#include <QLoggingCategory>
#include <QString>

#include <functional>

namespace qv {

Q_DECLARE_LOGGING_CATEGORY(lcFiles)

// Creates the folder and its missing ancestors, each 0700; folders already there keep their mode.
// Throws FileSystemError.
void createFolders(const QString& path);

// Makes a regular file readable and writable by its owner only (0600), first creating it empty
// when `create` is set and nothing is there. A symbolic link, or anything but a regular file, is
// left as it is; so is a missing path without `create`. Throws FileSystemError.
void restrictFileToOwner(const QString& path, bool create = false);
// Makes a folder reachable by its owner only (0700); a symbolic link is left as it is. Throws
// FileSystemError.
void restrictFolderToOwner(const QString& path);

// The points a replacing write passes, in order.
enum class AtomicWriteStep {
  written,   // the new content is complete and on disk beside the target, which is untouched
  replaced,  // the target holds the new content
  flushed,   // the folder's new entry is on disk too
};
// Called as each point is reached, for tests to look at the disk between the steps. Throwing from
// it fails the step that follows: before the replace the write fails, after it only the clean-up.
using AtomicWriteHook = std::function<void(AtomicWriteStep)>;

// A new file that replaces `target` only when it is committed. The content goes to a partial file
// beside the target (same folder, so the replace is one rename(2)); committing flushes it to disk,
// renames it over the target and flushes the folder, so a crash or power cut at any moment leaves
// the old or the new file at the target. Anything that stops before the commit removes only the
// partial file.
class AtomicFile {
 public:
  // Creates the target's missing folders (0700) and the partial file (0600) target + ".partial-"
  // + `stamp` in microseconds since the epoch (the next free number when that name is taken). A
  // folder at the target is refused. Throws FileSystemError.
  AtomicFile(QString target, Instant stamp, AtomicWriteHook hook = {});
  // Removes the partial file unless the commit has replaced the target with it.
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Appends to the partial file. Throws FileSystemError.
  void write(const QByteArray& bytes);
  // Gives the new file the mode of the file it replaces, if any, then replaces the target. Throws
  // FileSystemError, having removed the partial file, when the target
  // could not be replaced; once it has been, a failing clean-up (the folder flush) is logged and
  // the commit succeeds, since the target already holds the new content.
  void commit();
  // Removes the partial file; the target stays as it was. Never throws.
  void discard() noexcept;

  const QString& partialPath() const { return m_partial; }

 private:
  void reach(AtomicWriteStep step) const;
  void keepReplacedMode();

  QString m_target;
  QString m_partial;
  QFile m_file;
  AtomicWriteHook m_hook;
  bool m_finished = false;
};

// Writes `bytes` to `target` through an AtomicFile. Throws FileSystemError when the target could
// not be replaced, which then still holds its old content (or stays absent).
void atomicWrite(const QString& target, const QByteArray& bytes, Instant stamp, const AtomicWriteHook& hook = {});

}  // namespace qv
