// The add-keywords sheet over a real picker on scripted services: what each search state shows,
// the rows' cells and buttons, the side-by-side blocks, everything switched off while a save runs,
// and the only two ways it ends itself. Screens of the states go to hE in the shots folder.
#include "views/keywords/keyword_picker_sheet.h"

#include "state/keywords/keyword_picker_cubit.h"
#include "views/components/difficulty_progress.h"
#include "views/components/qv_button.h"
#include "views/components/qv_icon_button.h"
#include "views/components/qv_modal_presenter.h"
#include "views/components/qv_overlay_card.h"
#include "views/components/qv_theme.h"
#include "views/components/sparkline.h"
#include "views/navigation/view_scope.h"

#include "state/research/research_state_fakes.h"
#include "support/async_wait.h"
#include "support/component_environment.h"
#include "support/pixel_checks.h"
#include "support/screen_shots.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using namespace std::chrono_literals;

// Tests a sheet in which keywords are searched, picked and saved, over a real cubit whose search
// and save answers are scripted. The fixture presents the sheet on its window and records the
// callbacks; they close nothing, so the same sheet can still be examined after a save or a press
// on close. Tests enter a phrase with type(), which moves a virtual clock past the search delay,
// then click and look up widgets by object name. Held gates keep a search or a save unanswered, so
// that the state in between can be read.
KeywordCompetitorPreviewBo sheetPreview(int position, std::optional<QString> storeAppId) {
  return {.storeAppId = std::move(storeAppId), .position = position, .name = QStringLiteral("Rival %1").arg(position)};
}

// The total and the number of previews are separate, so a row can know of more competitors than it
// shows: 12 with 5 previews leaves a rest of 7.
KeywordCandidateBo sheetCandidate(const QString& keyword, int competitorTotal, int previews) {
  KeywordCandidateBo candidate{.keywordUuid = QStringLiteral("kw-") + keyword,
                               .keyword = keyword,
                               .popularity = 42,
                               .difficulty = 37.46,
                               .trend = {20, 18, 25, 12, 9},
                               .competitorTotal = competitorTotal};
  // Positions start at 1 and the ids at 101. Position 2 gets no id, which gives the row a
  // competitor without a store page.
  for (int i = 1; i <= previews; ++i)
    candidate.competitors << sheetPreview(i, i == 2 ? std::nullopt : std::optional<QString>(QString::number(100 + i)));
  return candidate;
}

class KeywordPickerSheetTest : public ::testing::Test {
 protected:
  KeywordPickerSheetTest() {
    QvTheme::materialTheme().applyTo(*qApp);
    window.resize(1280, 860);
    // Each page brings the same three rows built from the phrase, the last already tracked and
    // without metrics. hasMore is always set, so only the picker's own limit can end the paging.
    search->answer = [](const KeywordSearchCall& call) -> Result<KeywordSearchPageBo> {
      return Success{KeywordSearchPageBo{.items = {sheetCandidate(call.query + " editor", 12, 5),
                                                   sheetCandidate(call.query + " filtros", 3, 3),
                                                   KeywordCandidateBo{.keywordUuid = QStringLiteral("kw-t"),
                                                                      .keyword = call.query + " app",
                                                                      .alreadyTracked = true}},
                                         .hasMore = true}};
    };
    window.show();
    presenter = presentKeywordPickerSheet(&window, &picker,
                                          {.title = QStringLiteral("ES · ios"),
                                           .onClose = [this] { ++closes; },
                                           .onSaved = [this] { ++saves; },
                                           .onOpenApp = [this](const QString& id) { opened << id; }});
    settle();
  }
  // The modal goes first, while the picker it shows is still open.
  ~KeywordPickerSheetTest() override {
    if (presenter) presenter->closeModal();
    picker.close();
    // Widgets given up with deleteLater() are destroyed here, while the picker and the services
    // still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  void settle() {
    test::settleEvents(4);
  }
  // The search starts only after the debounce has passed. Moving the virtual clock by exactly that
  // time sets it off without real waiting; settle() alone would leave the phrase unsearched.
  void type(const QString& text) {
    sheet()->searchInput()->setText(text);
    clock.advance(KeywordPickerCubit::kDebounce);
    settle();
  }
  // Two rows of "foto" chosen and saved, the server taking one and rejecting the other.
  void saveTwoWithOneRejected() {
    type("foto");
    QTest::mouseClick(rowButton(0), Qt::LeftButton);
    QTest::mouseClick(rowButton(1), Qt::LeftButton);
    settle();
    // A rejected keyword is named by its uuid, which sheetCandidate() builds as "kw-" plus the
    // keyword. This one is row 1, "foto filtros", so row 0 is the one taken.
    research->addAnswer = Success{BatchKeywordResultBo{
        .added = 1, .rejected = 1, .rejectedValues = {QStringLiteral("kw-foto filtros")}}};
    QTest::mouseClick(sheet()->addButton(), Qt::LeftButton);
    settle();
  }
  void shoot(const QString& name) {
    settle();
    window.grab().save(test::shotPath(QStringLiteral("hE"), QStringLiteral("%1.png").arg(name)));
  }

