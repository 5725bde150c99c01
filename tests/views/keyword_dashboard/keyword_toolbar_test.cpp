// The keyword table's toolbar over a real keyword holder: chip texts, labels, tones and enabled
// flags of each state, the update progress band, the search field across states, the operations its
// controls start and the demo write guard and telemetry; snapshots under hK2 in the shots folder.
#include "views/keyword_dashboard/keyword_toolbar.h"

#include "views/components/qv_activity_indicator.h"
#include "views/components/qv_icon_button.h"
#include "views/components/qv_progress_bar.h"
#include "views/components/qv_search_field.h"
#include "views/components/qv_select.h"
#include "state/data/data_portability_cubit.h"
#include "views/data/data_portability_dialog.h"
#include "views/keyword_dashboard/keyword_filter_dialog.h"
#include "views/keyword_dashboard/keyword_tag_manager.h"

#include "views/keyword_dashboard/keyword_dashboard.h"
#include "views/keyword_dashboard/keyword_table.h"

#include "keyword_tools_fixture.h"
#include "state/data/data_portability_fakes.h"
#include "support/pixel_checks.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::keywordTag;

// The data dialog of these tests never reaches a file.
class ToolbarNoFiles final : public FileService {
 public:
  // Answers success with an empty optional, so the flow ends normally but with no file to read.
  Task<Result<std::optional<PickedFileBo>>> pickFile(QStringList, QString, qint64) override {
    co_return Success{std::optional<PickedFileBo>()};
  }
  // As with picking, success without a path: nothing has been written, and the caller sees no
  // failure.
  Task<Result<std::optional<QString>>> saveBytes(QByteArray, QString, QString) override {
    co_return Success{std::optional<QString>()};
  }
  Task<Result<void>> openDirectory(QString) override { co_return Success{}; }
  // Default-made directories are enough here, as no test opens or writes to one.
  Task<Result<AppDirectoriesBo>> appDirectories() override { co_return Success{AppDirectoriesBo{}}; }
};

// The value may be left out for operators that take none, such as isNull; it is then a null Json,
// and the label ends after the operator.
KeywordFilterBo toolbarFilter(QString field, KeywordFilterOperatorBo op, Json value = Json()) {
  return {.field = std::move(field), .operator_ = op, .value = std::move(value)};
}

class KeywordToolbarTest : public test::KeywordToolsTest {
 protected:
  // The toolbar is a child of the fixture's window, which owns it. It takes the top of the column
  // and the stretch the rest, so the toolbar keeps its own height instead of being spread over the
  // window.
  KeywordToolbarTest() {
    toolbar = new KeywordToolbar({.onAddKeywords = [this] { ++addPresses; }, .item = test::publishedApp()}, &window);
    layout->addWidget(toolbar);
    layout->addStretch(1);
    // As the dashboard does: every state of the holder reaches the toolbar.
    QObject::connect(cubit.data(), &CubitBase::changed, toolbar, [this] { toolbar->setState(cubit->state()); });
    // Shown before any check, because isVisible() is true only when the widget and all its parents
    // are on screen. Without this each visibility check would read false, whatever the toolbar's
    // state.
    window.show();
    settle();
  }

  // The toolbar alone, shown a hand-made state.
  void showState(const KeywordsState& state) {
    // This goes past the holder, whose own state stays as it was. A later change of the holder
    // would arrive through the connection above and replace the hand-made state, so a test should
    // not mix the two carelessly.
    toolbar->setState(state);
    settle();
  }

  // Owned by the window, so no test deletes it.
  KeywordToolbar* toolbar = nullptr;
  int addPresses = 0;
};

