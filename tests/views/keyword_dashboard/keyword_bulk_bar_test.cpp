// The selection strip over a real keyword holder and the scripted research service: the tag menu,
// the delete confirmation built from the impact, the copy dialog and its destinations, clearing
// notes, and the demo write guard.
#include "views/keyword_dashboard/keyword_bulk_bar.h"

#include "views/components/qv_activity_indicator.h"
#include "views/components/qv_checkbox.h"
#include "views/components/qv_context_menu.h"
#include "views/components/qv_dropdown_selector.h"
#include "views/components/qv_icon_button.h"
#include "views/components/qv_menu_item.h"
#include "views/components/qv_toast.h"

#include "keyword_tools_fixture.h"

#include <QLabel>

namespace qv {
namespace {

using test::keywordTag;
using test::marketContext;

class KeywordBulkBarTest : public test::KeywordToolsTest {
 protected:
  KeywordBulkBarTest() {
    bar = new KeywordBulkBar(&window);
    layout->addWidget(bar);
    layout->addStretch(1);
    QObject::connect(cubit.data(), &CubitBase::changed, bar, [this] { bar->setState(cubit->state()); });
    window.show();
    load();
    select({"k1", "k3"});
    settle();
  }

  KeywordBulkBar* bar = nullptr;
};

TEST_F(KeywordBulkBarTest, countsTheSelectionAndShowsProgressWhileAnOperationRuns) {
  EXPECT_EQ(bar->countLabel()->text(), "2 seleccionadas");
  EXPECT_FALSE(bar->progress()->isVisible());
  research->writeGate.hold(true);
  research->clearNotesAnswer = Success{2};
  Task<void> clearing = cubit->clearSelectedNotes();
  settle();
  EXPECT_TRUE(bar->progress()->isVisible());
  EXPECT_TRUE(bar->copyButton()->isActive()) << "the buttons stay on while it runs";
  shoot("bulk_bar_busy");
  research->writeGate.hold(false);
  test::await(std::move(clearing));
  settle();
  EXPECT_FALSE(bar->progress()->isVisible());

  press(bar->clearSelectionButton());
  EXPECT_TRUE(cubit->state().selectedIds.isEmpty());
}

TEST_F(KeywordBulkBarTest, theTagMenuAssignsOrRemovesATagOnTheSelection) {
  const std::vector<QvMenuItem> items = KeywordBulkBar::tagMenuItems({keywordTag("t1", "Brand")});
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].label, "Asignar Brand");
  EXPECT_EQ(items[0].id, "assign:t1");
  EXPECT_EQ(items[1].label, "Quitar Brand");
  EXPECT_EQ(items[1].id, "remove:t1");
  EXPECT_TRUE(KeywordBulkBar::tagMenuItems({}).empty());

  EXPECT_EQ(bar->tagButton()->params().tooltip, "Asignar o quitar etiquetas");
  press(bar->tagButton());
  QvContextMenu* menu = overlay->contextMenu();
  ASSERT_TRUE(menu);
  ASSERT_EQ(menu->params().items.size(), 2u);
  shoot("bulk_tag_menu");
  research->relationsAnswer = Success{BatchKeywordResultBo{.affected = 2}};
  const auto choose = menu->params().onSelected;
  choose("remove:t1");
  settle();
  EXPECT_EQ(research->writes, QStringList{"relations t1 k1,k3 0"});
  EXPECT_FALSE(overlay->contextMenu());
}

TEST_F(KeywordBulkBarTest, theDeleteConfirmationShowsTheImpactAndStopsTrackingOnlyWhenConfirmed) {
  research->impactAnswer = Success{KeywordDeleteImpactBo{.keywords = 5, .notes = 3, .tagRelations = 7}};
  press(bar->deleteButton());
  ASSERT_TRUE(dialog("keywordConfirmation"));
  EXPECT_EQ(dialog<QLabel>("keywordDialogTitle")->text(), "Dejar de seguir 5 keywords") << "the impact's count";
  EXPECT_EQ(dialog<QLabel>("keywordConfirmationMessage")->text(),
            "Se eliminarán 3 notas y 7 relaciones de etiquetas. Las keywords globales y sus históricos no se borrarán.");
  shoot("bulk_delete_confirmation");
  pressBackdrop();
  EXPECT_EQ(openModals(), 0);
  EXPECT_EQ(research->writes, QStringList{"impact k1,k3"});

  research->deleteAnswer = Success{BatchKeywordResultBo{.affected = 2}};
  press(bar->deleteButton());
  press(dialog("keywordConfirmationConfirm"));
  EXPECT_EQ(research->writes.last(), "delete k1,k3");
  EXPECT_TRUE(cubit->state().selectedIds.isEmpty());

  // No impact, no dialog and no delete.
  select({"k2"});
  research->impactAnswer = Failure{AppError::genericFailure()};
  const qsizetype before = research->writes.size();
  press(bar->deleteButton());
  EXPECT_EQ(openModals(), 0);
  EXPECT_EQ(research->writes.size(), before + 1);
  EXPECT_EQ(research->writes.last(), "impact k2");
}

