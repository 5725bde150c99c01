// The academy's queue of unsent progress over the real local cache on a virtual clock: each
// operation as (stored list, operation) → stored list, the forgiving reading of stored data, the
// 30-day lifetime, the ordering of operations, and the entry's place in the cache.
#include "services/academy/academy_progress_queue_service.h"

#include "core/async_event.h"
#include "services/storage/object_box_local_cache_service.h"
#include "services/storage/object_box_local_database_service.h"
#include "support/async_wait.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace qv {
namespace {

using namespace std::chrono_literals;
using Records = QList<AcademyPendingProgress>;

// Reads in this suite go through this lower-case form, so a write under a differently cased or
// padded owner shows up here only if both reach the same entry.
const QString kOwner = QStringLiteral("ana@x.com");

// The arguments are not in the order of the stored fields: revision comes before page so that most
// cases can leave page and completed at their defaults. record("c", "v", 7, 1, 2, true) is
// position 7, revision 1, page 2, completed.
AcademyPendingProgress record(const char* uuid, const char* version, std::int64_t position, std::int64_t revision = 0,
                              std::int64_t page = 1, bool completed = false) {
  return {QString::fromLatin1(uuid), QString::fromLatin1(version), {position, page, completed, revision}};
}

// Gives record i the uuid l-i and the position i, so the contents alone show which end of a list
// was cut.
Records numbered(int count) {
  Records records;
  for (int i = 0; i < count; ++i) records << record("", "v", i, 0);
  // The uuid is set in a second pass because record() takes a plain C string, while this one is
  // built per index.
  for (int i = 0; i < count; ++i) records[i].uuid = QStringLiteral("l-%1").arg(i);
  return records;
}

// Forwards to the real cache; puts can be made to fail, and reads held until released.
class SwitchableCache final : public LocalCacheService {
 public:
  explicit SwitchableCache(std::shared_ptr<LocalCacheService> inner) : m_inner(std::move(inner)) {}
  bool failPuts = false;
  // Null lets reads straight through. A gate that has been set stays in place, and later reads,
  // including those made by stored(), pass through it without waiting.
  std::shared_ptr<AsyncEvent> readGate;

  // Not a coroutine itself, so the failure is thrown from the call rather than from awaiting the
  // task. The entry never reaches the inner cache, which keeps its earlier content.
  Task<void> put(LocalCacheEntryBo entry) override {
    if (failPuts) throw std::runtime_error("disk full");
    return m_inner->put(std::move(entry));
  }
  // The gate is picked up when read is called: assigning readGate afterwards changes later reads
  // only, not one that is already waiting.
  Task<LocalCacheReadBo> read(LocalCacheNamespace ns, std::optional<QString> owner, QString key, bool stale) override {
    return heldRead(m_inner, readGate, ns, std::move(owner), std::move(key), stale);
  }
  Task<void> invalidate(LocalCacheNamespace ns, QString owner) override { return m_inner->invalidate(ns, std::move(owner)); }
  Task<void> clearPrivateData() override { return m_inner->clearPrivateData(); }
  Task<void> removeOtherOwners(QString owner) override { return m_inner->removeOtherOwners(std::move(owner)); }

 private:
  // Static, with its arguments taken by value, so the suspended coroutine owns the cache, the gate
  // and the key, and does not depend on this object while it waits.
  static Task<LocalCacheReadBo> heldRead(std::shared_ptr<LocalCacheService> inner, std::shared_ptr<AsyncEvent> gate,
                                         LocalCacheNamespace ns, std::optional<QString> owner, QString key, bool stale) {
    if (gate) co_await gate->wait();
    co_return co_await inner->read(ns, std::move(owner), std::move(key), stale);
  }

  std::shared_ptr<LocalCacheService> m_inner;
};

// The queue under test works through the switchable cache, while storeRaw and storedEntry go to
// the real cache beneath it. Preparing and inspecting an entry is therefore untouched by failPuts
// and readGate.
class AcademyProgressQueueTest : public ::testing::Test {
 protected:
  void SetUp() override { test::await(database->open()); }
  void TearDown() override { test::await(database->close()); }

