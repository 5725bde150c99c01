// A keyword note that was edited but not saved when the workspace went (a sign-out, an expiry, a
// mode switch) is kept here as a local copy for its owner, the workspace's owner scope, and read
// back only for that owner when the same keyword's note is opened again. This is the one way such
// a copy is written and read.
//
// All of an owner's copies are one private entry of the local cache ("unsaved-keyword-notes-v1" in
// `appSnapshots`, which no feature invalidates), at most 100 of them, the oldest dropped first, each
// cut to the note's 4000 characters. Clearing the owner's private data removes them with the rest.
// A stored entry that cannot be read counts as holding none. Failures of the cache reach the caller.
#pragma once

#include "core/clock.h"
#include "core/task.h"

#include <QString>

#include <memory>
#include <optional>

namespace qv {

class LocalCacheService;

inline const QString kUnsavedKeywordNotesResourceKey = QStringLiteral("unsaved-keyword-notes-v1");
inline constexpr int kUnsavedKeywordNotesLimit = 100;
inline constexpr int kUnsavedKeywordNoteMaxLength = 4000;

// Keeps `text` as the owner's unsaved note of the keyword, replacing an earlier copy.
Task<void> keepUnsavedNote(std::shared_ptr<LocalCacheService> cache, QString owner, QString keywordUuid, QString text,
                           Instant now);
// The owner's unsaved note of the keyword, when one is kept.
Task<std::optional<QString>> readUnsavedNote(std::shared_ptr<LocalCacheService> cache, QString owner,
                                             QString keywordUuid);
// Forgets the owner's unsaved note of the keyword; nothing when none is kept.
Task<void> forgetUnsavedNote(std::shared_ptr<LocalCacheService> cache, QString owner, QString keywordUuid, Instant now);

}  // namespace qv