TEST(KeywordFilterLabel, namesTheColumnTheOperatorAndTheValue) {
  const struct {
    KeywordFilterBo filter;
    const char* label;
  } cases[] = {
      {toolbarFilter("rank", KeywordFilterOperatorBo::gte, 10), "Rank gte 10"},
      {toolbarFilter("popularity", KeywordFilterOperatorBo::isNull), "Popularidad is_null"},
      {toolbarFilter("difficulty", KeywordFilterOperatorBo::lt, 0.35), "Dificultad lt 0.35"},
      {toolbarFilter("difficulty", KeywordFilterOperatorBo::gt, 30.0), "Dificultad gt 30.0"},
      {toolbarFilter("difficulty", KeywordFilterOperatorBo::eq, 0.5), "Dificultad eq 0.5"},
      {toolbarFilter("keyword", KeywordFilterOperatorBo::notContains, "foto"), "Keyword not_contains foto"},
      {toolbarFilter("note", KeywordFilterOperatorBo::isNotEmpty), "Nota is_not_empty"},
      {toolbarFilter("rank", KeywordFilterOperatorBo::lte, -3), "Rank lte -3"},
      // Fields that are no column keep the filter dialog's name.
      {toolbarFilter("rank_change", KeywordFilterOperatorBo::gt, 2), "Cambio gt 2"},
      {toolbarFilter("difficulty_confidence", KeywordFilterOperatorBo::gte, 0.8), "Confianza gte 0.8"},
      {toolbarFilter("created_at", KeywordFilterOperatorBo::gte, "2024-05-01"), "Fecha de alta gte 2024-05-01"},
  };
  // The expected texts hold accented letters in some labels' languages, so they are read as UTF-8
  // before the comparison.
  for (const auto& c : cases) EXPECT_EQ(filterLabel(c.filter), QString::fromUtf8(c.label));
}

TEST_F(KeywordToolbarTest, theChipBandFollowsTheFiltersAndNamesTagsThatAreGone) {
  // An empty state is the base case: no band, no count on the button and the quiet tone.
  showState({});
  EXPECT_FALSE(toolbar->chipBand()->isVisible());
  EXPECT_EQ(toolbar->filtersButton()->params().label, "Filtros");
  EXPECT_EQ(toolbar->filtersButton()->params().tone, QvButtonTone::secondary);

  // Two filters and three tags make five chips, but the button counts the filters alone: "Filtros
  // (2)". Chips come in a fixed order: filters, included tags, then excluded tags. The id "gone"
  // has no entry in the tag list, so its chip falls back to the general word "etiqueta" instead of
  // vanishing, and the user can still remove it.
  showState({.filters = {toolbarFilter("rank", KeywordFilterOperatorBo::gte, 10),
                         toolbarFilter("popularity", KeywordFilterOperatorBo::isNull)},
             .includeTagIds = {"t1", "gone"},
             .excludeTagIds = {"t2"},
             .tags = {keywordTag("t1", "Brand"), keywordTag("t2", "Rivales")}});
  EXPECT_TRUE(toolbar->chipBand()->isVisible());
  EXPECT_EQ(toolbar->filtersButton()->params().label, "Filtros (2)");
  EXPECT_EQ(toolbar->filtersButton()->params().tone, QvButtonTone::primary);
  EXPECT_EQ(toolbar->chipTexts(), (QStringList{"Rank gte 10", "Popularidad is_null", "Incluye Brand",
                                               "Incluye etiqueta", "Excluye Rivales"}));
  EXPECT_TRUE(toolbar->clearAllButton()->isVisible());
  shoot("toolbar_chips");

  // Favourites alone: the band holds "Limpiar todo" only.
  showState({.favoriteOnly = true});
  EXPECT_TRUE(toolbar->chipBand()->isVisible());
  EXPECT_TRUE(toolbar->chipTexts().isEmpty());
  EXPECT_TRUE(toolbar->clearAllButton()->isVisible());
  EXPECT_EQ(toolbar->filtersButton()->params().label, "Filtros");
}