  // Writes a payload as another build (or a damaged file) might have left it.
  void storeRaw(const QString& payload, Duration expiresIn = AcademyProgressQueueService::kLifetime) {
    LocalCacheEntryBo entry;
    entry.cacheNamespace = LocalCacheNamespace::histories;
    entry.resourceKey = kAcademyProgressResourceKey;
    entry.ownerUserId = kOwner;
    entry.payload = payload;
    // Both times come from the virtual clock the queue also uses, so an entry ages only when a
    // test advances it.
    entry.cachedAt = clock.now();
    entry.expiresAt = clock.now() + expiresIn;
    test::await(cache->put(entry));
  }
  // Writes a bare JSON list, not the object with "records" and "listening" that the last test
  // stores. It replaces the whole entry, so nothing from an earlier case is left behind.
  void store(const Records& records) {
    Json list = Json::array();
    for (const auto& r : records) list.push_back(r.toStored());
    storeRaw(QString::fromUtf8(jsonText(list)));
  }
  // Reads around the queue to reach the timestamps and sync fields, which the queue's own read
  // does not return.
  std::optional<LocalCacheEntryBo> storedEntry() {
    return test::await(cache->read(LocalCacheNamespace::histories, kOwner, kAcademyProgressResourceKey)).entry;
  }
  // Goes through the queue's reading, so skipped records, the limit of 100 and expiry are already
  // applied to what it returns.
  Records stored() { return test::await(queue.read(kOwner)); }

