// The keyword page read while the user's favourite or note is on its way, or read on the server
// before it landed, never takes that edit off the screen. Over the REST research service and a
// fake backend that lets each answer out in the order a case names (the server reads and writes
// as each request arrives): a page answered while the write runs, or read before the write landed
// and answered after its answer, is shown with the edit over it and read once more, so the row
// ends as the server holds it; a read begun after the answer is shown as it is, and a row read
// after the write landed is never hidden by it, another writer's change included.
#include "state/keywords/keywords_cubit.h"

#include "support/async_wait.h"
#include "support/fake_backend.h"

#include "keyword_row_server.h"
#include "keywords_builders.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::FakeAnswer;

const QString kRowReadsKeywords = QStringLiteral("/api/v1/desktop/portfolio/keywords/");
const QString kRowReadsRow = kRowReadsKeywords + QStringLiteral("k1/");
const QString kRowReadsTyped = QStringLiteral("mía");
const QString kRowReadsOther = QStringLiteral("del asistente");
// Answers held by the backend go out one turn after another, well within the client's limit.
constexpr Duration kRowReadsTurn = 5s;

class KeywordsRowWriteReads : public test::KeywordRowHolderTest {
 protected:
  KeywordsRowWriteReads() {
    backend.on("GET", kRowReadsKeywords, [this](const test::FakeRequest&) {
      answeredRows.push_back(server.row());
      return FakeAnswer::json(test::keywordPageJson(Json::array({server.row()}), 1, 1, 50)).after(heldFor());
    });
    backend.on("PATCH", kRowReadsRow, [this](const test::FakeRequest& request) {
      // The network may send a change again on a cut connection: every sending is cut.
      if (cutWrites) {
        if (storeCutWrite) server.change(request);
        return FakeAnswer::dropConnection();
      }
      return server.change(request).after(heldFor());
    });
    backend.on("GET", QStringLiteral("/api/v1/desktop/portfolio/tags/"), FakeAnswer::json(Json::array()));
  }

  void openHolder() {
    KeywordRowHolderTest::openHolder();
    origin = clock.elapsed();
  }

  // The request sent next is held until the clock reaches its turn; others answer at once.
  Duration heldFor() {
    const std::optional<int> turn = std::exchange(nextTurn, std::nullopt);
    return turn ? origin + kRowReadsTurn * *turn - clock.elapsed() : Duration{};
  }
  void letOutTurn(int turn) { clock.advance(origin + kRowReadsTurn * turn - clock.elapsed()); }

  qsizetype pageReads() const { return backend.requestsTo("GET", kRowReadsKeywords).size(); }
  qsizetype rowWrites() const { return backend.requestsTo("PATCH", kRowReadsRow).size(); }
  // The row as the server holds it now, note, mark and version alike.
  void expectServersRow() {
    EXPECT_EQ(shown().note.value_or(QString()), server.note);
    EXPECT_EQ(shown().isFavorite, server.favorite);
    EXPECT_EQ(shown().updatedAt, server.version);
  }
  // Waits until `reads` pages were asked for in all and answered, then a little longer, so a
  // read asked for too many shows.
  void settle(qsizetype reads) {
    EXPECT_TRUE(test::pumpUntil([&] {
      return pageReads() >= reads && network->repliesOpen() == 0 &&
             holder->state().status == KeywordsLoadStatus::loaded;
    }));
    test::settleEvents(20);
    EXPECT_EQ(pageReads(), reads);
  }
  // The next note typed over the row as shown is stored: what the screen ends on is a version the
  // server accepts.
  void expectNextNoteSaved() {
    test::await(holder->saveNote("k1", QStringLiteral("otra"), holder->noteBase(shown())));
    EXPECT_EQ(server.note, "otra");
    EXPECT_EQ(holder->state().operationMessage, "Nota guardada");
  }

  std::optional<int> nextTurn;
  Duration origin{};
  bool cutWrites = false;
  bool storeCutWrite = false;
  std::vector<Json> answeredRows;  // the row each page read answered, as the server read it
};

enum class RowStep {
  readSent,       // the header's "Actualizar": the page is read on the server as the request arrives
  writeSent,      // the user's favourite or note reaches the server and is stored there
  otherWrites,    // another writer changes the row on the server
  writeAnswered,  // the write's answer is let out
  readAnswered,   // the answer of the oldest read held is let out
};

struct RowWriteOrder {
  const char* name;
  bool note;  // else the favourite
  std::vector<RowStep> steps;
  qsizetype reads;  // pages asked for from the first step on
  // The other writer changes what the user changed (else the other field of the row).
  bool otherUndoes = false;
  // The last read is shown as the server answered it: it was read after the write landed.
  bool lastReadAsAnswered = false;
};
void PrintTo(const RowWriteOrder& c, std::ostream* os) { *os << c.name; }