TEST_F(KeywordToolbarTest, chipsAndClearAllChangeTheHoldersFilters) {
  load();
  // Each change is awaited, so the chips have a known order when their buttons are pressed by
  // index.
  test::await(cubit->addFilter(toolbarFilter("rank", KeywordFilterOperatorBo::gte, 10)));
  test::await(cubit->addFilter(toolbarFilter("keyword", KeywordFilterOperatorBo::contains, "foto")));
  // The false puts the tag among the included ones, as the chip "Incluye Brand" shows. The name
  // comes from the tag list the fixture's research service answers with.
  test::await(cubit->setTagFilter("t1", false));
  settle();
  // An assert and not an expect: the presses below address chips by index and would mean nothing
  // with another list.
  ASSERT_EQ(toolbar->chipTexts(), (QStringList{"Rank gte 10", "Keyword contains foto", "Incluye Brand"}));

  // Chips are numbered from 0 over the whole band, so this is the rank filter. Removing it moves
  // the others down by one: the keyword chip goes from 1 to 0 and the tag chip from 2 to 1.
  press(toolbar->chipDeleteButton(0));
  EXPECT_EQ(cubit->state().filters, (QList<KeywordFilterBo>{toolbarFilter("keyword", KeywordFilterOperatorBo::contains, "foto")}));
  EXPECT_EQ(toolbar->chipTexts(), (QStringList{"Keyword contains foto", "Incluye Brand"}));

  press(toolbar->chipDeleteButton(1));  // the tag chip takes the tag out of the included ones
  EXPECT_TRUE(cubit->state().includeTagIds.isEmpty());

  // Favourites and a filter: "Limpiar todo" ends both.
  press(toolbar->favoritesButton());
  EXPECT_TRUE(cubit->state().favoriteOnly);
  press(toolbar->clearAllButton());
  EXPECT_FALSE(cubit->state().favoriteOnly);
  EXPECT_TRUE(cubit->state().filters.isEmpty());
  // With no filter, tag or favourites view left, the band goes away by itself.
  EXPECT_FALSE(toolbar->chipBand()->isVisible());
}

TEST_F(KeywordToolbarTest, theUpdateButtonAndProgressBandFollowTheRequestAndTheJob) {
  // Builds a job with the given counts and percentage. Progress is on a scale of 0 to 100 and is
  // given apart from the counts, so a test can tell which of the two a control reads.
  const auto running = [](std::int64_t done, std::int64_t total, double progress, QString status = "running") {
    return UpdateJobBo{.uuid = "job-1", .status = std::move(status), .completedCount = done, .totalCount = total,
                       .progress = progress};
  };
  showState({});
  EXPECT_EQ(toolbar->updateButton()->params().label, "Actualizar datos");
  EXPECT_TRUE(toolbar->updateButton()->isActive());
  EXPECT_FALSE(toolbar->progressBand()->isVisible());

  // The counts 3 of 8 would make 37.5 percent, but the job says 42.5. The bar shows 42.5 / 100 =
  // 0.425, so it follows the job's own progress; the caption follows the counts. The spoken name
  // rounds 42.5 up to 43.
  showState({.updateJob = running(3, 8, 42.5)});
  EXPECT_EQ(toolbar->updateButton()->params().label, "Actualización en cola");
  EXPECT_FALSE(toolbar->updateButton()->isActive());
  ASSERT_TRUE(toolbar->progressBand()->isVisible());
  // The bar's value is optional, and the next line reads it, so the test has to stop here when it
  // is empty.
  ASSERT_TRUE(toolbar->progressBar()->params().value);
  EXPECT_DOUBLE_EQ(*toolbar->progressBar()->params().value, 0.425);
  EXPECT_EQ(toolbar->progressCaption()->text(), "Actualizando: 3 de 8");
  EXPECT_EQ(toolbar->progressBand()->accessibleName(), "Progreso de actualización 43 por ciento");
  EXPECT_EQ(toolbar->progressBand()->accessibleDescription(), "3 de 8");
  shoot("toolbar_update_running");

  // A queued job counts as an active one: the button is off and the band is shown. With a total of
  // 0 there is no share to draw, so the bar gets no value at all rather than 0.
  showState({.updateJob = running(0, 0, 0, "queued")});
  EXPECT_EQ(toolbar->updateButton()->params().label, "Actualización en cola");
  EXPECT_FALSE(toolbar->progressBar()->params().value) << "nothing counted yet: indeterminate";
  EXPECT_EQ(toolbar->progressCaption()->text(), "Actualizando: 0 de 0");

  // The request itself pending wins over any job.
  showState({.updateStatus = DashboardUpdateStatus::loading, .updateJob = running(1, 2, 50, "completed")});
  EXPECT_EQ(toolbar->updateButton()->params().label, "Solicitando…");
  EXPECT_FALSE(toolbar->updateButton()->isActive());
  EXPECT_FALSE(toolbar->progressBand()->isVisible());

  // A finished job still sits in the state. Its status decides, not its presence: the button is
  // ready for a new request and the band is hidden.
  showState({.updateJob = running(8, 8, 100, "completed")});
  EXPECT_EQ(toolbar->updateButton()->params().label, "Actualizar datos");
  EXPECT_TRUE(toolbar->updateButton()->isActive());
  EXPECT_FALSE(toolbar->progressBand()->isVisible());
}

