// App-search history: the digest key, the stored format, the 50-entry limit, forgiving reads and
// writes that land in call order and never fail.
#include "services/portfolio/preferences_app_search_history_service.h"

#include "support/async_wait.h"
#include "support/fake_preference_store.h"

#include <gtest/gtest.h>

namespace qv {

// GoogleTest finds this printer by argument-dependent lookup, so it stands in the entry's
// namespace rather than in the unnamed one below. Times print in whole seconds, so two entries
// that differ by milliseconds look alike in a failure message.
void PrintTo(const AppSearchHistoryEntry& e, std::ostream* os) {
  *os << '{' << e.query.toStdString() << ", " << appSearchModeName(e.mode).toStdString() << ", "
      << e.storefront.toStdString() << ", " << std::chrono::floor<std::chrono::seconds>(e.at).time_since_epoch().count() << '}';
}

namespace {

using test::FakePreferenceStore;
using namespace std::chrono_literals;

const QString kAppSearchHistoryServiceOwner = QStringLiteral("ana@example.com");
// Spelled out in full instead of computed, so a change to the prefix or the hashing makes a test
// fail rather than move both sides together. Histories saved under the old key would no longer be
// found after such a change.
const QString kOwnerKey =
    QStringLiteral("app_search.history.v1.8e43ca37701228e74983efdbd0cff5c16b3b1e5d4e29a7c05626d4d25a018e11");

// The defaults form an entry that passes the read checks, so a test names just the fields it is
// about.
AppSearchHistoryEntry entry(const QString& query, AppSearchMode mode = AppSearchMode::keyword,
                            const QString& storefront = QStringLiteral("us"), std::int64_t at = 1'700'000'000) {
  return {query, mode, storefront, Instant(std::chrono::seconds(at))};
}

// Queries run from prefix0 to the prefix with count - 1, so a wrong cut or a changed order shows
// up in the comparison.
QList<AppSearchHistoryEntry> numbered(int count, const QString& prefix) {
  QList<AppSearchHistoryEntry> entries;
  for (int i = 0; i < count; ++i) entries << entry(prefix + QString::number(i));
  return entries;
}

struct HistoryTest : ::testing::Test {
  std::shared_ptr<FakePreferenceStore> store = FakePreferenceStore::create();
  // Built from store, which must therefore be declared above it: members are initialised in
  // declaration order.
  PreferencesAppSearchHistoryService history{store};