  KeywordPickerSheet* sheet() const { return window.findChild<KeywordPickerSheet*>(); }
  // isVisibleTo() ignores whether the window itself is shown and skips what the present state
  // hides. The first match is returned, or null, which lets tests check that a part is absent.
  template <typename T>
  T* named(const QString& name) const {
    for (T* found : window.findChildren<T*>(name))
      if (found->isVisibleTo(&window)) return found;
    return nullptr;
  }
  template <typename T>
  QList<T*> allNamed(const QString& name) const {
    QList<T*> visible;
    for (T* found : window.findChildren<T*>(name))
      if (found->isVisibleTo(&window)) visible << found;
    return visible;
  }
  // Hidden and empty labels are left out and duplicates are kept, so the texts can be counted as
  // well as searched.
  QStringList texts(QWidget* under) const {
    QStringList all;
    for (QLabel* label : under->findChildren<QLabel*>())
      if (label->isVisibleTo(&window) && !label->text().isEmpty()) all << label->text();
    return all;
  }
  QWidget* row(int index) const { return named<QWidget>(QStringLiteral("keyword-picker-row-%1").arg(index)); }
  // The row has to exist, since row() is used unchecked; tests that are not sure of it assert the
  // row first.
  QvButton* rowButton(int index) const { return row(index)->findChild<QvButton*>(QStringLiteral("keyword-picker-select")); }

  // The sheet works on the address of picker. Members are destroyed in reverse order, so the
  // window and the sheet in it go before the picker, and the picker before the services and the
  // clock.
  ComponentEnvironment env;
  VirtualClock clock;
  std::shared_ptr<ScriptedKeywordSearchService> search = ScriptedKeywordSearchService::create();
  std::shared_ptr<ScriptedResearchService> research = ScriptedResearchService::create();
  KeywordPickerCubit picker{search, research, QStringLiteral("ctx-1"), QStringLiteral("ana@example.com"), clock};
  QWidget window;
  // Turns null by itself when the presenter is deleted, which the destructor relies on.
  QPointer<QvModalPresenter> presenter;
  int closes = 0;
  int saves = 0;
  QStringList opened;
};

TEST_F(KeywordPickerSheetTest, opensEmptyWithTheSearchFocusedAndAsksForThreeCharacters) {
  ASSERT_TRUE(sheet());
  const QStringList shown = texts(sheet());
  EXPECT_TRUE(shown.contains("Añadir keywords"));
  EXPECT_TRUE(shown.contains("ES · ios"));
  EXPECT_TRUE(shown.contains("Seleccionadas (0/100)"));
  EXPECT_TRUE(shown.contains("Añade keywords desde las sugerencias."));
  EXPECT_TRUE(shown.contains("Introduce 3 caracteres para buscar."));
  EXPECT_EQ(sheet()->searchInput()->placeholderText(), "Escribe al menos 3 caracteres");
  EXPECT_EQ(sheet()->searchInput()->maxLength(), 128);
  EXPECT_TRUE(sheet()->searchInput()->hasFocus());
  // Nothing is selected yet, so there is nothing to add.
  EXPECT_FALSE(sheet()->addButton()->isActive());
  // 1120 wide, 88 % of the window's height, on its bottom edge.
  const QRect panel = presenter->card()->geometry();
  EXPECT_EQ(panel.width(), 1120);
  // 860 × 0.88 is 756.8, which rounds to 757.
  EXPECT_EQ(panel.height(), qRound(860 * 0.88));
  // QRect::bottom() is the last row inside the rectangle, so a panel flush with a window 860 high
  // ends at 859.
  EXPECT_EQ(panel.bottom(), window.height() - 1);
  shoot("picker-idle");
}

TEST_F(KeywordPickerSheetTest, showsTheSkeletonWhileTheFirstSearchRunsAndASpinnerAboveRows) {
  // Held before typing; otherwise the answer would arrive while type() settles and the skeleton
  // would be gone before it could be read.
  search->gate.hold(true);
  type("pho");
  QWidget* skeleton = named<QWidget>("keyword-search-skeleton");
  ASSERT_TRUE(skeleton);
  EXPECT_EQ(skeleton->accessibleName(), "Buscando palabras clave");
  EXPECT_TRUE(named<QWidget>("keyword-search-skeleton-table"));
  EXPECT_EQ(allNamed<QWidget>("keyword-search-skeleton-1").size(), 1);
  EXPECT_TRUE(named<QWidget>("keyword-search-skeleton-2"));
  shoot("picker-loading");

  search->gate.hold(false);
  settle();
  EXPECT_FALSE(named<QWidget>("keyword-search-skeleton"));
}

TEST_F(KeywordPickerSheetTest, rowsShowTheirMetricsCompetitorsAndActions) {
  type("foto");
  // The lines below use the rows unchecked, so the test has to stop here if one is missing.
  ASSERT_TRUE(row(0) && row(1) && row(2));
  EXPECT_TRUE(texts(sheet()).contains("Hasta 100 sugerencias · 20 por página"));

  // Five previews of twelve: five icons and "+7"; three of three: "3 resultados".
  EXPECT_EQ(row(0)->findChild<QLabel*>("keyword-picker-competitor-total")->text(), "+7");
  EXPECT_EQ(row(1)->findChild<QLabel*>("keyword-picker-competitor-total")->text(), "3 resultados");
  // Five icons and the label with the rest. The search covers all depths, so 6 also means that no
  // icon holds further widgets.
  EXPECT_EQ(row(0)->findChild<QWidget*>("keyword-picker-competitors")->findChildren<QWidget*>().size(), 6);
  auto* difficulty = row(0)->findChild<DifficultyProgress*>();
  ASSERT_TRUE(difficulty);
  // 37.46 is shown with one decimal, rounded up to 37.5.
  EXPECT_EQ(difficulty->valueText(), "37.5");
  auto* trend = row(0)->findChild<Sparkline*>();
  ASSERT_TRUE(trend);
  // The trend is read with lower values as better: it starts at 20 and ends at 9, so the tooltip
  // speaks of an improvement of 11.
  EXPECT_TRUE(trend->params().lowerIsBetter && trend->params().showDots);
  EXPECT_EQ(trend->params().variant, SparklineVariant::area);
  EXPECT_EQ(trend->toolTip().contains("Mejora 11"), true);

  // The tracked row: no metrics yet and nothing to select.
  EXPECT_EQ(texts(row(2)).count("Aún no calculado"), 4);
  EXPECT_EQ(rowButton(2)->params().label, "Ya rastreada");
  EXPECT_FALSE(rowButton(2)->isActive());

  // A competitor opens its store page; one without a store app id does not.
  QList<QWidget*> icons;
  // The label with the rest sits among the icons, so labels are passed over to keep only what can
  // be clicked as a competitor.
  for (QWidget* child : row(0)->findChild<QWidget*>("keyword-picker-competitors")->findChildren<QWidget*>())
    if (!qobject_cast<QLabel*>(child)) icons << child;
  ASSERT_EQ(icons.size(), 5);
  EXPECT_EQ(icons[0]->toolTip(), "1. Rival 1");
  QTest::mouseClick(icons[0], Qt::LeftButton);
  QTest::mouseClick(icons[1], Qt::LeftButton);
  // The first icon carries id 101. The second has none, so its click must add nothing, not even an
  // empty entry.
  EXPECT_EQ(opened, (QStringList{"101"}));

  QTest::mouseClick(rowButton(0), Qt::LeftButton);
  settle();
  EXPECT_EQ(rowButton(0)->params().label, "Seleccionada");
  // A selected row cannot be pressed again; a keyword is taken back through its chip.
  EXPECT_FALSE(rowButton(0)->isActive());
  EXPECT_TRUE(texts(sheet()).contains("Seleccionadas (1/100)"));
  EXPECT_TRUE(sheet()->addButton()->isActive());
  shoot("picker-loaded");
}

TEST_F(KeywordPickerSheetTest, aFirstSearchWithoutMatchesOffersThePhraseAsANewKeyword) {
  // An empty page for a first search makes the picker offer the typed phrase as its only row.
  search->answer = [](const KeywordSearchCall&) -> Result<KeywordSearchPageBo> { return Success{KeywordSearchPageBo{}}; };
  type("marca propia");
  ASSERT_TRUE(row(0));
  EXPECT_FALSE(row(1));
  const QStringList shown = texts(row(0));
  EXPECT_TRUE(shown.contains("marca propia"));
  EXPECT_TRUE(shown.contains("Nueva keyword"));
  // Nothing has been measured for a new phrase, so the four metric cells say so, as in a tracked
  // row without metrics.
  EXPECT_EQ(shown.count("Aún no calculado"), 4);
  EXPECT_EQ(rowButton(0)->params().label, "Seleccionar");
  EXPECT_FALSE(named<QWidget>("keyword-picker-pager"));
}

TEST_F(KeywordPickerSheetTest, headersSortAndSayHowTheySort) {
  type("foto");
  QWidget* popularity = named<QWidget>("keyword-picker-sort-popularity");
  ASSERT_TRUE(popularity);
  EXPECT_EQ(popularity->toolTip(),
            "Popularidad: sin ordenar. Clic para cambiar; tercer clic restaura relevancia.");
  QTest::mouseClick(popularity, Qt::LeftButton);
  settle();
  EXPECT_EQ(search->calls.last().ordering, "popularity");
  // The header is looked up again for each click, because the reload that sorting sets off may
  // have replaced the widget found before.
  QTest::mouseClick(named<QWidget>("keyword-picker-sort-popularity"), Qt::LeftButton);
  settle();
  popularity = named<QWidget>("keyword-picker-sort-popularity");
  EXPECT_EQ(popularity->toolTip(),
            "Popularidad: descendente. Clic para cambiar; tercer clic restaura relevancia.");
  // The second click turns the order round, and the arrow in the heading shows it.
  EXPECT_TRUE(texts(popularity).contains("Popularidad ↓"));
  // Sorting by popularity leaves the other column unsorted.
  EXPECT_EQ(named<QWidget>("keyword-picker-sort-trend")->toolTip(),
            "Tendencia: sin ordenar. Clic para cambiar; tercer clic restaura relevancia.");
}

TEST_F(KeywordPickerSheetTest, thePagerStopsAtPageFive) {
  type("foto");
  ASSERT_TRUE(named<QvButton>("keyword-picker-next"));
  EXPECT_FALSE(named<QvButton>("keyword-picker-previous")->isActive());
  // Four clicks lead from page 1 to page 5. The service still claims more, so the button goes off
  // because of the limit: 5 pages of 20 make the 100 suggestions named in the hint line.
  for (int page = 2; page <= 5; ++page) {
    QTest::mouseClick(named<QvButton>("keyword-picker-next"), Qt::LeftButton);
    settle();
  }
  EXPECT_EQ(named<QLabel>("keyword-picker-page")->text(), "Página 5");
  EXPECT_FALSE(named<QvButton>("keyword-picker-next")->isActive());
  EXPECT_TRUE(named<QvButton>("keyword-picker-previous")->isActive());
}

TEST_F(KeywordPickerSheetTest, aFailedSearchOffersRetry) {
  const AppError failure(AppErrorCode::serviceUnavailable, QStringLiteral("El servicio está tardando en responder."), true);
  search->answer = [failure](const KeywordSearchCall&) -> Result<KeywordSearchPageBo> { return Failure{failure}; };
  type("foto");
  QWidget* error = named<QWidget>("keyword-picker-error");
  ASSERT_TRUE(error);
  EXPECT_TRUE(texts(error).contains("El servicio está tardando en responder."));
  shoot("picker-error");
  // Takes the failing answer away, so the retry can end without an error.
  search->answer = {};
  QTest::mouseClick(named<QvButton>("keyword-picker-retry"), Qt::LeftButton);
  settle();
  // One search for the phrase and one for the retry: the failure did not start another search by
  // itself.
  EXPECT_EQ(search->calls.size(), 2);
  EXPECT_FALSE(named<QWidget>("keyword-picker-error"));
}

TEST_F(KeywordPickerSheetTest, whileSavingEveryControlIsOffAndNothingClosesTheSheet) {
  type("foto");
  QTest::mouseClick(rowButton(0), Qt::LeftButton);
  QTest::mouseClick(rowButton(1), Qt::LeftButton);
  settle();
  // Must match the two rows selected above, since a batch that is taken whole ends the sheet and
  // one with rejections does not.
  research->addAnswer = Success{BatchKeywordResultBo{.added = 2}};
  // Keeps the write unanswered, so the checks below see the sheet while it saves.
  research->writeGate.hold(true);
  QTest::mouseClick(sheet()->addButton(), Qt::LeftButton);
  settle();
  ASSERT_TRUE(picker.state().saving);

  EXPECT_FALSE(sheet()->searchInput()->isEnabled());
  EXPECT_FALSE(sheet()->closeButton()->isEnabled());
  EXPECT_FALSE(sheet()->cancelButton()->isActive());
  EXPECT_TRUE(sheet()->addButton()->params().loading);
  // The remove buttons are not just disabled: none of them may be visible during a save.
  EXPECT_TRUE(allNamed<QWidget>("keyword-picker-chip-remove").isEmpty());
  EXPECT_FALSE(named<QWidget>("keyword-picker-sort-trend")->isEnabled());
  EXPECT_FALSE(named<QvButton>("keyword-picker-next")->isActive());
  EXPECT_FALSE(rowButton(2)->isActive());
  shoot("picker-saving");
  // Escape is sent both to the window and to the presenter, so that neither way of receiving the
  // key closes the sheet.
  QTest::keyClick(sheet()->window(), Qt::Key_Escape);
  QTest::keyClick(presenter, Qt::Key_Escape);
  EXPECT_FALSE(presenter->isClosed());

  research->writeGate.hold(false);
  settle();
  EXPECT_EQ(saves, 1);  // a whole batch ends the sheet through onSaved
  // A finished save must not be reported as a close as well, so that the two endings can be told
  // apart.
  EXPECT_EQ(closes, 0);
}

TEST_F(KeywordPickerSheetTest, aBatchWithRejectionsStaysOpenWithTheCounts) {
  saveTwoWithOneRejected();

  EXPECT_EQ(saves, 0);
  QLabel* rejected = named<QLabel>("keyword-picker-rejected");
  ASSERT_TRUE(rejected);
  EXPECT_EQ(rejected->text(), "1 añadidas; 1 rechazadas. Revisa las seleccionadas.");
  // The keyword that was taken turns into a tracked row and leaves the selection. The rejected one
  // stays selected, which brings the count to 1.
  EXPECT_EQ(rowButton(0)->params().label, "Ya rastreada");
  EXPECT_EQ(rowButton(1)->params().label, "Seleccionada");
  EXPECT_TRUE(texts(sheet()).contains("Seleccionadas (1/100)"));
  shoot("picker-rejected");

  // The rejected keyword is still selected, so this press sends a second batch, which now fails as
  // a whole.
  research->addAnswer = Failure{AppError(AppErrorCode::validation, QStringLiteral("Límite de keywords alcanzado."), false)};
  QTest::mouseClick(sheet()->addButton(), Qt::LeftButton);
  settle();
  ASSERT_TRUE(named<QLabel>("keyword-picker-save-error"));
  EXPECT_EQ(named<QLabel>("keyword-picker-save-error")->text(), "Límite de keywords alcanzado.");
  // The selection survives the failed save, so the same batch can be sent again.
  EXPECT_TRUE(sheet()->addButton()->isActive());

  QTest::mouseClick(sheet()->cancelButton(), Qt::LeftButton);
  QTest::mouseClick(sheet()->closeButton(), Qt::LeftButton);
  // Both buttons end in onClose, which only counts here, so the sheet is still there for the
  // second click.
  EXPECT_EQ(closes, 2);
}

// In a laptop window, also as the client area under a window manager's title bar, the panel
// keeps its sides and its top and stands inside the window; the heading, the body and the footer
// stay inside the panel's insets, with the body scrolling when its rows need more. Idle, and with
// rows, a selection, the red count line of a partial save and a save error above the footer.
TEST_F(KeywordPickerSheetTest, keepsItsMarginsInALaptopWindow) {
  // The entries run in order on the same sheet, and each is checked at all the sizes. An ASSERT
  // inside an entry leaves only that lambda, not the test.
  const std::function<void()> states[] = {
      [] {},
      [this] {
        saveTwoWithOneRejected();
        research->addAnswer = Failure{AppError(AppErrorCode::validation, QStringLiteral("Límite de keywords alcanzado."), false)};
        QTest::mouseClick(sheet()->addButton(), Qt::LeftButton);
        settle();
        ASSERT_TRUE(named<QLabel>("keyword-picker-save-error"));
        ASSERT_TRUE(named<QLabel>("keyword-picker-rejected"));
      },
  };
  int stateIndex = 0;
  for (const auto& enter : states) {
    enter();
    for (const QSize size : {QSize(1280, 820), QSize(1280, 780), QSize(1024, 680)}) {
      SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height() << " state " << stateIndex);
      // The size carries over to the next state: the second one is entered at 1024 by 680, the
      // last size of the first round.
      window.resize(size);
      settle();
      QWidget* panel = presenter->card();
      ASSERT_TRUE(test::liesInside(*panel, window, window.rect()));
      // A window narrower than the panel gives it its full width: at 1280 a panel of 1120 leaves
      // 80 on either side, at 1024 nothing is left.
      const int width = std::min(KeywordPickerSheet::kWidth, size.width());
      // For a height of 820, 721.6 rounds to 722 and the top lies at 98. The height is rounded
      // before it is subtracted, so top and height always add up to the window's height.
      EXPECT_EQ(panel->geometry(), QRect((size.width() - width) / 2,
                                         size.height() - qRound(size.height() * KeywordPickerSheet::kHeightFraction),
                                         width, qRound(size.height() * KeywordPickerSheet::kHeightFraction)));
      // The panel in window coordinates, so that parts nested at different depths are measured
      // against the same rectangle.
      const QRect room(panel->mapTo(&window, QPoint()), panel->size());
      // The casts are needed because a braced list in a range-for must have elements of one type,
      // and these buttons have types of their own.
      for (QWidget* part : {static_cast<QWidget*>(sheet()->closeButton()), named<QWidget>("keyword-picker-title"),
                            named<QWidget>("keyword-picker-body"), static_cast<QWidget*>(sheet()->cancelButton()),
                            static_cast<QWidget*>(sheet()->addButton())})
        EXPECT_TRUE(test::liesInside(*part, window, room, KeywordPickerSheet::kPanelInsets));
      // State and size are part of the name, so no picture overwrites another.
      test::saveScreenShot(test::screenImage(window),
                           QStringLiteral("keyword_picker_%1_%2x%3").arg(stateIndex).arg(size.width()).arg(size.height()));
    }
    ++stateIndex;
  }
}

TEST_F(KeywordPickerSheetTest, chipsRemoveTheirKeyword) {
  type("foto");
  QTest::mouseClick(rowButton(0), Qt::LeftButton);
  QTest::mouseClick(rowButton(1), Qt::LeftButton);
  settle();
  ASSERT_EQ(allNamed<QWidget>("keyword-picker-chip").size(), 2);
  // The chips follow the order of selection, so the first belongs to "foto editor" and "foto
  // filtros" must remain.
  QTest::mouseClick(allNamed<QWidget>("keyword-picker-chip-remove").first(), Qt::LeftButton);
  settle();
  ASSERT_EQ(picker.state().selected.size(), 1);
  EXPECT_EQ(picker.state().selected[0].keyword, "foto filtros");
}

TEST_F(KeywordPickerSheetTest, aNarrowWindowStacksTheSearchAboveTheSelection) {
  QLineEdit* input = sheet()->searchInput();
  QWidget* selection = named<QWidget>("keyword-picker-selection");
  // The two widgets may have different parents, so both are mapped to the window before they are
  // compared. Side by side, the selection starts more than 300 to the right of the input's left
  // edge.
  EXPECT_LT(input->mapTo(&window, QPoint()).x() + 300, selection->mapTo(&window, QPoint()).x());
  window.resize(640, 700);
  settle();
  // Once stacked, the selection is found by its height in the window: it starts more than 30 below
  // the top of the input.
  EXPECT_GT(selection->mapTo(&window, QPoint()).y(), input->mapTo(&window, QPoint()).y() + 30);
  shoot("picker-narrow");
}

}  // namespace
}  // namespace qv::test
