// The owner's unsaved keyword notes as one JSON object in the local cache, keyed by keyword uuid
// in the order they were kept.
#include "services/storage/unsaved_keyword_note.h"

#include "core/json.h"
#include "services/storage/local_cache_service.h"

#include <chrono>

namespace qv {
namespace {

// Far more than 100 notes of 4000 characters: anything larger was not written here.
constexpr qsizetype kUnsavedNotesMaxPayload = 4 * 1024 * 1024;
// Counted from the latest write of the shared entry, so keeping or forgetting one note renews the
// lifetime of all the owner's notes.
constexpr auto kUnsavedNotesLifetime = std::chrono::hours(24 * 365);

// Parameters are taken by value because the coroutine outlives the caller's expressions while it
// waits for the cache.
Task<Json> readUnsavedNotes(std::shared_ptr<LocalCacheService> cache, QString owner) {
  auto reading = cache->read(LocalCacheNamespace::appSnapshots, owner, kUnsavedKeywordNotesResourceKey, true);
  const LocalCacheReadBo read = co_await std::move(reading);
  // The size counts UTF-16 units: 100 notes of 4000 make 400,000, well under the limit of
  // 4,194,304, which leaves room for JSON escapes and keys.
  if (!read.entry || read.entry->payload.size() > kUnsavedNotesMaxPayload) co_return Json::object();
  try {
    // Text that does not parse and JSON that is not an object both end in the empty object below,
    // so the next kept note replaces the unreadable entry.
    Json notes = parseJson(read.entry->payload.toUtf8());
    if (notes.is_object()) co_return notes;
  } catch (const std::exception&) {
  }
  co_return Json::object();
}

// Kept out of the coroutines: GCC 12 mishandles braced initialisers inside coroutine bodies.
LocalCacheEntryBo unsavedNotesEntry(const QString& owner, const Json& notes, Instant now) {
  return LocalCacheEntryBo{.cacheNamespace = LocalCacheNamespace::appSnapshots,
                           .resourceKey = kUnsavedKeywordNotesResourceKey,
                           .payload = QString::fromUtf8(jsonText(notes)),
                           .ownerUserId = owner,
                           .cachedAt = now,
                           .expiresAt = now + kUnsavedNotesLifetime};
}

}  // namespace

Task<void> keepUnsavedNote(std::shared_ptr<LocalCacheService> cache, QString owner, QString keywordUuid, QString text,
                           Instant now) {
  auto reading = readUnsavedNotes(cache, owner);
  Json notes = co_await std::move(reading);
  const std::string key = keywordUuid.toStdString();
  // Assigning to an existing key would leave it at its old place in the order. Erasing first moves
  // the note to the end, so the loop below, which drops from the front, takes the oldest: with 100
  // notes held, a new keyword makes 101 and the first one goes.
  notes.erase(key);
  notes[key] = text.left(kUnsavedKeywordNoteMaxLength).toStdString();
  while (notes.size() > std::size_t(kUnsavedKeywordNotesLimit)) notes.erase(notes.begin());
  auto writing = cache->put(unsavedNotesEntry(owner, notes, now));
  co_await std::move(writing);
}

Task<std::optional<QString>> readUnsavedNote(std::shared_ptr<LocalCacheService> cache, QString owner,
                                             QString keywordUuid) {
  auto reading = readUnsavedNotes(cache, owner);
  const Json notes = co_await std::move(reading);
  const auto found = notes.find(keywordUuid.toStdString());
  // A value that is not text counts as no note, so one odd member does not spoil the others.
  if (found == notes.end() || !found->is_string()) co_return std::nullopt;
  // Cut again, since the stored text may be longer than what keepUnsavedNote() writes.
  co_return QString::fromStdString(found->get<std::string>()).left(kUnsavedKeywordNoteMaxLength);
}

Task<void> forgetUnsavedNote(std::shared_ptr<LocalCacheService> cache, QString owner, QString keywordUuid, Instant now) {
  auto reading = readUnsavedNotes(cache, owner);
  Json notes = co_await std::move(reading);
  // Nothing erased means nothing to write, so the entry and its expiry stay as they are.
  if (notes.erase(keywordUuid.toStdString()) == 0) co_return;
  auto writing = cache->put(unsavedNotesEntry(owner, notes, now));
  co_await std::move(writing);
}

}  // namespace qv