class KeywordsRowWriteOrder : public KeywordsRowWriteReads, public ::testing::WithParamInterface<RowWriteOrder> {
 protected:
  bool showsEdit(const TrackedKeywordBo& row) const {
    return GetParam().note ? row.note == kRowReadsTyped : row.isFavorite;
  }
  void otherWriter() {
    // A note written elsewhere, or the star taken off (after the user's favourite) or put on.
    if (GetParam().note == GetParam().otherUndoes) {
      server.writtenElsewhere(kRowReadsOther);
    } else {
      server.favorite = GetParam().note;
      server.version += 1s;
    }
  }
};

TEST_P(KeywordsRowWriteOrder, theEditStaysUntilARowReadAfterItIsShownAndTheServersRowFollows) {
  const RowWriteOrder& c = GetParam();
  openHolder();
  ASSERT_FALSE(shown().isFavorite);
  const qsizetype readsBefore = pageReads();

  // Each held request's turn: the place of its answer among the answers let out.
  std::vector<int> turnOf(c.steps.size(), 0);
  {
    std::deque<std::size_t> reads, writes;
    int turn = 0;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      switch (c.steps[i]) {
        case RowStep::readSent: reads.push_back(i); break;
        case RowStep::writeSent: writes.push_back(i); break;
        case RowStep::readAnswered:
          turnOf[reads.front()] = ++turn;
          reads.pop_front();
          break;
        case RowStep::writeAnswered:
          turnOf[writes.front()] = ++turn;
          writes.pop_front();
          break;
        case RowStep::otherWrites: break;
      }
    }
  }

  // From the write on, every state shows the edit, unless it shows a row read after the other
  // writer undid it.
  bool watching = false;
  std::optional<Instant> undoneAt;
  int statesWithoutEdit = 0;
  QObject::connect(holder, &CubitBase::changed, holder, [&] {
    if (!watching) return;
    const std::optional<TrackedKeywordBo> row = shownRow(holder->state(), QStringLiteral("k1"));
    if (!row || (!showsEdit(*row) && !(undoneAt && row->updatedAt >= *undoneAt))) ++statesWithoutEdit;
  });

  std::deque<Task<void>> reads, writes;
  int turn = 0;
  for (std::size_t i = 0; i < c.steps.size(); ++i) {
    switch (c.steps[i]) {
      case RowStep::readSent: {
        const qsizetype sent = pageReads();
        nextTurn = turnOf[i];
        reads.push_back(holder->refresh());
        ASSERT_TRUE(test::pumpUntil([&] { return pageReads() == sent + 1; }));
        break;
      }
      case RowStep::writeSent: {
        const qsizetype sent = rowWrites();
        nextTurn = turnOf[i];
        watching = true;
        writes.push_back(c.note ? holder->saveNote("k1", kRowReadsTyped, holder->noteBase(shown()))
                                : holder->toggleFavorite("k1"));
        ASSERT_TRUE(test::pumpUntil([&] { return rowWrites() == sent + 1; }));
        break;
      }
      case RowStep::otherWrites:
        otherWriter();
        if (c.otherUndoes) undoneAt = server.version;
        break;
      case RowStep::writeAnswered:
      case RowStep::readAnswered: {
        // Every request held has reached the server before the clock lets one answer out.
        ASSERT_TRUE(test::untilAnswersAwaited(*network, static_cast<int>(reads.size() + writes.size())));
        letOutTurn(++turn);
        std::deque<Task<void>>& waiting = c.steps[i] == RowStep::readAnswered ? reads : writes;
        test::await(std::move(waiting.front()));
        waiting.pop_front();
        break;
      }
    }
  }
  if (c.lastReadAsAnswered) {
    const Json& read = answeredRows.back();
    EXPECT_EQ(shown().note.value_or(QString()), QString::fromStdString(read["note"].get<std::string>()));
    EXPECT_EQ(shown().isFavorite, read["is_favorite"].get<bool>());
  }
  settle(readsBefore + c.reads);
  watching = false;

  EXPECT_EQ(statesWithoutEdit, 0) << "the edit left the screen before a row read after it was shown";
  expectServersRow();
  expectNextNoteSaved();
}