  QList<AppSearchHistoryEntry> readStored(const std::string& json) {
    // Replaces the fixture's store and reads through a new service built on it, not through the
    // history member, which was constructed on the earlier store.
    store = FakePreferenceStore::create({{kOwnerKey.toStdString(), json}});
    return PreferencesAppSearchHistoryService(store).read(kAppSearchHistoryServiceOwner);
  }
};

TEST_F(HistoryTest, isStoredUnderTheOwnersDigestAsVersionedJsonAndReadsBack) {
  // Padding and times at both ends of the accepted range, 1 and 4102444800, have to survive the
  // round trip unchanged.
  const QList<AppSearchHistoryEntry> entries{
      entry(QStringLiteral("  padded query "), AppSearchMode::keyword, QStringLiteral("us"), 1'700'000'000),
      entry(QStringLiteral("123456789"), AppSearchMode::id, QStringLiteral("es"), 4'102'444'800),
      entry(QStringLiteral("acme"), AppSearchMode::automatic, QStringLiteral("gb"), 1),
  };
  test::await(history.save(kAppSearchHistoryServiceOwner, entries));

  EXPECT_EQ(store->keys(), QSet<QString>{kOwnerKey});
  // The text has to match exactly: version first, fields in this order, no added blanks, and
  // automatic written as auto. Renaming a field or a mode would leave histories already stored
  // unreadable.
  EXPECT_EQ(store->getString(kOwnerKey),
            QStringLiteral(R"({"version":1,"entries":[)"
                           R"({"query":"  padded query ","mode":"keyword","storefront":"us","at":1700000000},)"
                           R"({"query":"123456789","mode":"id","storefront":"es","at":4102444800},)"
                           R"({"query":"acme","mode":"auto","storefront":"gb","at":1}]})"));
  EXPECT_EQ(history.read(kAppSearchHistoryServiceOwner), entries);
}

TEST_F(HistoryTest, storesTheTimeInWholeSeconds) {
  auto precise = entry(QStringLiteral("q"));
  // Almost a full second is added to show that the fraction is cut off, not rounded up to
  // 1700000001.
  precise.at += 999ms;
  test::await(history.save(kAppSearchHistoryServiceOwner, {precise}));
  EXPECT_EQ(history.read(kAppSearchHistoryServiceOwner).first().at, Instant(std::chrono::seconds(1'700'000'000)));
}

TEST_F(HistoryTest, savingSixtyEntriesKeepsTheFirstFifty) {
  test::await(history.save(kAppSearchHistoryServiceOwner, numbered(60, QStringLiteral("q"))));
  const auto read = history.read(kAppSearchHistoryServiceOwner);
  // q0 to q49 stay and q50 to q59 go, so callers must put the entries worth keeping at the front.
  EXPECT_EQ(read, numbered(50, QStringLiteral("q")));
}

TEST_F(HistoryTest, ownersKeepSeparateHistoriesAndAreHashedExactlyAsGiven) {
  test::await(history.save(kAppSearchHistoryServiceOwner, {entry(QStringLiteral("ana"))}));
  test::await(history.save(QStringLiteral("bo@example.com"), {entry(QStringLiteral("bo"))}));
  EXPECT_EQ(history.read(kAppSearchHistoryServiceOwner).first().query, QStringLiteral("ana"));
  EXPECT_EQ(history.read(QStringLiteral("bo@example.com")).first().query, QStringLiteral("bo"));
  // Capital letters give another digest and so another, empty history. An owner has to reach this
  // service spelled the same way each time.
  EXPECT_TRUE(history.read(QStringLiteral("Ana@Example.com")).isEmpty());
}

TEST_F(HistoryTest, invalidEntriesAreSkippedWhileTheOthersStillRead) {
  // Just the first and last elements pass. Mode and country must match in lower case, the time
  // must be a JSON integer from 1 to 4102444800, and the query must be text that is not blank. The
  // huge value is the unsigned 64-bit maximum, which must be refused rather than wrap into a
  // signed number; 1700000000.0 is refused because it is a JSON float.
  const auto read = readStored(R"({"version": 1, "entries": [
      {"query": "good", "mode": "keyword", "storefront": "us", "at": 1700000000},
      {"query": "three letters", "mode": "keyword", "storefront": "usa", "at": 1700000000},
      {"query": "upper", "mode": "keyword", "storefront": "US", "at": 1700000000},
      {"query": "epoch", "mode": "keyword", "storefront": "us", "at": 0},
      {"query": "after 2100", "mode": "keyword", "storefront": "us", "at": 4102444801},
      {"query": "negative", "mode": "keyword", "storefront": "us", "at": -5},
      {"query": "huge", "mode": "keyword", "storefront": "us", "at": 18446744073709551615},
      {"query": "decimal time", "mode": "keyword", "storefront": "us", "at": 1700000000.0},
      {"query": "text time", "mode": "keyword", "storefront": "us", "at": "1700000000"},
      {"query": "   ", "mode": "keyword", "storefront": "us", "at": 1700000000},
      {"query": 5, "mode": "keyword", "storefront": "us", "at": 1700000000},
      {"mode": "keyword", "storefront": "us", "at": 1700000000},
      {"query": "capital mode", "mode": "Keyword", "storefront": "us", "at": 1700000000},
      {"query": "no mode", "storefront": "us", "at": 1700000000},
      "not an object",
      {"query": "also good", "mode": "developer", "storefront": "es", "at": 1}
  ]})");
  EXPECT_EQ(read, (QList<AppSearchHistoryEntry>{entry(QStringLiteral("good")),
                                                entry(QStringLiteral("also good"), AppSearchMode::developer,
                                                      QStringLiteral("es"), 1)}));
}

TEST_F(HistoryTest, queryLengthCountsTheUntrimmedText) {
  const std::string fits(256, 'a');
  // 257 characters with the leading blank, 256 without it. Refusing it shows that the limit
  // applies before any trimming.
  const std::string padded = " " + fits;
  const auto read = readStored(R"({"version":1,"entries":[{"query":")" + fits +
                               R"(","mode":"keyword","storefront":"us","at":1},{"query":")" + padded +
                               R"(","mode":"keyword","storefront":"us","at":1}]})");
  ASSERT_EQ(read.size(), 1);
  EXPECT_EQ(read.first().query.size(), 256);
}

TEST_F(HistoryTest, onlyTheFirstFiftyStoredElementsAreLookedAt) {
  std::string elements;
  // 49 bad elements fill positions 1 to 49, so the first real entry is the 50th and the next is
  // out of reach. The limit counts elements, not the valid entries among them; otherwise both
  // would be read.
  for (int i = 0; i < 49; ++i) elements += R"("junk",)";
  elements += R"({"query":"fiftieth","mode":"id","storefront":"us","at":1},)";
  elements += R"({"query":"fifty-first","mode":"id","storefront":"us","at":1})";
  const auto read = readStored(R"({"version":1,"entries":[)" + elements + "]}");
  ASSERT_EQ(read.size(), 1);
  EXPECT_EQ(read.first().query, QStringLiteral("fiftieth"));
}

TEST_F(HistoryTest, unreadableStoredHistoryReadsAsEmpty) {
  const std::string valid = R"({"query":"q","mode":"id","storefront":"us","at":1})";
  // Wrong version, version as text, no version, entries of the wrong type or absent, a bare array,
  // broken JSON and empty text. Where an element is present it is a valid one, so it is the
  // envelope that gets refused.
  for (const std::string& stored : {R"({"version": 2, "entries": [)" + valid + "]}",
                                    R"({"version": "1", "entries": [)" + valid + "]}",
                                    R"({"entries": [)" + valid + "]}",
                                    std::string(R"({"version": 1, "entries": {}})"),
                                    std::string(R"({"version": 1})"),
                                    "[" + valid + "]",
                                    std::string("{not json"),
                                    std::string("")}) {
    EXPECT_TRUE(readStored(stored).isEmpty()) << stored;
  }

  // Longer than 100,000 characters, even though otherwise valid.
  const std::string padding(100'000, ' ');
  // The control case: without padding the same text reads fine. Trailing blanks are legal JSON, so
  // the next check can depend on length alone.
  EXPECT_EQ(readStored(R"({"version":1,"entries":[)" + valid + "]}").size(), 1);
  EXPECT_TRUE(readStored(R"({"version":1,"entries":[)" + valid + "]}" + padding).isEmpty());

  // A number under the key has the wrong type for stored JSON text; here that gives an empty
  // history instead of an exception.
  store = FakePreferenceStore::create({{kOwnerKey.toStdString(), 42}});
  EXPECT_TRUE(PreferencesAppSearchHistoryService(store).read(kAppSearchHistoryServiceOwner).isEmpty());
}

TEST_F(HistoryTest, theLastSaveCalledStaysStoredEvenWhenAnEarlierWriteIsSlow) {
  store->holdWrites(true);
  auto first = history.save(kAppSearchHistoryServiceOwner, {entry(QStringLiteral("first"))});
  auto second = history.save(kAppSearchHistoryServiceOwner, {entry(QStringLiteral("second"))});
  // One waiting write, not two: the second save holds back until the first has finished. If both
  // went out at once, a slow first write could land last and overwrite the newer history.
  EXPECT_EQ(store->waitingWrites(), 1u);

  store->releaseNextWrite();
  test::await(std::move(first));
  // Checked between the two releases to show that the first save really was written, not skipped
  // in favour of the second.
  EXPECT_EQ(history.read(kAppSearchHistoryServiceOwner).first().query, QStringLiteral("first"));
  store->releaseNextWrite();
  test::await(std::move(second));
  EXPECT_EQ(history.read(kAppSearchHistoryServiceOwner).first().query, QStringLiteral("second"));
}

TEST_F(HistoryTest, aFailedWriteCompletesQuietlyAndKeepsThePreviousHistory) {
  test::await(history.save(kAppSearchHistoryServiceOwner, {entry(QStringLiteral("kept"))}));
  for (auto failure : {FakePreferenceStore::WriteFailure::rejected, FakePreferenceStore::WriteFailure::thrown}) {
    store->failWrites(failure);
    // Both kinds of failure look alike from outside: save completes without an error, so a caller
    // cannot learn from it that the entry was lost.
    EXPECT_NO_THROW(test::await(history.save(kAppSearchHistoryServiceOwner, {entry(QStringLiteral("lost"))})));
    EXPECT_EQ(history.read(kAppSearchHistoryServiceOwner), QList<AppSearchHistoryEntry>{entry(QStringLiteral("kept"))});
  }
  // A failed write does not block the ones after it.
  store->failWrites(FakePreferenceStore::WriteFailure::none);
  test::await(history.save(kAppSearchHistoryServiceOwner, {entry(QStringLiteral("later"))}));
  EXPECT_EQ(history.read(kAppSearchHistoryServiceOwner).first().query, QStringLiteral("later"));
}

}  // namespace
}  // namespace qv
