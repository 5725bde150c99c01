// The add-keywords holder on the virtual clock over scripted search and research services: the
// 450 ms debounce and which texts search at all, one search at a time with the newest wish winning
// and late answers dropped, paging and sorting, the selection's rules, and batch saves with
// duplicates, rejections and failures.
#include "state/keywords/keyword_picker_cubit.h"

#include "state/research/research_state_fakes.h"
#include "support/async_wait.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace qv {
namespace {

using namespace std::chrono_literals;
using Status = KeywordSearchStatus;
using test::KeywordSearchCall;

const QString kPickerContext = QStringLiteral("ctx-1");
const QString kPickerOwner = QStringLiteral("ana@example.com");

KeywordCandidateBo pickerCandidate(const QString& keyword, std::optional<QString> uuid = std::nullopt,
                                   bool tracked = false) {
  // Without a uuid a row can be matched by its text alone. The popularity of 30 is checked again
  // after a save, to show that marking a row as tracked keeps its other fields.
  return {.keywordUuid = std::move(uuid), .keyword = keyword, .popularity = 30, .alreadyTracked = tracked};
}

// Three rows per page, named after the query and the page, and a further page up to page 5.
Result<KeywordSearchPageBo> threeRowsPerPage(const KeywordSearchCall& call) {
  // hasMore is set whatever page is asked, so the stop at page five has to come from the picker.
  KeywordSearchPageBo page{.hasMore = true};
  for (int i = 0; i < 3; ++i) {
    // Query "photo", page 2, first row gives the text "photo 2-0" and the uuid "kw-photo 2-0".
    const QString name = call.query + QStringLiteral(" %1-%2").arg(call.page).arg(i);
    page.items << pickerCandidate(name, QStringLiteral("kw-") + name);
  }
  return Success{page};
}

// The picker is declared after the clock and the services it uses, so it is built last and
// destroyed first.
class KeywordPickerTest : public ::testing::Test {
 protected:
  KeywordPickerTest() { search->answer = threeRowsPerPage; }
  ~KeywordPickerTest() override { picker.close(); }

  // Types `text` and lets the debounce pass.
  void searchFor(const QString& text) {
    picker.changeQuery(text);
    // Advances by the picker's own constant, so only the test of the debounce itself depends on
    // its length in milliseconds.
    clock.advance(KeywordPickerCubit::kDebounce);
    // Lets queued Qt events run before the test looks at the state.
    QCoreApplication::processEvents();
  }
  const KeywordPickerState& state() const { return picker.state(); }
  QStringList keywordsOf(const QList<KeywordCandidateBo>& list) const {
    QStringList keywords;
    for (const auto& candidate : list) keywords << candidate.keyword;
    return keywords;
  }