TEST_F(KeywordBulkBarTest, theCopyDialogOffersTheOtherMarketsAndSendsTheChoices) {
  EXPECT_EQ(keywordCopyDestinations(cubit->state()), QList<MarketContextBo>{marketContext("c2", "es")});
  press(bar->copyButton());
  auto* form = dialog<KeywordCopyForm>("keywordCopyForm");
  ASSERT_TRUE(form);
  EXPECT_EQ(form->destinationSelector()->params().values, std::vector<QString>{"c2"});
  EXPECT_EQ(form->destinationSelector()->shownText(), "es · ios");
  EXPECT_FALSE(form->destinationSelector()->params().searchable);
  EXPECT_FALSE(form->createMissingTagsRow()->isVisible());
  press(form->tagsCheckbox());
  EXPECT_TRUE(form->createMissingTagsRow()->isVisible());
  shoot("bulk_copy_dialog");
  press(form->tagsCheckbox());
  EXPECT_FALSE(form->createMissingTagsRow()->isVisible());
  press(form->tagsCheckbox());
  press(form->createMissingTagsCheckbox());
  press(form->notesCheckbox());
  // A box that reports no value counts as unticked.
  const auto notes = form->notesCheckbox()->params().onChanged;
  notes(std::nullopt);
  settle();
  EXPECT_EQ(form->choices(), (KeywordCopyChoices{.destination = "c2", .copyNotes = false, .copyTags = true,
                                                 .createMissingTags = true}));
  research->copyAnswer = Success{KeywordCopyResultBo{}};
  press(form->copyButton());
  EXPECT_EQ(openModals(), 0);
  EXPECT_EQ(research->writes, QStringList{"copy k1,k3 c2 011"});
}

TEST_F(KeywordBulkBarTest, anOptionHiddenAgainIsNeverSent) {
  press(bar->copyButton());
  auto* form = dialog<KeywordCopyForm>("keywordCopyForm");
  ASSERT_TRUE(form);
  press(form->tagsCheckbox());
  press(form->createMissingTagsCheckbox());
  press(form->tagsCheckbox());
  EXPECT_FALSE(form->createMissingTagsRow()->isVisible());
  // The hidden box keeps its tick for when tags are copied again, but it is not sent.
  EXPECT_TRUE(form->choices().createMissingTags);
  EXPECT_FALSE(form->choices().sent().createMissingTags);
  research->copyAnswer = Success{KeywordCopyResultBo{}};
  press(form->copyButton());
  EXPECT_EQ(research->writes, QStringList{"copy k1,k3 c2 000"});
}

TEST_F(KeywordBulkBarTest, anAppWithASingleMarketGetsAMessageInsteadOfTheDialog) {
  KeywordsState single = cubit->state().copyWith({.destinations = QList<MarketContextBo>{marketContext("c1", "us")}});
  detach(showCopyDialog(bar, single));
  settle();
  EXPECT_EQ(openModals(), 0);
  EXPECT_TRUE(overlay->toastIds().contains("keywords-copy-destination"));
  EXPECT_TRUE(research->writes.isEmpty());
}

TEST_F(KeywordBulkBarTest, clearingNotesAsksFirst) {
  research->clearNotesAnswer = Success{2};
  press(bar->clearNotesButton());
  EXPECT_EQ(dialog<QLabel>("keywordDialogTitle")->text(), "Borrar notas seleccionadas");
  EXPECT_EQ(dialog<QLabel>("keywordConfirmationMessage")->text(),
            "Esta acción eliminará las notas privadas de las keywords seleccionadas.");
  escape();
  EXPECT_TRUE(research->writes.isEmpty());
  press(bar->clearNotesButton());
  press(dialog("keywordConfirmationConfirm"));
  EXPECT_EQ(research->writes, QStringList{"clear-notes k1,k3"});
}

TEST_F(KeywordBulkBarTest, inDemoModeTheWritesSwitchToNormalModeWithoutRunning) {
  const struct {
    QvButton* button;
    const char* source;
  } cases[] = {{bar->deleteButton(), "keywords_delete"},
               {bar->copyButton(), "keywords_copy"},
               {bar->clearNotesButton(), "keywords_clear_notes"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    setMode(ExperienceMode::demo);
    press(c.button);
    EXPECT_EQ(openModals(), 0);
    EXPECT_EQ(experience->state().mode, ExperienceMode::normal);
    EXPECT_EQ(experience->state().pendingSource, c.source);
  }
  setMode(ExperienceMode::demo);
  press(bar->tagButton());  // opening the menu writes nothing
  const auto choose = overlay->contextMenu()->params().onSelected;
  choose("assign:t1");
  settle();
  EXPECT_EQ(experience->state().pendingSource, "keywords_bulk_tag");
  EXPECT_TRUE(research->writes.isEmpty());
}

}  // namespace
}  // namespace qv