using enum RowStep;
INSTANTIATE_TEST_SUITE_P(
    KeywordsRowWrites, KeywordsRowWriteOrder,
    ::testing::Values(
        // Read on the server before the write landed, answered after the write's answer.
        RowWriteOrder{"favouriteReadBeforeItAnsweredAfter", false, {readSent, writeSent, writeAnswered, readAnswered}, 2},
        RowWriteOrder{"noteReadBeforeItAnsweredAfter", true, {readSent, writeSent, writeAnswered, readAnswered}, 2},
        // Answered while the write runs: read before or after it landed, the client cannot tell.
        RowWriteOrder{"favouriteReadBeforeItAnsweredWhileItRuns", false,
                      {readSent, writeSent, readAnswered, writeAnswered}, 2},
        RowWriteOrder{"favouriteReadAfterItAnsweredWhileItRuns", false,
                      {writeSent, readSent, readAnswered, writeAnswered}, 2},
        RowWriteOrder{"noteReloadedWhileItsSaveRuns", true, {writeSent, readSent, readAnswered, writeAnswered}, 2},
        // Begun after the answer: the server's row as it is, read once.
        RowWriteOrder{"favouriteReadBegunAfterTheAnswer", false, {writeSent, writeAnswered, readSent, readAnswered}, 1},
        RowWriteOrder{"noteReadBegunAfterTheAnswer", true, {writeSent, writeAnswered, readSent, readAnswered}, 1},
        // Another writer changes the other field after the write landed: the read before the write
        // shows the edit, the read after shows both.
        RowWriteOrder{"favouriteReadBeforeItThenAnotherNote", false,
                      {readSent, writeSent, otherWrites, writeAnswered, readAnswered}, 2},
        RowWriteOrder{"noteReadBeforeItThenAnotherStar", true,
                      {readSent, writeSent, otherWrites, writeAnswered, readAnswered}, 2},
        RowWriteOrder{"favouriteReadAfterItAndAnotherNoteAnsweredAfterIt", false,
                      {writeSent, otherWrites, readSent, writeAnswered, readAnswered}, 2, false, true},
        // Another writer undoes the edit after it landed: a row read after that wins at once.
        RowWriteOrder{"starTakenOffElsewhereReadBegunAfterTheAnswer", false,
                      {writeSent, writeAnswered, otherWrites, readSent, readAnswered}, 1, true, true},
        RowWriteOrder{"starTakenOffElsewhereReadAnsweredAfterTheAnswer", false,
                      {writeSent, otherWrites, readSent, writeAnswered, readAnswered}, 2, true, true},
        RowWriteOrder{"noteReplacedElsewhereReadBegunAfterTheAnswer", true,
                      {writeSent, writeAnswered, otherWrites, readSent, readAnswered}, 1, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A favourite clicked while the row's note save runs waits its turn with the star on screen; the
// note's answer, which the server gave before the favourite reached it, does not take it off.
TEST_F(KeywordsRowWriteReads, aFavouriteWaitingBehindANoteStaysShownWhenTheNoteAnswers) {
  openHolder();
  nextTurn = 1;
  Task<void> saving = holder->saveNote("k1", kRowReadsTyped, holder->noteBase(shown()));
  ASSERT_TRUE(test::pumpUntil([&] { return rowWrites() == 1; }));
  Task<void> starring = holder->toggleFavorite("k1");
  ASSERT_TRUE(shown().isFavorite);
  int statesWithoutStar = 0;
  QObject::connect(holder, &CubitBase::changed, holder, [&] {
    if (!shown().isFavorite) ++statesWithoutStar;
  });

  ASSERT_TRUE(test::untilAnswersAwaited(*network, 1));
  letOutTurn(1);
  test::await(std::move(saving));
  EXPECT_EQ(shown().note, kRowReadsTyped);
  test::await(std::move(starring));

  EXPECT_EQ(statesWithoutStar, 0);
  EXPECT_EQ(rowWrites(), 2);
  expectServersRow();
}

// A favourite whose answer never came may have landed: the page is read again, and the star ends
// as the server holds it.
TEST_F(KeywordsRowWriteReads, aFavouriteWithoutAnAnswerIsReadAgain) {
  bool failureTold = false;
  for (const bool stored : {true, false}) {
    SCOPED_TRACE(stored ? "stored before the cut" : "never stored");
    server = test::KeywordRowServer();
    openHolder();
    const qsizetype readsBefore = pageReads();
    failureTold = false;
    QObject::connect(holder, &CubitBase::changed, holder, [&] { failureTold |= holder->state().error.has_value(); });
    cutWrites = true;
    storeCutWrite = stored;
    test::await(holder->toggleFavorite("k1"));
    cutWrites = false;
    EXPECT_TRUE(failureTold);
    settle(readsBefore + 1);
    expectServersRow();
    EXPECT_EQ(shown().isFavorite, stored);
  }
}

}  // namespace
}  // namespace qv