  VirtualClock clock;
  std::shared_ptr<test::ScriptedKeywordSearchService> search = test::ScriptedKeywordSearchService::create();
  std::shared_ptr<test::ScriptedResearchService> research = test::ScriptedResearchService::create();
  KeywordPickerCubit picker{search, research, kPickerContext, kPickerOwner, clock};
};

// --- typing and the debounce ---

TEST_F(KeywordPickerTest, searchesOnce450MillisecondsAfterTheLastValidEdit) {
  // Two characters are too few: the picker stays idle and does not even start a timer.
  picker.changeQuery("ph");
  EXPECT_EQ(state().status, Status::idle);
  EXPECT_EQ(clock.pendingTimers(), 0u);

  picker.changeQuery("pho");
  EXPECT_EQ(state().status, Status::waiting);
  clock.advance(300ms);
  // A new valid edit restarts the wait. The search is due 450 ms from here, so at 749 ms after
  // "pho" there is still no call, and the one sent at 750 ms asks for "phot" only.
  picker.changeQuery("phot");
  clock.advance(449ms);
  EXPECT_TRUE(search->calls.isEmpty());
  clock.advance(1ms);

  ASSERT_EQ(search->calls.size(), 1);
  EXPECT_EQ(search->calls[0].contextUuid, kPickerContext);
  EXPECT_EQ(search->calls[0].query, "phot");
  EXPECT_EQ(search->calls[0].page, 1);
  // "keyword" is the ordering sent as long as no column is chosen.
  EXPECT_EQ(search->calls[0].ordering, "keyword");
  EXPECT_EQ(state().status, Status::loaded);
  EXPECT_EQ(keywordsOf(state().items), (QStringList{"phot 1-0", "phot 1-1", "phot 1-2"}));
  EXPECT_TRUE(state().hasMore);
}

TEST_F(KeywordPickerTest, decidesWhichTextsSearch) {
  struct Case {
    QString typed;
    QString query;
    Status status;
  };
  const QString emoji = QString::fromUtf8("😀😀😀");
  // The length is checked after outer white space is cut and inner runs become one space, and it
  // must be 3 to 128. "  a b " becomes "a b", where the space counts as the third character. Two é
  // take four bytes in UTF-8 but count as two, so they stay idle.
  const QList<Case> cases{
      {"  photo \t  editor\n", "photo editor", Status::waiting},
      {"ab", "ab", Status::idle},
      {"  a b ", "a b", Status::waiting},
      {QString(128, 'k'), QString(128, 'k'), Status::waiting},
      {QString(129, 'k'), QString(129, 'k'), Status::idle},
      {emoji, emoji, Status::waiting},  // three code points in six text units
      {QString(2, QChar(0x00E9)), QString(2, QChar(0x00E9)), Status::idle},
      {"Photo", "Photo", Status::waiting},  // the case is kept
  };
  for (const Case& c : cases) {
    // Starts each case from a valid text that is waiting, so an idle result also shows that a too
    // short or too long text ends that wait.
    picker.changeQuery("reset text");
    picker.changeQuery(c.typed);
    EXPECT_EQ(state().query, c.query) << c.typed.toStdString();
    EXPECT_EQ(state().status, c.status) << c.typed.toStdString();
  }
  EXPECT_EQ(emoji.size(), 6);
}

TEST_F(KeywordPickerTest, theSameNormalisedTextChangesNothingAndKeepsTheWait) {
  picker.changeQuery("photo editor");
  clock.advance(200ms);
  // Attached after the first edit, so the change to waiting is not counted.
  QSignalSpy changes(&picker, &CubitBase::changed);

  picker.changeQuery("  photo   editor ");
  // 200 ms plus 250 ms completes the first wait of 450 ms. A restarted one would still have 200 ms
  // to go.
  clock.advance(250ms);

  ASSERT_EQ(search->calls.size(), 1);  // the first wait was not restarted
  EXPECT_EQ(changes.count(), 2);       // loading, then loaded
}

TEST_F(KeywordPickerTest, anEmptyFirstPageOffersThePhraseAndAnEmptyLaterPageShowsNothing) {
  search->answer = [](const KeywordSearchCall& call) -> Result<KeywordSearchPageBo> {
    if (call.page == 1) return Success{KeywordSearchPageBo{}};
    return Success{KeywordSearchPageBo{}};
  };
  searchFor("  brand   new phrase ");
  // The service returned no rows, so the only row is the typed phrase itself, in its normalised
  // form. It can be selected like any other, but it has no uuid.
  ASSERT_EQ(state().items.size(), 1);
  EXPECT_EQ(state().items[0], KeywordCandidateBo::freeText("brand new phrase"));
  EXPECT_FALSE(state().items[0].keywordUuid.has_value());
  EXPECT_FALSE(state().items[0].alreadyTracked);

  search->answer = [](const KeywordSearchCall& call) -> Result<KeywordSearchPageBo> {
    // Page 1 must have rows and report more, or nextPage() would not move on to the empty page 2.
    if (call.page == 1) return threeRowsPerPage(call);
    return Success{KeywordSearchPageBo{}};
  };
  searchFor("other phrase");
  test::await(picker.nextPage());
  EXPECT_EQ(state().page, 2);
  // The phrase is offered for an empty first page only, so an empty page 2 stays empty.
  EXPECT_TRUE(state().items.isEmpty());
  EXPECT_EQ(state().status, Status::loaded);
}

// --- one search at a time ---

TEST_F(KeywordPickerTest, anAnswerForAnOlderQueryIsDroppedAndTheNewestQueryRunsWhenItEnds) {
  search->gate.hold(true);
  searchFor("photo");
  ASSERT_EQ(search->calls.size(), 1);
  EXPECT_EQ(state().status, Status::loading);

  // The debounce of "video" runs out while "photo" is still out. The picker remembers that a
  // search is wanted instead of sending a second one beside it.
  searchFor("video");
  EXPECT_EQ(search->calls.size(), 1);  // waits for the running search
  EXPECT_EQ(state().query, "video");

  search->gate.releaseNext();  // "photo" answers: too late
  QCoreApplication::processEvents();
  // The end of the dropped search is what starts the next. "video" is now held at the gate in
  // turn, so the status is still loading and there are no rows.
  ASSERT_EQ(search->calls.size(), 2);
  EXPECT_EQ(search->calls[1].query, "video");
  EXPECT_TRUE(state().items.isEmpty());
  EXPECT_EQ(state().status, Status::loading);

  search->gate.hold(false);
  QCoreApplication::processEvents();
  EXPECT_EQ(keywordsOf(state().items), (QStringList{"video 1-0", "video 1-1", "video 1-2"}));
  EXPECT_EQ(state().status, Status::loaded);
}

TEST_F(KeywordPickerTest, anAnswerAfterCloseIsDroppedWithoutEmitting) {
  search->gate.hold(true);
  searchFor("photo");
  // Attached once the search is loading, so a count of zero covers both close() itself and the
  // late answer.
  QSignalSpy changes(&picker, &CubitBase::changed);

  picker.close();
  search->gate.hold(false);
  QCoreApplication::processEvents();

  EXPECT_EQ(changes.count(), 0);
  EXPECT_EQ(state().status, Status::loading);
  // Edits after the close are ignored as well: the query stays at the old text.
  picker.changeQuery("video");
  EXPECT_EQ(state().query, "photo");
}

TEST_F(KeywordPickerTest, closingCancelsTheDebounce) {
  picker.changeQuery("photo");
  picker.close();
  clock.advance(1s);
  EXPECT_TRUE(search->calls.isEmpty());
}

TEST_F(KeywordPickerTest, aFailedSearchShowsItsErrorAndRetryRepeatsTheSameRequest) {
  const AppError offline(AppErrorCode::offline, QStringLiteral("Sin conexión."), true);
  search->answer = [offline](const KeywordSearchCall&) -> Result<KeywordSearchPageBo> { return Failure{offline}; };
  // Chosen before there is a query, so it is only remembered. The search and its retry must then
  // both carry "difficulty".
  picker.sortBy(KeywordCandidateSort::difficulty);
  searchFor("photo");
  ASSERT_EQ(state().status, Status::error);
  EXPECT_EQ(state().error, offline);

  search->answer = threeRowsPerPage;
  // Sends the request at once, without another debounce.
  test::await(picker.retry());

  ASSERT_EQ(search->calls.size(), 2);
  EXPECT_EQ(search->calls[1].query, "photo");
  EXPECT_EQ(search->calls[1].ordering, "difficulty");
  EXPECT_EQ(search->calls[1].page, 1);
  EXPECT_EQ(state().status, Status::loaded);
  EXPECT_FALSE(state().error.has_value());
  // Only a failed search is retried.
  test::await(picker.retry());
  EXPECT_EQ(search->calls.size(), 2);
}

// --- paging and sorting ---

TEST_F(KeywordPickerTest, pagesForwardToPageFiveAndBack) {
  searchFor("photo");
  // Four steps on top of the first search make five calls, one for each page from 1 to 5.
  for (int page = 2; page <= 5; ++page) test::await(picker.nextPage());
  EXPECT_EQ(state().page, 5);
  EXPECT_TRUE(state().hasMore);

  test::await(picker.nextPage());  // five pages at most
  EXPECT_EQ(state().page, 5);
  EXPECT_EQ(search->calls.size(), 5);
  EXPECT_EQ(keywordsOf(state().items).first(), "photo 5-0");

  test::await(picker.previousPage());
  EXPECT_EQ(state().page, 4);
  EXPECT_EQ(search->calls.last().page, 4);
  // From page 4 only three of these four steps lead to a search. The total is 5 + 1 + 3 = 9 calls.
  for (int i = 0; i < 4; ++i) test::await(picker.previousPage());
  EXPECT_EQ(state().page, 1);
  EXPECT_EQ(search->calls.size(), 9);  // page 1 has no page before it
}

TEST_F(KeywordPickerTest, noPagingWithoutALoadedPageOrAFurtherOne) {
  search->answer = [](const KeywordSearchCall& call) -> Result<KeywordSearchPageBo> {
    Result<KeywordSearchPageBo> page = threeRowsPerPage(call);
    // Copies the page to change hasMore, so the rows are the usual ones but nothing follows them.
    KeywordSearchPageBo last = page.value();
    last.hasMore = false;
    return Success{last};
  };
  searchFor("photo");
  test::await(picker.nextPage());
  EXPECT_EQ(state().page, 1);

  // With the gate shut the picker can be observed in both states that forbid paging, first waiting
  // and then loading. The awaits still return, because the refused calls send nothing.
  search->gate.hold(true);
  picker.changeQuery("photos");
  test::await(picker.nextPage());  // waiting for the debounce
  clock.advance(KeywordPickerCubit::kDebounce);
  test::await(picker.nextPage());  // loading
  EXPECT_EQ(state().page, 1);
  search->gate.hold(false);
}

TEST_F(KeywordPickerTest, threeClicksOnAColumnSortAscendingDescendingThenByRelevance) {
  searchFor("photo");
  test::await(picker.nextPage());
  // Sorting from page 2 goes back to page 1, since a page number means nothing under another
  // order.
  picker.sortBy(KeywordCandidateSort::popularity);
  EXPECT_EQ(state().page, 1);
  EXPECT_EQ(state().status, Status::loaded);  // searched at once, without the debounce
  picker.sortBy(KeywordCandidateSort::popularity);
  picker.sortBy(KeywordCandidateSort::popularity);
  picker.sortBy(KeywordCandidateSort::trend);

  QStringList orderings;
  for (const auto& call : search->calls) orderings << call.ordering;
  // The first two entries are pages 1 and 2 of the unsorted search. Popularity then goes up, down
  // and back to no sort, which sends "keyword" again, and the new column starts ascending.
  EXPECT_EQ(orderings, (QStringList{"keyword", "keyword", "popularity", "-popularity", "keyword", "trend"}));
  EXPECT_EQ(search->calls.last().page, 1);
  EXPECT_EQ(state().sort, KeywordCandidateSort::trend);
  EXPECT_TRUE(state().sortAscending);
}

TEST_F(KeywordPickerTest, sortingWithoutAValidQueryOnlyRemembersTheOrder) {
  picker.changeQuery("ph");
  // Two clicks give the descending order, kept for a later search. Advancing the clock afterwards
  // shows that sorting did not start a timer for the short text.
  picker.sortBy(KeywordCandidateSort::difficulty);
  picker.sortBy(KeywordCandidateSort::difficulty);
  EXPECT_EQ(state().status, Status::idle);
  EXPECT_EQ(state().ordering(), "-difficulty");
  clock.advance(1s);
  EXPECT_TRUE(search->calls.isEmpty());
}

// --- the selection ---

TEST_F(KeywordPickerTest, selectsOnlyListedCandidatesNotTrackedNotSelectedAndBelowOneHundred) {
  search->answer = [](const KeywordSearchCall&) -> Result<KeywordSearchPageBo> {
    // The rows differ in how they clash: the second has the text of the first in another case and
    // spacing, the third its uuid under another text.
    return Success{KeywordSearchPageBo{.items = {pickerCandidate("Photo Editor", QStringLiteral("kw-1")),
                                                 pickerCandidate("photo   editor"),
                                                 pickerCandidate("other", QStringLiteral("kw-1")),
                                                 pickerCandidate("tracked", QStringLiteral("kw-2"), true),
                                                 pickerCandidate("fresh")}}};
  };
  searchFor("photo");
  // Copied, so the rows stay valid while the selection changes the state.
  const QList<KeywordCandidateBo> rows = state().items;

  picker.select(rows[0]);
  picker.select(rows[1]);  // the same keyword, by its normalised lower-case text
  picker.select(rows[2]);  // the same uuid
  picker.select(rows[3]);  // already tracked
  picker.select(pickerCandidate("not listed"));
  EXPECT_EQ(keywordsOf(state().selected), (QStringList{"Photo Editor"}));
  EXPECT_TRUE(picker.isSelected("  PHOTO editor", std::nullopt));
  // Either the text or the uuid is enough for a match, so an unrelated text with a selected uuid
  // counts as selected.
  EXPECT_TRUE(picker.isSelected("anything", QStringLiteral("kw-1")));
  EXPECT_FALSE(picker.isSelected("fresh", std::nullopt));

  picker.remove("photo editor");  // removal is by the exact text
  EXPECT_EQ(state().selected.size(), 1);
  picker.remove("Photo Editor");
  EXPECT_TRUE(state().selected.isEmpty());
}

TEST_F(KeywordPickerTest, stopsAtOneHundredSelected) {
  search->answer = [](const KeywordSearchCall& call) -> Result<KeywordSearchPageBo> {
    KeywordSearchPageBo page;
    // These rows have no uuid, so their texts must differ. Number and query together make them
    // unique, such as "batch0-7".
    for (int i = 0; i < 20; ++i) page.items << pickerCandidate(call.query + QString::number(i));
    return Success{page};
  };
  // Six batches of 20 offer 120 rows. The first five fill the limit of 100 and all of batch 5 is
  // refused, which makes batch4-19 the last one kept. It also shows that the selection survives a
  // new query.
  for (int batch = 0; batch < 6; ++batch) {
    searchFor(QStringLiteral("batch%1-").arg(batch));
    // Walks a copy of the rows, because select() changes the state they come from.
    for (const auto& row : QList<KeywordCandidateBo>(state().items)) picker.select(row);
  }
  EXPECT_EQ(state().selected.size(), KeywordPickerState::kMaxSelected);
  EXPECT_EQ(state().selected.last().keyword, "batch4-19");
}

// --- saving ---

class KeywordPickerSaveTest : public KeywordPickerTest {
 protected:
  void selectThree() {
    searchFor("photo");
    for (const auto& row : QList<KeywordCandidateBo>(state().items)) picker.select(row);
    // A fatal assertion returns from this helper only, not from the test that called it.
    ASSERT_EQ(state().selected.size(), 3);
  }
};

TEST_F(KeywordPickerSaveTest, aPartlyRejectedBatchKeepsTheRejectedSelectedAndMarksTheOthersTracked) {
  selectThree();
  // The three counts cover the three rows sent. The rejected one is named by its uuid here, not by
  // its text.
  research->addAnswer = Success{BatchKeywordResultBo{
      .added = 1, .duplicate = 1, .rejected = 1, .rejectedValues = {QStringLiteral("kw-photo 1-1")}}};

  const bool saved = test::await(picker.save());

  // One rejection makes the whole save answer false, although the other two keywords were
  // accepted.
  EXPECT_FALSE(saved);
  EXPECT_EQ(research->writes, (QStringList{"add ctx-1 photo 1-0,photo 1-1,photo 1-2 ana@example.com"}));
  EXPECT_FALSE(state().saving);
  // What stays selected is just what is left to fix or to send again. The duplicate leaves the
  // selection like the added one and is marked as tracked below.
  EXPECT_EQ(keywordsOf(state().selected), (QStringList{"photo 1-1"}));
  ASSERT_EQ(state().items.size(), 3);
  EXPECT_TRUE(state().items[0].alreadyTracked);
  EXPECT_FALSE(state().items[1].alreadyTracked);
  EXPECT_TRUE(state().items[2].alreadyTracked);
  EXPECT_EQ(state().items[2].popularity, 30);  // the rest of the row stays
  ASSERT_TRUE(state().result.has_value());
  EXPECT_EQ(state().result->duplicate, 1);
}

TEST_F(KeywordPickerSaveTest, aRejectionListedByTextKeepsThatKeyword) {
  selectThree();
  // The rejected text comes back in capitals and still has to match "photo 1-2", so the comparison
  // ignores case.
  research->addAnswer =
      Success{BatchKeywordResultBo{.added = 2, .rejected = 1, .rejectedValues = {QStringLiteral("PHOTO 1-2")}}};
  EXPECT_FALSE(test::await(picker.save()));
  EXPECT_EQ(keywordsOf(state().selected), (QStringList{"photo 1-2"}));
}

TEST_F(KeywordPickerSaveTest, aWholeBatchEmptiesTheSelectionAndAnswersTrue) {
  selectThree();
  // A duplicate is not a rejection: the keyword is tracked either way, so the save counts as
  // complete and answers true.
  research->addAnswer = Success{BatchKeywordResultBo{.added = 2, .duplicate = 1}};

  EXPECT_TRUE(test::await(picker.save()));
  EXPECT_TRUE(state().selected.isEmpty());
  EXPECT_EQ(state().result, (BatchKeywordResultBo{.added = 2, .duplicate = 1}));
  for (const auto& row : state().items) EXPECT_TRUE(row.alreadyTracked) << row.keyword.toStdString();
  EXPECT_FALSE(test::await(picker.save()));  // nothing selected any more
  EXPECT_EQ(research->writes.size(), 1);
}

TEST_F(KeywordPickerSaveTest, aFailedSaveKeepsEverythingAndTheNextEmissionClearsItsError) {
  selectThree();
  const QList<KeywordCandidateBo> rows = state().items;
  const AppError refused(AppErrorCode::validation, QStringLiteral("Límite alcanzado."), false);
  research->addAnswer = Failure{refused};

  EXPECT_FALSE(test::await(picker.save()));
  // The failure of a save has its own field, apart from the error of a search, and leaves no
  // result behind.
  EXPECT_EQ(state().saveError, refused);
  EXPECT_EQ(state().selected.size(), 3);
  EXPECT_EQ(state().items, rows);
  EXPECT_FALSE(state().result.has_value());

  // Any change of state would do; removing a keyword is simply the next one after the failure.
  picker.remove("photo 1-0");
  EXPECT_FALSE(state().saveError.has_value());
}

TEST_F(KeywordPickerSaveTest, whileSavingEverythingElseIsIgnoredAndARunningSearchIsDropped) {
  selectThree();
  research->addAnswer = Success{BatchKeywordResultBo{.added = 3}};
  research->writeGate.hold(true);
  search->gate.hold(true);
  // Sorting searches at once, so this second request is already waiting at the gate when the save
  // begins.
  picker.sortBy(KeywordCandidateSort::trend);  // a search in flight
  ASSERT_EQ(search->calls.size(), 2);

  // The save runs as far as the write gate before this call returns, so saving is already set on
  // the next line. The task is kept because its answer is read at the end.
  Task<bool> saving = picker.save();
  EXPECT_TRUE(state().saving);
  // Starting a save gives up the running search, so the status falls back to idle although its
  // request is still out.
  EXPECT_EQ(state().status, Status::idle);  // the sort had emptied the rows
  picker.changeQuery("other");
  picker.sortBy(KeywordCandidateSort::popularity);
  picker.remove("photo 1-0");
  test::await(picker.retry());
  // A second save answers false straight away, so awaiting it cannot hang on the shut write gate.
  EXPECT_FALSE(test::await(picker.save()));
  EXPECT_EQ(state().query, "photo");
  EXPECT_EQ(state().sort, KeywordCandidateSort::trend);
  EXPECT_EQ(state().selected.size(), 3);

  search->gate.hold(false);  // the sorted search answers while the save runs: dropped
  QCoreApplication::processEvents();
  EXPECT_TRUE(state().items.isEmpty());
  research->writeGate.hold(false);
  EXPECT_TRUE(test::await(std::move(saving)));
  // The abandoned sort search is not sent again once the save is over; the two calls are the first
  // search and the sort.
  EXPECT_EQ(search->calls.size(), 2);
}

TEST_F(KeywordPickerSaveTest, aSaveEndingAfterCloseChangesNothing) {
  selectThree();
  research->addAnswer = Success{BatchKeywordResultBo{.added = 3}};
  research->writeGate.hold(true);
  Task<bool> saving = picker.save();
  picker.close();
  research->writeGate.hold(false);
  // The service added all three keywords, but a save that outlives the picker answers false.
  EXPECT_FALSE(test::await(std::move(saving)));
  EXPECT_FALSE(state().result.has_value());
  // Nothing is emitted after the close, so saving keeps the value it had at that moment.
  EXPECT_TRUE(state().saving);
}

}  // namespace
}  // namespace qv