  // The declaration order matters: the cache is built from the database and the clock, the
  // switchable cache from the cache, and the queue from the switchable cache and the clock.
  VirtualClock clock;
  std::shared_ptr<ObjectBoxLocalDatabaseService> database = std::make_shared<ObjectBoxLocalDatabaseService>();
  std::shared_ptr<ObjectBoxLocalCacheService> cache = std::make_shared<ObjectBoxLocalCacheService>(database, clock);
  std::shared_ptr<SwitchableCache> switchable = std::make_shared<SwitchableCache>(cache);
  AcademyProgressQueueService queue{switchable, clock};
};

// The cases share one database, but each starts by overwriting the entry, so their order does not
// matter.
TEST_F(AcademyProgressQueueTest, operationsOnTheStoredList) {
  using Operation = std::function<Task<void>(AcademyProgressQueueService&)>;
  struct Case {
    const char* name;
    Records before;
    Operation operation;
    Records after;
  };
  // The record is captured by value, because the operation runs long after the table that mentions
  // it was built.
  const auto put = [](AcademyPendingProgress r) -> Operation {
    return [r](AcademyProgressQueueService& q) { return q.put(kOwner, r); };
  };
  // `sent` is the record as it went to the server and `revision` the one that came back. Removal
  // needs the stored record to still equal `sent`. With 15 stored and 10 sent the record stays,
  // and its revision becomes the larger of the two: 3 and 4 give 4, 9 and 4 give 9.
  const auto acknowledge = [](AcademyPendingProgress sent, std::int64_t revision, bool remove) -> Operation {
    return [=](AcademyProgressQueueService& q) { return q.acknowledge(kOwner, sent, revision, remove); };
  };
  const auto discard = [](const char* uuid, const char* version) -> Operation {
    return [=](AcademyProgressQueueService& q) {
      return q.discard(kOwner, QString::fromLatin1(uuid), QString::fromLatin1(version));
    };
  };
  const Records hundred = numbered(100);
  // The oldest record is the first one: dropping l-0 leaves l-1 to l-99, and the new record at the
  // end makes 100 again.
  Records hundredAfterPut = hundred.mid(1);
  hundredAfterPut << record("new", "v", 5);

  const Case cases[] = {
      {"put into an empty queue", {}, put(record("a", "v1", 10)), {record("a", "v1", 10)}},
      {"put for a queued lesson of another version leaves one record, last",
       {record("a", "v1", 10), record("b", "v1", 20), record("c", "v1", 30)},
       put(record("b", "v2", 25)),
       {record("a", "v1", 10), record("c", "v1", 30), record("b", "v2", 25)}},
      {"put beyond 100 drops the oldest", hundred, put(record("new", "v", 5)), hundredAfterPut},
      {"acknowledge of an unchanged record removes it",
       {record("a", "v1", 10, 3), record("b", "v1", 20)},
       acknowledge(record("a", "v1", 10, 3), 4, true),
       {record("b", "v1", 20)}},
      {"acknowledge of a record changed since keeps it with the larger revision",
       {record("a", "v1", 15, 3)},
       acknowledge(record("a", "v1", 10, 3), 4, true),
       {record("a", "v1", 15, 4)}},
      {"acknowledge never lowers the revision",
       {record("a", "v1", 15, 9)},
       acknowledge(record("a", "v1", 10, 3), 4, true),
       {record("a", "v1", 15, 9)}},
      {"acknowledge without removal only raises the revision",
       {record("a", "v1", 10, 3)},
       acknowledge(record("a", "v1", 10, 3), 6, false),
       {record("a", "v1", 10, 6)}},
      {"acknowledge compares the page and the completed flag too",
       {record("a", "v1", 10, 3, 2, true)},
       acknowledge(record("a", "v1", 10, 3, 2, false), 4, true),
       {record("a", "v1", 10, 4, 2, true)}},
      {"acknowledge of another version leaves the list", {record("a", "v2", 10, 3)},
       acknowledge(record("a", "v1", 10, 3), 4, true), {record("a", "v2", 10, 3)}},
      {"discard removes that lesson and version only",
       {record("a", "v1", 10), record("b", "v1", 20)},
       discard("a", "v1"),
       {record("b", "v1", 20)}},
      {"discard of another version leaves the list", {record("a", "v2", 10)}, discard("a", "v1"),
       {record("a", "v2", 10)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store(c.before);
    // The operation lives in the table, so what it captured outlasts the task awaited here.
    test::await(c.operation(queue));
    EXPECT_EQ(stored(), c.after);
  }
}

TEST_F(AcademyProgressQueueTest, storedDataIsReadForgivingly) {
  struct Case {
    const char* name;
    QString payload;
    Records read;
  };
  // Reading an overlong list keeps its beginning, l-0 to l-99, whereas a put into a full list
  // keeps the end.
  Json hundredFifty = Json::array();
  for (const auto& r : numbered(150)) hundredFifty.push_back(r.toStored());
  // In the mixed list "a" has a fractional position, "b" lacks its revision, and the last two
  // elements are not objects. Only "c" is complete, and it must survive its neighbours. A payload
  // that cannot be read as a list at all gives an empty one, not an error.
  const Case cases[] = {
      {"150 records read as the first 100", QString::fromUtf8(jsonText(hundredFifty)), numbered(100)},
      {"odd records are skipped, the others survive",
       QStringLiteral(R"([{"uuid":"a","version":"v","position":12.5,"page":1,"completed":false,"revision":0},
                          {"uuid":"b","version":"v","position":12,"page":1,"completed":false},
                          {"uuid":"c","version":"v","position":7,"page":2,"completed":true,"revision":1},
                          "d", null])"),
       {record("c", "v", 7, 1, 2, true)}},
      {"text that is not JSON", QStringLiteral("[{"), {}},
      {"a value that is not a list", QStringLiteral(R"({"uuid":"a"})"), {}},
      {"an empty payload", QString(), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    storeRaw(c.payload);
    EXPECT_EQ(stored(), c.read);
  }
  // The next write replaces what could not be read.
  storeRaw(QStringLiteral("[{"));
  test::await(queue.put(kOwner, record("a", "v", 1)));
  EXPECT_EQ(stored(), Records{record("a", "v", 1)});
}

TEST_F(AcademyProgressQueueTest, everyWriteRenewsThirtyDaysAndAnOlderListReadsEmpty) {
  test::await(queue.put(kOwner, record("a", "v", 1)));
  const auto entry = storedEntry();
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->expiresAt - entry->cachedAt, Duration(AcademyProgressQueueService::kLifetime));
  EXPECT_EQ(entry->cachedAt, clock.now());
  EXPECT_FALSE(entry->syncToken);
  EXPECT_FALSE(entry->sourceUpdatedAt);

  // One second before the limit the record is still there, and two more seconds put the clock one
  // second past it. The exact moment of expiry is not pinned down.
  clock.advance(AcademyProgressQueueService::kLifetime - 1s);
  EXPECT_EQ(stored().size(), 1);
  clock.advance(2s);
  EXPECT_TRUE(stored().isEmpty()) << "written 30 days and 1 s ago";
}

TEST_F(AcademyProgressQueueTest, anAcknowledgeWithNothingToChangeDoesNotWrite) {
  store({record("a", "v2", 10)});
  // The write time serves as the detector: with the clock moved on 60 s, any rewrite would stamp a
  // later cachedAt.
  const Instant written = storedEntry()->cachedAt;
  clock.advance(60s);
  // Lesson "a" is queued, but as v2, so this misses on the version. The next call misses on the
  // lesson.
  test::await(queue.acknowledge(kOwner, record("a", "v1", 10), 4, true));
  test::await(queue.acknowledge(kOwner, record("zz", "v1", 10), 4, true));
  EXPECT_EQ(storedEntry()->cachedAt, written);
  test::await(queue.discard(kOwner, QStringLiteral("zz"), QStringLiteral("v1")));
  EXPECT_EQ(storedEntry()->cachedAt, clock.now()) << "a discard writes even when nothing went";
}

TEST_F(AcademyProgressQueueTest, operationsNeverInterleaveAndAFailureStopsOnlyItself) {
  // Both puts are called while the storage is slow: each must read what the other wrote.
  switchable->readGate = std::make_shared<AsyncEvent>();
  // If both puts read the empty list before either had written, the later write would hold only
  // "b" and the first record would be lost.
  auto first = queue.put(kOwner, record("a", "v", 1));
  auto second = queue.put(kOwner, record("b", "v", 2));
  switchable->readGate->set();
  test::await(std::move(first));
  test::await(std::move(second));
  EXPECT_EQ(stored(), (Records{record("a", "v", 1), record("b", "v", 2)}));

  // The failed put must reach its own caller as an exception, leave no trace of "c", and still let
  // the put after it run. A queue that waits on the previous operation must not inherit its
  // failure.
  switchable->failPuts = true;
  EXPECT_THROW(test::await(queue.put(kOwner, record("c", "v", 3))), std::runtime_error);
  switchable->failPuts = false;
  test::await(queue.put(kOwner, record("d", "v", 4)));
  EXPECT_EQ(stored(), (Records{record("a", "v", 1), record("b", "v", 2), record("d", "v", 4)}));
}

TEST_F(AcademyProgressQueueTest, theEntryOutlivesInvalidationAndClearingPrivateData) {
  test::await(queue.put(QStringLiteral(" Ana@X.com "), record("a", "v", 1)));
  EXPECT_EQ(stored(), Records{record("a", "v", 1)}) << "one entry per owner, whatever the case";

  // An ordinary entry with the same namespace and owner as the queue's. Its disappearance proves
  // that the clearing really ran, so the queue's survival means something.
  LocalCacheEntryBo other;
  other.cacheNamespace = LocalCacheNamespace::histories;
  other.resourceKey = QStringLiteral("rankings");
  other.ownerUserId = kOwner;
  other.payload = QStringLiteral("{}");
  other.cachedAt = clock.now();
  other.expiresAt = clock.now() + 1h;
  test::await(cache->put(other));

  // The owner is spelled in another case here too, and the ordinary entry stored in lower case
  // still has to go.
  test::await(cache->invalidate(LocalCacheNamespace::histories, QStringLiteral("ANA@x.com")));
  EXPECT_EQ(stored(), Records{record("a", "v", 1)});
  EXPECT_EQ(test::await(cache->read(LocalCacheNamespace::histories, kOwner, QStringLiteral("rankings"))).status,
            LocalCacheReadStatus::missing);

  // The invalidation removed this entry, so it is stored again to give the second kind of clearing
  // something to remove.
  test::await(cache->put(other));
  test::await(cache->clearPrivateData());
  EXPECT_EQ(stored(), Records{record("a", "v", 1)}) << "a restore's clear keeps what the server has not received";
  EXPECT_EQ(test::await(cache->read(LocalCacheNamespace::histories, kOwner, QStringLiteral("rankings"))).status,
            LocalCacheReadStatus::missing);
}

// What was heard of a lesson stays beside the records until the lesson completes or is discarded:
// acknowledging the record leaves it, a put without it leaves it, and an entry written before it
// was kept still reads.
TEST_F(AcademyProgressQueueTest, whatWasHeardOutlivesTheSentRecordUntilTheLessonCompletes) {
  // Two stretches with a gap between 360'000 and 400'000, so a comparison also catches their being
  // merged into one.
  const QList<ListenedInterval> heard{{0, 360'000}, {400'000, 420'000}};
  const auto heardOf = [this](const char* uuid, const char* version) {
    return test::await(queue.heard(kOwner, QString::fromLatin1(uuid), QString::fromLatin1(version)));
  };
  store({record("old", "v", 5)});  // a bare list, as earlier builds wrote it
  EXPECT_EQ(stored(), Records{record("old", "v", 5)});
  EXPECT_TRUE(heardOf("old", "v").isEmpty());

  // The bare list becomes an entry that also carries what was heard, and "old" must come through
  // that change.
  test::await(queue.put(kOwner, record("a", "v1", 420'000), heard));
  // The acknowledged record equals the stored one, so it is removed from the list. What was heard
  // is kept apart from it and is not touched.
  test::await(queue.acknowledge(kOwner, record("a", "v1", 420'000), 1, true));
  EXPECT_EQ(stored(), Records{record("old", "v", 5)}) << "the server has the record";
  EXPECT_EQ(heardOf("a", "v1"), heard) << "what was heard is this machine's to count";
  EXPECT_TRUE(heardOf("a", "v2").isEmpty()) << "another file version was never heard";

  test::await(queue.put(kOwner, record("a", "v1", 430'000)));
  EXPECT_EQ(heardOf("a", "v1"), heard) << "a put without it keeps it";
  // The stretches are passed along with the completed record on purpose: completion wins, and they
  // are dropped, not stored anew.
  test::await(queue.put(kOwner, record("a", "v1", 600'000, 1, 1, true), heard));
  EXPECT_TRUE(heardOf("a", "v1").isEmpty()) << "a completed lesson counts nothing more";

  test::await(queue.put(kOwner, record("b", "v1", 10'000), QList<ListenedInterval>{{0, 10'000}}));
  test::await(queue.discard(kOwner, QStringLiteral("b"), QStringLiteral("v1")));
  EXPECT_TRUE(heardOf("b", "v1").isEmpty());

  // Of the five elements for "c", [7,3] ends before it starts, "x" is not a pair and [-1,4] starts
  // below zero, which leaves [0,5] and [8,9]. Lesson "d" has no stretches at all and must not
  // spoil the reading of "c".
  storeRaw(QStringLiteral(R"({"records":[],"listening":[{"uuid":"c","version":"v","heard":[[0,5],[7,3],"x",[-1,4],[8,9]]},
                                                       {"uuid":"d","version":"v"}]})"));
  EXPECT_EQ(heardOf("c", "v"), (QList<ListenedInterval>{{0, 5}, {8, 9}})) << "odd stretches are skipped";
}

}  // namespace
}  // namespace qv