TEST_F(KeywordToolbarTest, theBusyMarkTheDataButtonAndTheMigrationButtonFollowTheStateAndTheApp) {
  // A first load has no rows yet and marks only the toolbar's busy slot. A reload over rows
  // already shown, loadingWithData, also sets the search field's own loading mark.
  showState({.status = KeywordsLoadStatus::loading});
  EXPECT_TRUE(find("keyword-filters-loading")->isVisible());
  EXPECT_EQ(find("keyword-filters-loading")->accessibleName(), "Aplicando búsqueda y filtros");
  EXPECT_FALSE(toolbar->search()->params().loading);
  showState({.status = KeywordsLoadStatus::loadingWithData});
  EXPECT_TRUE(find("keyword-filters-loading")->isVisible());
  EXPECT_TRUE(toolbar->search()->params().loading);
  showState({.status = KeywordsLoadStatus::loaded});
  EXPECT_FALSE(find("keyword-filters-loading")->isVisible());
  // The mark is hidden while its slot stays 28 by 28, so the controls beside it do not shift each
  // time a load starts or ends.
  EXPECT_EQ(toolbar->busyMark()->size(), QSize(28, 28)) << "the slot keeps its place";

  // Without a market context only "Datos" is off.
  EXPECT_FALSE(toolbar->dataButton()->isActive());
  // The name streamed on failure tells which button was off, since all of them share one check.
  for (QvButton* button : {toolbar->filtersButton(), toolbar->columnsButton(), toolbar->tagsButton(),
                           toolbar->updateButton(), toolbar->discoveryButton(), toolbar->addButton()})
    EXPECT_TRUE(button->isActive()) << button->objectName().toStdString();
  showState({.contextUuid = QString("c1")});
  EXPECT_TRUE(toolbar->dataButton()->isActive());

  EXPECT_FALSE(toolbar->migrationButton()->isVisible()) << "a tracked app has no migration";
  // New params replace the old ones whole, so the empty onAddKeywords also takes the add action
  // away. The last check of this test relies on that.
  toolbar->setParams({.onAddKeywords = {}, .item = test::temporaryApp()});
  settle();
  ASSERT_TRUE(toolbar->migrationButton()->isVisible());
  EXPECT_EQ(toolbar->migrationButton()->params().label, "Migrar keywords");
  EXPECT_TRUE(toolbar->migrationButton()->isActive());
  // The two buttons share one row layout, and the migration button has to stand directly before
  // the add button: its index plus 1 is the index of the other.
  auto* row = toolbar->migrationButton()->parentWidget()->layout();
  EXPECT_EQ(row->indexOf(toolbar->migrationButton()) + 1, row->indexOf(toolbar->addButton()));
  showState({.migrationStatus = KeywordMigrationStatus::loading});
  EXPECT_EQ(toolbar->migrationButton()->params().label, "Preparando migración…");
  EXPECT_FALSE(toolbar->migrationButton()->isActive());
  EXPECT_FALSE(toolbar->addButton()->isActive()) << "no add action given";
  shoot("toolbar_temporary");
}

TEST_F(KeywordToolbarTest, theSearchKeepsWhatIsTypedAndReportsItAfterThePause) {
  load();
  QLineEdit* edit = toolbar->search()->lineEdit();
  edit->setFocus();
  QTest::keyClicks(edit, "foto ");
  // A state arriving meanwhile leaves the text and the focus alone.
  test::await(cubit->setFavoriteOnly(true));
  settle();
  EXPECT_EQ(edit->text(), "foto ");
  EXPECT_TRUE(edit->hasFocus());
  // The query sent for the favourites change carries no search either: typing alone has not
  // reached the service.
  EXPECT_TRUE(research->keywordQueries.last().filter.search.isEmpty());

  // This is the clock of the component environment, which drives the field's pause, and not the
  // fixture's own `clock`, which drives the holder. Advancing the other one would leave the typed
  // text unreported.
  env.clock.advance(300ms);
  settle();
  EXPECT_EQ(cubit->state().search, "foto");
  EXPECT_EQ(edit->text(), "foto ") << "the holder's trimmed search does not cut what is typed";
  EXPECT_EQ(observability->count(AppProductEvent::demoFeatureInteracted), 0) << "normal mode records nothing";

  // A search set elsewhere replaces the text.
  test::await(cubit->refreshAfterAdding());
  settle();
  EXPECT_EQ(edit->text(), "");
}

