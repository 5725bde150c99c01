// The selection strip over a real keyword holder and the scripted research service: the tag menu,
// the delete confirmation built from the impact, the copy dialog and its destinations, clearing
// notes, and the demo write guard.
#include "views/keyword_dashboard/keyword_bulk_bar.h"

#include "views/components/qv_activity_indicator.h"
#include "views/components/qv_checkbox.h"
#include "views/components/qv_context_menu.h"
#include "views/components/qv_context_menu_row.h"
#include "views/components/qv_dropdown_selector.h"
#include "views/components/qv_icon_button.h"
#include "views/components/qv_menu_item.h"
#include "views/components/qv_toast.h"

#include "keyword_tools_fixture.h"

#include <QLabel>
#include <QTest>

#include <functional>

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

  QList<QvButton*> actions() const {
    return {bar->tagButton(), bar->clearNotesButton(), bar->copyButton(), bar->deleteButton()};
  }
  // The point of the window at the centre of `widget`.
  QPoint centreOf(const QWidget* widget) const { return widget->mapTo(&window, widget->rect().center()); }
  // A double-click as the window system delivers it: Qt makes the second press a double-click
  // event for whatever is under the pointer then.
  void doubleClickAt(QPoint point) {
    QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {}, point);
    settle();
  }
  // Moves the strip so that `action` lies right under `point`, as the bar's actions lie under a
  // confirmation's buttons in a short window.
  void putUnder(QvButton* action, QPoint point) {
    layout->removeWidget(bar);
    bar->move(bar->pos() + point - centreOf(action));
    settle();
  }
  void answerEveryAction() {
    research->relationsAnswer = Success{BatchKeywordResultBo{.affected = 2}};
    research->clearNotesAnswer = Success{2};
    research->copyAnswer = Success{KeywordCopyResultBo{.added = 2}};
    research->impactAnswer = Success{KeywordDeleteImpactBo{.keywords = 2, .notes = 1, .tagRelations = 0}};
    research->deleteAnswer = Success{BatchKeywordResultBo{.affected = 2}};
  }

  // One action of the strip: what opens its dialog or menu, the control that confirms it there,
  // and the writes it makes from the press on the strip.
  struct BulkAction {
    const char* name;
    QvButton* (KeywordBulkBar::*opener)() const;
    std::function<QWidget*(KeywordBulkBarTest&)> confirming;
    QStringList writes;
  };
  static std::vector<BulkAction> bulkActions() {
    const auto confirmation = [](KeywordBulkBarTest& t) { return t.dialog("keywordConfirmationConfirm"); };
    return {
        {"clear notes", &KeywordBulkBar::clearNotesButton, confirmation, {"clear-notes k1,k3"}},
        {"delete", &KeywordBulkBar::deleteButton, confirmation, {"impact k1,k3", "delete k1,k3"}},
        {"copy", &KeywordBulkBar::copyButton,
         [](KeywordBulkBarTest& t) -> QWidget* {
           auto* form = t.dialog<KeywordCopyForm>("keywordCopyForm");
           return form ? form->copyButton() : nullptr;
         },
         {"copy k1,k3 c2 000"}},
        {"tag", &KeywordBulkBar::tagButton,
         [](KeywordBulkBarTest& t) -> QWidget* {
           QvContextMenu* menu = t.overlay->contextMenu();
           return menu && !menu->rows().empty() ? static_cast<QWidget*>(menu->rows().front()) : nullptr;
         },
         {"relations t1 k1,k3 1"}},
    };
  }
  QvButton* opener(const BulkAction& action) const { return (bar->*(action.opener))(); }
  // From the selection k1 and k3, nothing open and nothing written: the action's dialog or menu,
  // and its confirming control there.
  QWidget* openAgain(const BulkAction& action) {
    closeModals();
    if (overlay->contextMenu()) overlay->dismissContextMenu();
    cubit->clearSelection();
    select({"k1", "k3"});
    research->writes.clear();
    settle();
    press(opener(action));
    return action.confirming(*this);
  }

  KeywordBulkBar* bar = nullptr;
};

