// The tag manager and its edit dialog over a real keyword holder and the scripted research
// service: creating tags in a row, the tag-row actions (filter toggles, edit, delete with its
// confirmation), renames that keep blanks and unknown colours, and a new tag's name left to a
// creation still running when the manager closed.
#include "views/keyword_dashboard/keyword_tag_manager.h"

#include "services/storage/draft_store.h"
#include "views/components/qv_dropdown_selector.h"
#include "views/components/qv_icon_button.h"

#include "keyword_tools_fixture.h"
#include "support/memory_local_cache_service.h"

#include <QLabel>
#include <QLineEdit>

namespace qv {
namespace {

using test::keywordTag;

// Each test drives the dialog as a user would, then checks three things: the widgets reached
// through manager, the filter and status in cubit, and the calls logged in research->writes.
class KeywordTagManagerTest : public test::KeywordToolsTest {
 protected:
  // The tags answer is scripted before load(), so the two rows exist by the first opening. t1 has
  // one of the selector's own colours and t2 a raw hex text, which gives the tests both kinds.
  KeywordTagManagerTest() {
    research->tagsAnswer = Success{QList<UserTagBo>{keywordTag("t1", "Brand", "chart.blue", 4),
                                                    keywordTag("t2", "Rivales", "#ff8800", 2)}};
    anchor = new QWidget(&window);
    layout->addWidget(anchor);
    window.show();
    load();
  }
  // The openers still waiting write into this fixture when their dialog closes.
  void open() {
    // Reset here because a test may open the manager several times, and a true left from the
    // previous round would pass for a new closing.
    closed = false;
    // The lambda captures nothing: fixture and anchor come in as parameters, which the coroutine
    // frame copies. Captures would live in the temporary lambda, gone by the time the task
    // resumes.
    detach([](KeywordTagManagerTest* test, QPointer<QWidget> anchor) -> Task<void> {
      auto shown = showTagManager(anchor);
      co_await std::move(shown);
      test->closed = true;
    }(this, anchor));
    settle();
    manager = dialog<TagManager>("keywordTagManager");
    ASSERT_TRUE(manager);
  }
  // Rows repeat the same button names, so the search goes through the row of the tag first. Gives
  // null when the manager is gone or has no such row.
  QWidget* rowButton(const QString& tagUuid, const char* button) const {
    QWidget* row = manager ? manager->findChild<QWidget*>("tagRow-" + tagUuid) : nullptr;
    return row ? row->findChild<QWidget*>(button) : nullptr;
  }
  // Real key events, so a read-only field refuses them. The selection makes the first key replace
  // the old text; an empty text sends no key and would leave the field as it was.
  void typeName(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
  }