TEST_F(KeywordToolbarTest, theOrderingOffersSixChoicesAndTheFavouritesStarToggles) {
  load();
  const auto& values = toolbar->orderingSelect()->params().values;
  // The labels are asked from the select's own function, value by value, so both the order of the
  // choices and their wording are checked.
  QStringList labels;
  for (KeywordSortBo value : values) labels << toolbar->orderingSelect()->params().labelOf(value);
  EXPECT_EQ(labels, (QStringList{"Más recientes", "Keyword A–Z", "Mejor ranking", "Popularidad", "Menor dificultad",
                                 "Favoritas primero"}));
  EXPECT_EQ(toolbar->orderingSelect()->shownText(), "Más recientes");
  // A copy of the callback, not a reference. The choice changes the holder's state, which comes
  // back to the toolbar and may replace the params while the callback is still running.
  const auto choose = toolbar->orderingSelect()->params().onChanged;
  choose(KeywordSortBo::rankAsc);
  settle();
  EXPECT_EQ(cubit->state().ordering, KeywordSortBo::rankAsc);
  EXPECT_EQ(toolbar->orderingSelect()->shownText(), "Mejor ranking");
  // An ordering chosen from a column header is not among the six.
  test::await(cubit->changeOrdering(KeywordSortBo::trendDesc));
  settle();
  EXPECT_EQ(toolbar->orderingSelect()->shownText(), "Seleccionar");

  EXPECT_EQ(toolbar->favoritesButton()->params().icon, QvIcon::starOutline);
  EXPECT_EQ(toolbar->favoritesButton()->params().tooltip, "Mostrar solo favoritas");
  press(toolbar->favoritesButton());
  EXPECT_TRUE(cubit->state().favoriteOnly);
  // The filled star comes from the holder's state and not from the press itself, so a second press
  // has to bring the state back as well.
  EXPECT_EQ(toolbar->favoritesButton()->params().icon, QvIcon::star);
  press(toolbar->favoritesButton());
  EXPECT_FALSE(cubit->state().favoriteOnly);
}

TEST_F(KeywordToolbarTest, inDemoModeControlsRecordTheirUseAndWritesSwitchToNormalMode) {
  // Changed after the toolbar was built: the controls must look the experience holder up when they
  // are used, or they would keep working with the normal-mode one.
  setMode(ExperienceMode::demo);
  load();
  // Drops what was recorded so far, so the list below holds only what the three controls add.
  observability->clear();
  // Calling the field's callback directly does without typing and without the pause, so no clock
  // has to be advanced.
  const auto search = toolbar->search()->params().onChanged;
  search("foto");
  const auto sort = toolbar->orderingSelect()->params().onChanged;
  sort(KeywordSortBo::keywordAsc);
  press(toolbar->filtersButton());
  settle();
  // The features are collected in the order recorded, so the comparison also shows that each use
  // was recorded once and not twice.
  QStringList features;
  for (const auto& event : observability->productEvents()) {
    if (event.event == AppProductEvent::demoFeatureInteracted)
      features << QString::fromStdString(event.context["feature"].get<std::string>());
  }
  EXPECT_EQ(features, (QStringList{"keyword_search", "keyword_sort", "keyword_filters"}));
  EXPECT_EQ(cubit->state().search, "foto") << "recording changes nothing";
  EXPECT_EQ(cubit->state().ordering, KeywordSortBo::keywordAsc);
  EXPECT_TRUE(dialog("keywordFilterDialog"));
  closeModals();

  // The first press is used up by the switch of mode: it opens nothing and leaves its source
  // behind in the experience state. The user has to press again to open the manager.
  press(toolbar->tagsButton());
  EXPECT_FALSE(dialog("keywordTagManager")) << "the tag manager does not open in demo mode";
  EXPECT_EQ(experience->state().mode, ExperienceMode::normal);
  EXPECT_EQ(experience->state().pendingSource, "keywords_tag_manager");

  // In normal mode it opens.
  press(toolbar->tagsButton());
  EXPECT_TRUE(dialog("keywordTagManager"));
}