TEST_F(KeywordBulkBarTest, countsTheSelectionAndTakesNoActionWhileAWriteRuns) {
  EXPECT_EQ(bar->countLabel()->text(), "2 seleccionadas");
  EXPECT_FALSE(bar->progress()->isVisible());
  research->writeGate.hold(true);
  research->clearNotesAnswer = Success{2};
  Task<void> clearing = cubit->clearSelectedNotes(cubit->state().selectedIds);
  settle();
  EXPECT_TRUE(bar->progress()->isVisible());
  for (QvButton* action : actions()) EXPECT_FALSE(action->isActive()) << action->objectName().toStdString();
  EXPECT_TRUE(bar->clearSelectionButton()->isEnabled()) << "dropping the selection writes nothing";
  shoot("bulk_bar_busy");
  QTest::mouseClick(bar->deleteButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(openModals(), 0);
  research->writeGate.hold(false);
  test::await(std::move(clearing));
  settle();
  EXPECT_FALSE(bar->progress()->isVisible());
  for (QvButton* action : actions()) EXPECT_TRUE(action->isActive()) << action->objectName().toStdString();

  press(bar->clearSelectionButton());
  EXPECT_TRUE(cubit->state().selectedIds.isEmpty());
}

// A reload behind the dialog (the assistant's write, a finished data update) clears the
// selection; the dialog still acts on the keywords it was opened for.
TEST_F(KeywordBulkBarTest, eachActionActsOnTheKeywordsSelectedWhenItWasAskedFor) {
  answerEveryAction();
  for (const BulkAction& action : bulkActions()) {
    SCOPED_TRACE(action.name);
    QWidget* confirming = openAgain(action);
    ASSERT_TRUE(confirming);
    test::await(cubit->refresh());
    settle();
    ASSERT_TRUE(cubit->state().selectedIds.isEmpty()) << "the reload cleared the selection behind the dialog";
    press(confirming);
    EXPECT_EQ(research->writes, action.writes);
  }
}

// The first click confirms and closes the dialog; the second one falls where the dialog was.
TEST_F(KeywordBulkBarTest, aDoubleClickOnAConfirmingControlActsOnceAndPressesNothingBeneath) {
  answerEveryAction();
  for (const BulkAction& action : bulkActions()) {
    SCOPED_TRACE(action.name);
    QWidget* confirming = openAgain(action);
    ASSERT_TRUE(confirming);
    const QPoint point = centreOf(confirming);
    // Another action of the strip lies beneath, which would open a confirmation of its own.
    putUnder(action.opener == &KeywordBulkBar::deleteButton ? bar->clearNotesButton() : bar->deleteButton(), point);
    doubleClickAt(point);
    EXPECT_EQ(research->writes, action.writes);
    EXPECT_EQ(openModals(), 0);
    EXPECT_FALSE(overlay->contextMenu());
    // The guard ends with the next press of the user's own (on a selection again: the write's
    // reload cleared it).
    cubit->clearSelection();
    select({"k1", "k3"});
    settle();
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, point);
    settle();
    EXPECT_EQ(openModals() + (overlay->contextMenu() ? 1 : 0), 1) << "an ordinary click reaches the strip";
  }
}

// A confirmation that opens under the pointer between the two clicks of a double-click does not
// take the second one.
TEST_F(KeywordBulkBarTest, aConfirmationTakesNoDoubleClickBegunBeforeItOpened) {
  research->clearNotesAnswer = Success{2};
  press(bar->clearNotesButton());
  QWidget* confirm = dialog("keywordConfirmationConfirm");
  ASSERT_TRUE(confirm);
  QTest::mouseDClick(confirm, Qt::LeftButton);  // the second press alone, as Qt delivers it
  QTest::mouseRelease(confirm, Qt::LeftButton);
  settle();
  EXPECT_TRUE(dialog("keywordConfirmationConfirm"));
  EXPECT_TRUE(research->writes.isEmpty());
  press(confirm);
  EXPECT_EQ(research->writes, QStringList{"clear-notes k1,k3"});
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

// A delete whose answer never came landed later: asked again, nothing of it is tracked any more.
TEST_F(KeywordBulkBarTest, keywordsNoLongerTrackedOfferNoConfirmationAndAreSaidGone) {
  research->impactAnswer = Success{KeywordDeleteImpactBo{.keywords = 0}};
  const qsizetype pages = research->keywordQueries.size();
  press(bar->deleteButton());
  EXPECT_EQ(openModals(), 0);
  EXPECT_EQ(research->writes, QStringList{"impact k1,k3"}) << "no delete of nothing";
  EXPECT_EQ(cubit->state().operationMessage, "Las 2 keywords seleccionadas ya no se seguían.");
  EXPECT_EQ(research->keywordQueries.size(), pages + 1) << "the page without them";
  EXPECT_TRUE(cubit->state().selectedIds.isEmpty());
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
