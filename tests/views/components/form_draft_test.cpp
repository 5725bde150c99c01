// FormDraft: one opening of a form over the copies its holder keeps. What is kept of the field
// when the workspace goes, what the user's own close lets go (and leaves to a save still
// running), and what a form that never showed leaves alone.
#include "views/components/form_draft.h"

#include "services/storage/draft_keeper.h"
#include "services/storage/draft_store.h"

#include "support/async_wait.h"
#include "support/memory_local_cache_service.h"
#include "support/qt_printers.h"

#include <QLineEdit>

#include <gtest/gtest.h>

namespace qv {
namespace {

const QString kOwner = QStringLiteral("nora@example.com");
const QString kKey = QStringLiteral("folder-name/f-1");

enum class Ending { scopeGone, userClosed, saved, neverShown };
// Whether the user asks to save "Asked" (the holder keeps it), and whether that save came back
// before the form ended.
enum class Ask { never, answered, running };

struct FormDraftCase {
  const char* name;
  std::optional<QString> keptBefore;  // left by an earlier opening
  Ask ask;
  const char* typedLast;              // the field's text when the form ends
  Ending ending;
  std::optional<QString> keptAfter;
};
void PrintTo(const FormDraftCase& c, std::ostream* os) { *os << c.name; }

class FormDraftTest : public ::testing::TestWithParam<FormDraftCase> {
 protected:
  std::shared_ptr<test::MemoryLocalCacheService> cache = std::make_shared<test::MemoryLocalCacheService>();
  std::shared_ptr<DraftStore> store = std::make_shared<DraftStore>(cache);
  std::shared_ptr<DraftKeeper> keeper = std::make_shared<DraftKeeper>(store, kOwner);
};

TEST_P(FormDraftTest, keepsWhatWasAskedWhenTheWorkspaceGoesAndLetsGoOnTheUsersClose) {
  const FormDraftCase& c = GetParam();
  if (c.keptBefore) test::await(store->put(kOwner, kKey, *c.keptBefore));
  const std::shared_ptr<FormDraft> draft = test::await(FormDraft::open(keeper, kKey));
  EXPECT_EQ(draft->startText(QStringLiteral("Folder f-1")), c.keptBefore.value_or(QStringLiteral("Folder f-1")));

  QLineEdit field;
  field.setText(draft->startText(QStringLiteral("Folder f-1")));
  if (c.ending != Ending::neverShown) draft->follow(&field);
  if (c.ask != Ask::never) {
    field.setText(QStringLiteral("Asked"));
    draft->asked();
    keeper->asked(kKey, field.text());
    if (c.ask == Ask::answered) draft->answered();  // refused or failed: the copy stays
  }
  field.setText(QString::fromUtf8(c.typedLast));
  if (c.ending == Ending::scopeGone) draft->scopeGone();
  draft->closed(c.ending == Ending::saved);

  EXPECT_EQ(test::await(store->take(kOwner, kKey)), c.keptAfter);
  EXPECT_EQ(test::await(store->take(QStringLiteral("otto@example.com"), kKey)), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Openings, FormDraftTest,
    ::testing::Values(
        FormDraftCase{"typedNeverAskedGoesWithTheWorkspace", std::nullopt, Ask::never, "Juegos", Ending::scopeGone,
                      std::nullopt},
        FormDraftCase{"askedThenEditedIsKeptAsShown", std::nullopt, Ask::answered, "Juegos 2", Ending::scopeGone,
                      QStringLiteral("Juegos 2")},
        FormDraftCase{"aShownCopyIsKeptAgain", QStringLiteral("Copia"), Ask::never, "Copia editada", Ending::scopeGone,
                      QStringLiteral("Copia editada")},
        FormDraftCase{"askedThenClosedByTheUserGoes", std::nullopt, Ask::answered, "Asked", Ending::userClosed,
                      std::nullopt},
        FormDraftCase{"closedByTheUserWhileTheSaveRunsWaitsForIt", std::nullopt, Ask::running, "Otro",
                      Ending::userClosed, QStringLiteral("Asked")},
        FormDraftCase{"aShownCopyClosedByTheUserGoes", QStringLiteral("Copia"), Ask::never, "Copia",
                      Ending::userClosed, std::nullopt},
        FormDraftCase{"savedWaitsForItsHoldersConfirmation", std::nullopt, Ask::running, "Asked", Ending::saved,
                      QStringLiteral("Asked")},
        FormDraftCase{"aFormThatNeverShowedLeavesTheCopy", QStringLiteral("Copia"), Ask::never, "Copia",
                      Ending::neverShown, QStringLiteral("Copia")}),
    [](const ::testing::TestParamInfo<FormDraftCase>& info) { return std::string(info.param.name); });

// A confirmation of an older save does not drop a newer copy; the latest one's does.
TEST(DraftKeeperTest, onlyTheConfirmationOfTheLatestTextLetsTheCopyGo) {
  const auto cache = std::make_shared<test::MemoryLocalCacheService>();
  const auto store = std::make_shared<DraftStore>(cache);
  const auto keeper = std::make_shared<DraftKeeper>(store, kOwner);
  keeper->asked(kKey, QStringLiteral("uno"));
  keeper->asked(kKey, QStringLiteral("dos"));
  keeper->confirmed(kKey, QStringLiteral("uno"));
  EXPECT_EQ(test::await(store->take(kOwner, kKey)), QStringLiteral("dos"));
  test::await(keeper->keep(kKey, QStringLiteral("tres")));
  keeper->confirmed(kKey, QStringLiteral("dos"));
  EXPECT_EQ(test::await(store->take(kOwner, kKey)), QStringLiteral("tres"));
  keeper->confirmed(kKey, QStringLiteral("tres"));
  EXPECT_EQ(test::await(store->take(kOwner, kKey)), std::nullopt);

  // Without a draft store nothing is kept and nothing fails.
  const auto none = std::make_shared<DraftKeeper>(nullptr, kOwner);
  none->asked(kKey, QStringLiteral("uno"));
  EXPECT_EQ(test::await(none->kept(kKey)), std::nullopt);
}

}  // namespace
}  // namespace qv