TEST_F(KeywordToolbarTest, dataOpensThePortabilityDialogForTheMarketAndSelectionShown) {
  // The window is its parent and owns it. It has to be provided before the button is pressed,
  // since the dialog works over this holder.
  auto* data = new DataPortabilityCubit(test::ScriptedDataPortabilityService::create(),
                                        std::make_shared<ToolbarNoFiles>(), systemScheduler(), &window);
  provideBorrowed<DataPortabilityCubit>(&window, data);
  load();
  // Made before the press, so the selection exists when the dialog is opened; "selection" among
  // the offered scopes depends on it.
  cubit->toggleSelection("k2");
  settle();
  press(toolbar->dataButton());
  auto* shown = dialog<DataPortabilityDialog>("dataPortabilityDialog");
  // The search by object name looks only inside open modals; this one takes the dialog by its type
  // anywhere under the window.
  if (!shown) shown = window.findChild<DataPortabilityDialog*>();
  ASSERT_TRUE(shown);
  EXPECT_TRUE(shown->offeredScopes().contains("selection")) << "the table's selection is handed over";
  pressBackdrop();
  EXPECT_EQ(openModals(), 1) << "a press outside does not close it";
  closeModals();
  // Closed while the window and the services still live, before the window deletes it as its
  // child.
  data->close();
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// Whether all of `control` is inside the row's visible area.
bool wholeInView(const KeywordToolbar& toolbar, const QWidget& control) {
  const QWidget* viewport = toolbar.controlRow()->viewport();
  // The control's left edge in the viewport's coordinates. It is negative when the control is
  // scrolled out to the left.
  const int left = control.mapTo(viewport, QPoint(0, 0)).x();
  // Only the horizontal extent counts. In a viewport 1240 wide a control of 100 is whole at 1140
  // (1140 + 100 = 1240), but cut at 1141.
  return left >= 0 && left + control.width() <= viewport->width();
}

// A turn of the mouse wheel over `target` by `angle` (120 a notch), as the window system sends it.
void turnWheel(QWidget* target, QPoint angle) {
  const QPointF local = QRectF(target->rect()).center();
  // The pixel delta is empty and the turn is given as an angle alone, as a plain mouse wheel does.
  // A negative y turns down and a negative x turns to the right.
  QWheelEvent wheel(local, target->mapToGlobal(local), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QSpontaneKeyEvent::setSpontaneous(&wheel);
  // Sent to the control under the mouse. Qt offers a wheel event that a widget ignores to its
  // parents, and this is how a turn over a button reaches the scrolling row.
  QApplication::sendEvent(target, &wheel);
}

TEST_F(KeywordToolbarTest, aRowWiderThanTheCardScrollsByArrowWheelThumbAndTab) {
  // The fixture's layout has a margin of 16 on each side, so the window needs 1240 + 2 * 16 = 1272
  // for a toolbar of exactly 1240. The assert below catches a change of those margins.
  window.resize(1240 + 32, 720);
  load();
  ASSERT_EQ(toolbar->width(), 1240);
  QScrollBar* sideways = toolbar->controlRow()->horizontalScrollBar();
  QvButton* add = toolbar->addButton();
  const struct {
    const char* name;
    std::function<void()> gesture;
  } gestures[] = {
      {"arrow", [&] { press(toolbar->scrollOnButton()); }},
      {"vertical_wheel",
       [&] {
         // Turns notch by notch and stops as soon as the add button is whole. The limit of 5 ends
         // the loop when the row does not move; the check after the gesture then fails.
         for (int notch = 0; notch < 5 && !wholeInView(*toolbar, *add); ++notch) turnWheel(toolbar->dataButton(), {0, -120});
       }},
      {"sideways_wheel", [&] { turnWheel(toolbar->filtersButton(), {-120 * 5, 0}); }},
      {"thumb_drag",
       [&] {
         // The thumb stands at the left while the row's start is shown; dragged right, the row follows.
         QTest::mousePress(sideways, Qt::LeftButton, {}, QPoint(20, sideways->height() / 2));
         // Two moves, to the middle and then nearly to the end, make a drag of it rather than a
         // jump.
         QTest::mouseMove(sideways, QPoint(sideways->width() / 2, sideways->height() / 2));
         QTest::mouseMove(sideways, QPoint(sideways->width() - 2, sideways->height() / 2));
         QTest::mouseRelease(sideways, Qt::LeftButton, {}, QPoint(sideways->width() - 2, sideways->height() / 2));
       }},
      {"tab",
       [&] {
         // Tab starts from the search field and walks the row's controls. Scrolling is then the
         // row's task: it has to bring the focused control into view.
         toolbar->search()->lineEdit()->setFocus(Qt::TabFocusReason);
         for (int presses = 0; presses < 20 && QApplication::focusWidget() != add; ++presses)
           QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
         // Inside a lambda an assert leaves only the lambda, so the checks after the gesture still
         // run.
         ASSERT_EQ(QApplication::focusWidget(), add);
       }},
  };
  for (const auto& g : gestures) {
    // Each gesture starts from the left end; otherwise it would inherit the position where the one
    // before it stopped.
    sideways->setValue(0);
    settle();
    ASSERT_GT(sideways->maximum(), 0) << g.name;
    ASSERT_TRUE(toolbar->scrollOnButton()->isVisible()) << g.name;
    EXPECT_FALSE(toolbar->scrollBackButton()->isActive()) << g.name << ": nothing to the left";
    // The add button must be cut off beforehand, or the gesture could do nothing and still pass.
    ASSERT_FALSE(wholeInView(*toolbar, *add)) << g.name;
    g.gesture();
    settle();
    EXPECT_TRUE(wholeInView(*toolbar, *add)) << g.name;
    EXPECT_GT(sideways->value(), 0) << g.name;
    // The thumb covers what is shown: at the right end of its track now.
    EXPECT_EQ(sideways->value(), sideways->maximum()) << g.name;
    EXPECT_TRUE(toolbar->scrollBackButton()->isActive()) << g.name;
    test::saveScreenShot(test::screenImageOf(test::screenImage(window), *toolbar), QStringLiteral("keyword_toolbar_scrolled_") + g.name);
  }
  // Back by the other arrow; at the start the vertical wheel goes on to the page.
  press(toolbar->scrollBackButton());
  EXPECT_EQ(sideways->value(), 0);
  // An upward turn has nothing left to scroll at value 0. The event is kept in a variable because
  // its accepted flag is the result: false means the row did not use it, so a page around it can.
  QWheelEvent up(QPointF(4, 4), toolbar->dataButton()->mapToGlobal(QPointF(4, 4)), QPoint(), QPoint(0, 120), Qt::NoButton,
                 Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(toolbar->controlRow()->viewport(), &up);
  EXPECT_FALSE(up.isAccepted());
  EXPECT_EQ(sideways->value(), 0);
}

TEST_F(KeywordToolbarTest, aRowThatFitsHasNoArrowsNoBarAndLeavesTheWheelToThePage) {
  // Wide enough for the whole row, so this is the counterpart of the test above.
  window.resize(1600, 720);
  load();
  settle();
  EXPECT_EQ(toolbar->controlRow()->horizontalScrollBar()->maximum(), 0);
  EXPECT_FALSE(toolbar->scrollBackButton()->isVisible());
  EXPECT_FALSE(toolbar->scrollOnButton()->isVisible());
  // The row is as high as its content, which means no height is kept free for a scroll bar that is
  // not shown.
  EXPECT_EQ(toolbar->controlRow()->height(), toolbar->controlRow()->widget()->height());
  QWheelEvent down(QPointF(4, 4), toolbar->dataButton()->mapToGlobal(QPointF(4, 4)), QPoint(), QPoint(0, -120),
                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  // Sent straight to the viewport, so the answer is the row's own. A row that cannot scroll must
  // leave even a downward turn unaccepted, or the page would stand still under the mouse.
  QApplication::sendEvent(toolbar->controlRow()->viewport(), &down);
  EXPECT_FALSE(down.isAccepted());
}

// The Keywords tab over the holder of these tests, whose data-update polls run on the virtual clock.
class KeywordUpdatePlaceTest : public test::KeywordToolsTest {
 protected:
  // Takes away the fixture's margins of 16, so the dashboard gets the full window and the sizes
  // below are its real sizes.
  KeywordUpdatePlaceTest() { layout->setContentsMargins(0, 0, 0, 0); }
};

TEST_F(KeywordUpdatePlaceTest, aDataUpdateMovesNoRowAndCutsNoControl) {
  QList<TrackedKeywordBo> rows;
  // More rows than the eight whose places are compared, so the table is filled well past them.
  for (int i = 0; i < 30; ++i) rows << test::keywordRow(QStringLiteral("k%1").arg(i), test::kKeywordsNoon);
  // The rows are captured by value, as the service keeps this function beyond the current
  // statement.
  research->keywordsAnswer = [rows](const test::KeywordPageQuery& q) -> Result<PageBo<TrackedKeywordBo>> {
    return Success{test::keywordPage(rows, -1, q.page, q.pageSize)};
  };
  // Each size gets its own dashboard over the same holder, and the answers are set anew, so every
  // round goes through a whole update from queued to completed.
  for (const QSize size : {QSize(1280, 820), QSize(1440, 900), QSize(1400, 900)}) {
    const std::string at = std::to_string(size.width()) + "x" + std::to_string(size.height());
    analytics->updateAnswers = {Success{UpdateJobBo{.uuid = "job", .status = "queued"}}};
    // The answers to the polls, in order: first a running job at 25 percent, then the completed
    // one that ends the update.
    analytics->jobAnswers = {Success{UpdateJobBo{.uuid = "job", .status = "running", .totalCount = 4, .progress = 25}},
                             Success{UpdateJobBo{.uuid = "job", .status = "completed", .completedCount = 4,
                                                 .totalCount = 4, .progress = 100}}};
    window.resize(size);
    auto* dashboard = new KeywordDashboard({.item = test::publishedApp()}, &window);
    layout->addWidget(dashboard);
    window.show();
    load();
    auto* bar = static_cast<KeywordToolbar*>(dashboard->toolbar());
    // The top left corners of the first eight rows and of the add button, in window coordinates.
    // Comparing these lists finds a shift of a single pixel, down the page or along the row.
    const auto places = [&] {
      QList<QPoint> shown;
      for (int index = 0; index < 8; ++index) shown << dashboard->table()->row(index)->mapTo(&window, QPoint(0, 0));
      shown << bar->addButton()->mapTo(&window, QPoint(0, 0));
      return shown;
    };
    // The text alone would not show a cut, since it is the same when it is elided. The width must
    // therefore be at least what the select asks for in its size hint.
    const auto selectWhole = [&](const char* when) {
      EXPECT_EQ(bar->orderingSelect()->shownText(), "Más recientes") << at << " " << when;
      EXPECT_GE(bar->orderingSelect()->width(), bar->orderingSelect()->sizeHint().width()) << at << " " << when;
    };
    const QList<QPoint> before = places();
    selectWhole("before");

    // Not awaited: the checks that follow need the update to be still under way.
    detach(cubit->requestDataUpdate(UpdateScopeBo::context, false));
    // Waits for the state and not for a fixed number of turns. The job is tested first, because it
    // is empty until the request has been answered.
    test::pumpUntil([&] { return cubit->state().updateJob && cubit->state().updateJob->status == "running"; });
    settle();
    ASSERT_TRUE(bar->progressBand()->isVisible()) << at;
    EXPECT_EQ(bar->updateButton()->params().label, "Actualización en cola") << at;
    // The band has appeared by now, so equal places mean that it takes no room from the table or
    // from the controls.
    EXPECT_EQ(places(), before) << at << " during the update";
    selectWhole("during");
    test::saveScreenShot(test::screenImage(window), QStringLiteral("keyword_update_running_") + QString::fromStdString(at));

    // Brings the next poll due on the fixture's clock without any real waiting. That poll gets the
    // completed answer.
    clock.advance(10s);
    test::pumpUntil([&] { return cubit->state().updateJob && !cubit->state().updateJob->active(); });
    settle();
    EXPECT_FALSE(bar->progressBand()->isVisible()) << at;
    EXPECT_EQ(places(), before) << at << " after the update";
    selectWhole("after");
    // Removed before the next size, or two dashboards would share the layout and each would get
    // only a part of the window.
    delete dashboard;
    settle();
  }
}

}  // namespace
}  // namespace qv