  QWidget* anchor = nullptr;
  // Turns null by itself when the dialog is destroyed, which lets a test check that the manager is
  // gone without touching a dead widget.
  QPointer<TagManager> manager;
  // Set only after the awaited showTagManager has finished, so it tells that the opener resumed,
  // not merely that the dialog was hidden.
  bool closed = false;
};

TEST_F(KeywordTagManagerTest, showsEachTagWithItsCountAndColourTextAsTheHolderChanges) {
  open();
  ASSERT_EQ(manager->tagRows().size(), 2);
  EXPECT_EQ(manager->tagRows()[0]->findChild<QLabel*>("tagRowName")->text(), "Brand");
  EXPECT_EQ(manager->tagRows()[0]->findChild<QLabel*>("tagRowDetails")->text(), "4 keywords · chart.blue");
  EXPECT_EQ(manager->tagRows()[1]->findChild<QLabel*>("tagRowDetails")->text(), "2 keywords · #ff8800");
  // The selector's labels lack the "chart." prefix that the row details show: chart.blue reads
  // "blue" here. The comparison fixes their order too.
  QStringList colours;
  for (const QString& colour : manager->colorSelector()->params().values)
    colours << manager->colorSelector()->params().labelOf(colour);
  EXPECT_EQ(colours, (QStringList{"blue", "purple", "green", "orange", "gray"}));
  EXPECT_EQ(manager->colorSelector()->shownText(), "blue");
  shoot("tag_manager");
}

TEST_F(KeywordTagManagerTest, createsTagsInARowWithTheChosenColourAndKeepsANameThatFailed) {
  open();
  QLineEdit* name = manager->nameField();
  typeName(name, "   ");
  press(manager->addButton());
  EXPECT_TRUE(research->writes.isEmpty()) << "blanks create nothing";

  // Copied out before the call, so the callback outlives its own run even if choosing a colour
  // replaces the selector's params.
  const auto chooseColour = manager->colorSelector()->params().onChanged;
  chooseColour("chart.green");
  settle();
  research->createTagAnswer = Success{keywordTag("t3", "Nuevas", "chart.green")};
  // Blanks on both sides are cut when creating: "  Nuevas " goes out as "Nuevas". Renaming, tested
  // further down, sends them as typed.
  typeName(name, "  Nuevas ");
  QTest::keyClick(name, Qt::Key_Return);
  settle();
  EXPECT_EQ(research->writes.last(), "create-tag Nuevas chart.green");
  EXPECT_EQ(name->text(), "");
  EXPECT_TRUE(name->hasFocus());
  EXPECT_EQ(manager->tagRows().size(), 3) << "the new tag shows at once";

  research->createTagAnswer = Success{keywordTag("t4", "Otra", "chart.green")};
  typeName(name, "Otra");
  press(manager->addButton());
  EXPECT_EQ(research->writes.last(), "create-tag Otra chart.green") << "the colour stays for the opening";
  EXPECT_EQ(name->text(), "");

  research->createTagAnswer = Failure{AppError::genericFailure()};
  typeName(name, "Falla");
  press(manager->addButton());
  EXPECT_EQ(cubit->state().operationStatus, KeywordOperationStatus::error);
  EXPECT_EQ(name->text(), "Falla");
  EXPECT_FALSE(closed);

  // While an edit runs the add button is off.
  research->writeGate.hold(true);
  research->createTagAnswer = Success{keywordTag("t5", "Lenta")};
  typeName(name, "Lenta");
  press(manager->addButton());
  EXPECT_FALSE(manager->addButton()->isActive());
  research->writeGate.hold(false);
  settle();
  EXPECT_TRUE(manager->addButton()->isActive());
}

// Keys typed after Enter while the creation runs would otherwise be emptied with the saved name
// when it succeeds: the field takes none until the creation came back.
TEST_F(KeywordTagManagerTest, theNameFieldTakesNoTypingWhileItsCreationRuns) {
  for (const bool succeeds : {true, false}) {
    SCOPED_TRACE(succeeds ? "created" : "refused");
    open();
    QLineEdit* name = manager->nameField();
    // Both branches are spelled as Result<UserTagBo> because the conditional operator needs one
    // common type for them.
    research->createTagAnswer =
        succeeds ? Result<UserTagBo>(Success{keywordTag("t3", "Marca")}) : Result<UserTagBo>(Failure{AppError::genericFailure()});
    research->writeGate.hold(true);
    typeName(name, "Marca");
    QTest::keyClick(name, Qt::Key_Return);
    settle();
    QTest::keyClicks(name, " extra");
    EXPECT_EQ(name->text(), "Marca");
    EXPECT_TRUE(name->isReadOnly());
    research->writeGate.hold(false);
    settle();
    // Each round opens a new manager and picks no colour, so the preselected blue is what goes
    // out.
    EXPECT_EQ(research->writes.last(), "create-tag Marca chart.blue");
    EXPECT_FALSE(name->isReadOnly());
    EXPECT_EQ(name->text(), succeeds ? "" : "Marca") << "the name the server refused stays to be sent again";
    // Typing again proves the field is released. After a success it starts empty and gives "
    // extra"; after a refusal the keys follow the kept name and give "Marca extra".
    QTest::keyClicks(name, " extra");
    EXPECT_EQ(name->text(), succeeds ? " extra" : "Marca extra");
    closeModals();
  }
}

TEST_F(KeywordTagManagerTest, includeAndExcludeToggleTheTagFilterAndClose) {
  open();
  press(rowButton("t1", "tagInclude"));
  EXPECT_TRUE(closed);
  EXPECT_EQ(cubit->state().includeTagIds, QStringList{"t1"});

  // The press before closed the manager, so the second toggle needs a new opening; the filter goes
  // from empty to t1 and back to empty.
  open();
  press(rowButton("t1", "tagInclude"));
  EXPECT_TRUE(cubit->state().includeTagIds.isEmpty()) << "a second include takes it out";

  open();
  press(rowButton("t2", "tagExclude"));
  EXPECT_TRUE(closed);
  EXPECT_EQ(cubit->state().excludeTagIds, QStringList{"t2"});
  EXPECT_EQ(openModals(), 0);
}

TEST_F(KeywordTagManagerTest, deletingAsksFirstAndClosesTheManagerOnlyWhenConfirmed) {
  // Filtering by t1 beforehand gives the last filter check something to prove: without it the list
  // would be empty whether or not deleting touched it.
  test::await(cubit->setTagFilter("t1", false));
  open();
  press(rowButton("t1", "tagDelete"));
  QWidget* confirmation = dialog("keywordConfirmation");
  ASSERT_TRUE(confirmation);
  EXPECT_EQ(confirmation->findChild<QLabel*>("keywordDialogTitle")->text(), "Eliminar “Brand”");
  EXPECT_EQ(dialog<QLabel>("keywordConfirmationMessage")->text(), "Se quitará de 4 keywords.");
  shoot("tag_delete_confirmation");
  press(dialog("keywordConfirmationCancel"));
  EXPECT_FALSE(closed);
  EXPECT_TRUE(manager) << "back to the manager, unchanged";
  EXPECT_TRUE(research->writes.isEmpty());

  research->deleteTagAnswer = Success{4};
  press(rowButton("t1", "tagDelete"));
  press(dialog("keywordConfirmationConfirm"));
  EXPECT_TRUE(closed);
  // The cancelled round wrote nothing, so the deletion has to be the very first write.
  EXPECT_EQ(research->writes.first(), "delete-tag t1");
  EXPECT_TRUE(cubit->state().includeTagIds.isEmpty()) << "the holder drops it from the filter";
  EXPECT_EQ(openModals(), 0);
}

TEST_F(KeywordTagManagerTest, editingRenamesWithTheNameAsTypedAndKeepsAColourWrittenElsewhere) {
  research->updateTagAnswer = Success{keywordTag("t2", " Rivales 2", "#ff8800")};
  open();
  press(rowButton("t2", "tagEdit"));
  EXPECT_FALSE(manager) << "the manager closes first";
  auto* form = dialog<EditTagForm>("keywordEditTag");
  ASSERT_TRUE(form);
  EXPECT_EQ(form->findChild<QLabel*>("keywordDialogTitle")->text(), "Editar Rivales");
  EXPECT_EQ(form->nameField()->text(), "Rivales");
  EXPECT_TRUE(form->nameField()->hasFocus());
  EXPECT_EQ(form->colorSelector()->shownText(), "#ff8800");
  shoot("tag_edit");
  typeName(form->nameField(), " Rivales 2");
  press(form->saveButton());
  // Two blanks follow t2: one separates the fields of the log entry, the other is the typed
  // leading blank. Comparing the whole list also shows that there was one write only.
  EXPECT_EQ(research->writes, QStringList{"update-tag t2  Rivales 2 #ff8800"});

  // A blank name changes nothing; a picked colour is sent.
  open();
  press(rowButton("t1", "tagEdit"));
  // Looked up again after every opening, since the pointer from the previous round belongs to a
  // form already closed.
  form = dialog<EditTagForm>("keywordEditTag");
  ASSERT_TRUE(form);
  typeName(form->nameField(), "  ");
  press(form->saveButton());
  // Still the single write of the rename above; the form closes all the same.
  EXPECT_EQ(research->writes.size(), 1);
  EXPECT_EQ(openModals(), 0);

  open();
  press(rowButton("t1", "tagEdit"));
  form = dialog<EditTagForm>("keywordEditTag");
  ASSERT_TRUE(form);
  const auto chooseColour = form->colorSelector()->params().onChanged;
  chooseColour("chart.purple");
  settle();
  EXPECT_EQ(form->colorSelector()->shownText(), "purple");
  press(form->saveButton());
  // The name was not touched, so "Brand" is sent along unchanged with the new colour.
  EXPECT_EQ(research->writes.last(), "update-tag t1 Brand chart.purple");
}

// Closed while "Crear" runs, the manager leaves the name to that creation: kept for the next
// opening when it fails, gone once it is confirmed.
struct ClosedWhileCreatingCase {
  // Also becomes the suffix of the test's name, where GoogleTest takes only letters, digits and
  // underscores.
  const char* name;
  Result<UserTagBo> answer;
  QString shownNext;
  // nullopt means that the store holds no draft at all, which differs from a draft with empty
  // text.
  std::optional<QString> keptAfter;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the struct's namespace;
// otherwise a failure would print the case as raw bytes.
void PrintTo(const ClosedWhileCreatingCase& c, std::ostream* os) { *os << c.name; }

class TagManagerClosedWhileCreatingTest : public KeywordTagManagerTest,
                                          public ::testing::WithParamInterface<ClosedWhileCreatingCase> {
 protected:
  // Built after the base constructor, which has already run load(), so the test body hands the
  // store to the cubit itself. cache comes before drafts because members are initialised in the
  // order they are declared.
  std::shared_ptr<test::MemoryLocalCacheService> cache = std::make_shared<test::MemoryLocalCacheService>(clock);
  std::shared_ptr<DraftStore> drafts = std::make_shared<DraftStore>(cache, clock);
};

TEST_P(TagManagerClosedWhileCreatingTest, theNameWaitsForTheCreationsAnswer) {
  const ClosedWhileCreatingCase& c = GetParam();
  cubit->setDraftStore(drafts);
  open();
  typeName(manager->nameField(), "Lenta");
  research->createTagAnswer = c.answer;
  research->writeGate.hold(true);
  press(manager->addButton());
  // Makes sure that the creation is really held at the gate; closing without one under way would
  // prove nothing about the name.
  ASSERT_EQ(research->writeGate.waiting(), 1u);
  press(dialog("tagManagerClose"));
  ASSERT_TRUE(closed);
  EXPECT_EQ(test::await(drafts->take(test::kKeywordToolsOwner, KeywordsCubit::tagNameDraftKey(std::nullopt))),
            QStringLiteral("Lenta"))
      << "kept while the creation runs";

  // The answer arrives with the manager already closed, and settle() lets its outcome reach the
  // draft before the next opening reads it.
  research->writeGate.hold(false);
  settle();
  open();
  EXPECT_EQ(manager->nameField()->text(), c.shownNext);
  EXPECT_EQ(test::await(drafts->take(test::kKeywordToolsOwner, KeywordsCubit::tagNameDraftKey(std::nullopt))),
            c.keptAfter);
}

// QString() is null, yet Qt compares it equal to the empty text of a field, so the "created" case
// expects a blank name.
INSTANTIATE_TEST_SUITE_P(
    Answers, TagManagerClosedWhileCreatingTest,
    ::testing::Values(ClosedWhileCreatingCase{"failed", Failure{AppError::genericFailure()}, QStringLiteral("Lenta"),
                                              QStringLiteral("Lenta")},
                      ClosedWhileCreatingCase{"created", Success{keywordTag("t3", "Lenta")}, QString(), std::nullopt}),
    [](const ::testing::TestParamInfo<ClosedWhileCreatingCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv
