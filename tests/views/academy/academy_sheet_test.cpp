// The academy sheet over the real academy holder, REST service and progress queue against a
// loopback backend, with a scripted audio player: status pages, the list and its paging, audio and
// PDF lessons, errors and retry, the session watch, closing, the application's lifecycle and the
// narrow layouts. Each state is saved as a PNG under hAc in the shots folder for a look.
#include "views/academy/academy_sheet.h"

#include "core/support_error_codes.h"
#include "state/auth/global_cubit.h"
#include "views/academy/academy_audio_panel.h"
#include "views/academy/academy_lesson_list.h"
#include "views/academy/academy_pdf_view.h"
#include "views/academy/pdf_pages_view.h"
#include "views/components/qv_button.h"
#include "views/components/qv_dropdown_selector.h"
#include "views/components/qv_icon_button.h"
#include "views/components/qv_modal_presenter.h"
#include "views/components/qv_search_field.h"
#include "views/components/qv_theme.h"
#include "views/components/qv_tokens.h"

#include "bootstrap/session_fixture.h"
#include "state/academy/academy_cubit_fixture.h"
#include "support/async_wait.h"
#include "support/component_environment.h"
#include "support/pixel_checks.h"
#include "support/pdf_fixtures.h"
#include "support/qt_printers.h"
#include "support/screen_shots.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::FakeAnswer;

const QString kAcademySheetShots = QStringLiteral("hAc");

// Presenter, sheet and holder are held by QPointer, because a closed sheet takes them with it and
// the tests recognise that by the pointer turning null. The holder does not exist until the sheet
// asks the factory for it in openSheet, so helpers that read its state need that call first.
class AcademySheetTest : public test::AcademyCubitFixture {
 protected:
  void SetUp() override {
    AcademyCubitFixture::SetUp();
    QvTheme::materialTheme().applyTo(*qApp);
    // The stored session has to be in place before initializeSession runs. The sheet follows this
    // session and closes when it ends, so a test that started signed out would have nothing to
    // keep open.
    session.auth->restoreAnswer = Success{std::optional<AuthSessionBo>(test::sessionFor(test::kAcademyOwner))};
    test::await(global->initializeSession());
    ASSERT_TRUE(global->state().isAuthenticated());
    window = std::make_unique<QWidget>();
    window->resize(1280, 800);
    // The window is the button's parent and deletes it, so the raw pointer is good until TearDown
    // resets the window. The button is also the place the focus has to return to when the sheet
    // closes.
    opener = new QvButton({.label = QStringLiteral("Academia"),
                           .tone = QvButtonTone::secondary,
                           .size = QvButtonSize::medium,
                           .variant = QvButtonVariant::text,
                           .onPressed = [] {}},
                          window.get());
    window->show();
    // A widget gets the keyboard focus only in the active window. The focus is put on the opener
    // now, so that the closing test can tell that it was taken and given back.
    QApplication::setActiveWindow(window.get());
    opener->setFocus(Qt::TabFocusReason);
    // The window's activation reaches the application's state asynchronously; a sheet opened
    // before it would hear it as a return to the foreground.
    for (int round = 0; round < 12; ++round) QCoreApplication::processEvents();
  }

  void TearDown() override {
    // The sheet has to go before the base fixture's TearDown, because its holder works on the
    // academy, player, queue and clock that belong to that fixture.
    if (presenter) presenter->closeModal();
    window.reset();
    // Objects released with deleteLater are destroyed only when their DeferredDelete event is
    // delivered. Destroying one object can release further ones, hence several rounds.
    for (int round = 0; round < 3; ++round) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    AcademyCubitFixture::TearDown();
  }

  // Opens the sheet as the home page does: the holder is made (and starts loading) when the
  // sheet first asks for it.
  void openSheet() {
    presenter = presentAcademySheet(
        opener, {.global = global.get(),
                 .makeCubit =
                     [this] {
                       auto* made = new AcademyCubit(academy, player, queue, test::kAcademyOwner,
                                                     [this] { return sessionOk; }, links, clock, clock);
                       // Nothing in this fixture deletes the holder. The QPointer merely watches
                       // it, and the closing tests wait for it to turn null.
                       academyCubit = made;
                       detach(made->load());
                       return made;
                     },
                 .sheet = {.email = test::kAcademyOwner, .onError = [this](const AppError& error) { told << error; }}});
    sheet = presenter->findChild<AcademySheet*>();
    // A fatal assertion ends just the function it stands in. If it fails here the calling test
    // still goes on, with a null sheet.
    ASSERT_TRUE(sheet);
  }

  // Until `done` holds with the sheet's screen caught up.
  bool until(const std::function<bool()>& done) {
    // Events are processed before the condition is looked at, so widgets that are rebuilt by a
    // queued event have caught up with the state being asked about. The result has to be checked
    // by the caller: a wait that ends without success reports nothing by itself.
    return test::pumpUntil([&] {
      QCoreApplication::processEvents();
      return done();
    });
  }
  bool ready() {
    // The holder may not have been made yet, hence the null check. Ready means that no search or
    // lesson load is running; it says nothing about an error, and it can still hold from before a
    // click, so tests that open a lesson also wait for that lesson to be selected.
    return until([this] {
      return academyCubit && academyCubit->state().status == AcademyStatus::ready && !academyCubit->state().searching &&
             !academyCubit->state().loadingLesson;
    });
  }

  void settle() {
    // A fixed number of event rounds, for layout and painting, which no holder state announces.
    // Where there is a condition to wait for, until() is the better choice.
    for (int round = 0; round < 12; ++round) QCoreApplication::processEvents();
  }
  // This dereferences the holder, so it must not be called before openSheet or once the sheet has
  // closed.
  const AcademyState& shown() const { return academyCubit->state(); }
  template <typename T = QWidget>
  T* named(const QString& name) const {
    // Visibility is measured against the sheet, so a widget on a page that is not current counts
    // as hidden. The result is null both when no such widget exists and when it is hidden, which
    // lets a test check for either with EXPECT_FALSE.
    for (T* found : sheet->findChildren<T*>(name))
      if (found->isVisibleTo(sheet)) return found;
    return nullptr;
  }
  QStringList visibleTiles() const {
    QStringList uuids;
    // The uuids come in the order of the object tree and not by position on screen; the tests
    // compare them in that order.
    for (QWidget* tile : sheet->findChildren<QWidget*>(QStringLiteral("academyLessonTile")))
      if (tile->isVisibleTo(sheet)) uuids << tile->property("uuid").toString();
    return uuids;
  }
  void press(QWidget* widget) {
    // With a null widget the failure is recorded and this helper returns, but the test itself
    // carries on.
    ASSERT_TRUE(widget);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
  }
  // The tile may come with an answer still on its way.
  void pressTile(const QString& uuid) {
    QWidget* found = nullptr;
    // The result of the wait is not needed: without a match found stays null, and the check below
    // reports which uuid was missing.
    until([&] {
      for (QWidget* tile : sheet->findChildren<QWidget*>(QStringLiteral("academyLessonTile")))
        if (tile->isVisibleTo(sheet) && tile->property("uuid").toString() == uuid) found = tile;
      return found != nullptr;
    });
    if (!found) FAIL() << "no tile for " << uuid.toStdString();
    press(found);
  }
  QString text(const QString& name) const {
    QLabel* label = named<QLabel>(name);
    // The marker makes a missing label fail as an ordinary text comparison, with a readable
    // message, instead of as a null access.
    return label ? label->text() : QStringLiteral("<hidden>");
  }

  void shot(const QString& name) {
    // Pending layout and text changes are handled first so that they are in the picture. The image
    // is compared with nothing; the test fails only if it cannot be saved.
    QCoreApplication::processEvents();
    ASSERT_TRUE(window->grab().save(test::shotPath(kAcademySheetShots, "academy_" + name + ".png")));
  }

  // Its clock is a different one from the cubit fixture's clock: the search test moves env.clock
  // for the text field and clock for the holder's debounce.
  test::ComponentEnvironment env;
  test::SessionFixture session;
  // Members are initialised in the order they are declared and destroyed in reverse, so session
  // has to stay above the holder that is made from it.
  std::shared_ptr<GlobalCubit> global = session.makeCubit();
  std::unique_ptr<QWidget> window;
  QvButton* opener = nullptr;
  QPointer<QvModalPresenter> presenter;
  QPointer<AcademySheet> sheet;
  QPointer<AcademyCubit> academyCubit;
  QList<AppError> told;  // what the sheet handed to its opener
};

TEST(AcademySheetTexts, ClockRateAndAttachmentLabels) {
  // 65'000 ms are 65 s, that is 1 minute and 5 seconds, and the seconds are padded to two digits.
  EXPECT_EQ(academyClockText(65'000), "1:05");
  // There is no hours field: 3'600 s stay 60 minutes.
  EXPECT_EQ(academyClockText(3'600'000), "60:00");
  // Parts of a second are cut off and not rounded: 5'999 ms read as 5 s, not 6.
  EXPECT_EQ(academyClockText(5'999), "0:05");
  EXPECT_EQ(academyClockText(0), "0:00");
  // A rate keeps at least one decimal and shows a second one only when it has it, as 1.25 does.
  EXPECT_EQ(academyRateLabel(1.0), "1.0x");
  EXPECT_EQ(academyRateLabel(1.25), "1.25x");
  EXPECT_EQ(academyRateLabel(0.75), "0.75x");
  EXPECT_EQ(academyRateLabel(2.0), "2.0x");
  // The size is counted in units of 1'048'576 bytes: 1'572'864 / 1'048'576 = 1.5.
  EXPECT_EQ(academyAttachmentLabel({.uuid = "a", .title = "Guía", .sizeBytes = 1'572'864}), "Guía · 1.5 MB");
  EXPECT_EQ(academyAttachmentLabel({.uuid = "a", .title = "Guía", .sizeBytes = 0}), "Guía · 0.0 MB");
}

TEST_F(AcademySheetTest, ShowsTheIndicatorWhileLoadingThenTheListWithTheWelcomeLessonOpen) {
  // The delay runs on backendClock, which moves only when the test advances it, so the loading
  // page stays up for as long as the test needs to look at it.
  backend.on("GET", test::accessPath(),
             FakeAnswer::json({{"enabled", true}, {"allowed", true}}).after(2s));
  welcome = serve({.uuid = QStringLiteral("w"), .description = QStringLiteral("Empieza aquí.")});
  fillCatalogue(3);
  // One lesson is moved to a second category so that the list has two groups, and closing one of
  // them can be told from closing the whole list.
  catalogue[2].categoryUuid = QStringLiteral("c-2");
  catalogue[2].categoryTitle = QStringLiteral("Avanzado");
  serve(catalogue[2]);
  openSheet();

  ASSERT_TRUE(until([this] { return sheet->currentPage()->objectName() == "academyLoading"; }));
  shot(QStringLiteral("loading"));
  // The clock must not be moved until the request has arrived and its delayed answer is waiting;
  // the two seconds belong to that answer.
  ASSERT_TRUE(test::pumpUntil([this] { return backend.requestsTo("GET", test::accessPath()).size() == 1; }));
  ASSERT_TRUE(answersAwaited(1));
  backendClock.advance(2s);
  // The welcome lesson opens by itself once the list is there (its file is no PDF: the pane says so).
  ASSERT_TRUE(until([this] { return academyCubit->state().selected && !academyCubit->state().loadingLesson; }));
  ASSERT_TRUE(ready());
  EXPECT_EQ(sheet->currentPage()->objectName(), "academyPanes");
  EXPECT_EQ(visibleTiles(), (QStringList{"w", "l-0", "l-1", "l-2"}));
  QStringList groups;
  for (QWidget* header : sheet->findChildren<QWidget*>(QStringLiteral("academyCategory")))
    if (header->isVisibleTo(sheet)) groups << header->accessibleName();
  // Four tiles but two headers: the welcome lesson stands in front of the groups without a header
  // of its own.
  EXPECT_EQ(groups, (QStringList{"Básicos", "Avanzado"}));
  EXPECT_EQ(text("academyLessonTitle"), "Clase w");
  EXPECT_EQ(text("academyLessonDescription"), "Empieza aquí.");
  EXPECT_TRUE(sheet->pdfView());

  // A group closes and stays closed while the sheet lives, also across a new answer.
  for (QWidget* header : sheet->findChildren<QWidget*>(QStringLiteral("academyCategory")))
    if (header->property("category") == "c-1") press(header);
  // Closing c-1 takes l-0 and l-1 off the screen. The welcome lesson belongs to no group and l-2
  // to the other one, so both stay.
  ASSERT_TRUE(until([this] { return visibleTiles() == QStringList({"w", "l-2"}); }));
  EXPECT_FALSE(sheet->lessonList()->isGroupExpanded(QStringLiteral("c-1")));
  detach(academyCubit->search(QString(), true));
  ASSERT_TRUE(ready());
  // The rows rebuilt for the new answer are on screen as soon as the holder is ready.
  EXPECT_EQ(visibleTiles(), (QStringList{"w", "l-2"}));
}

TEST_F(AcademySheetTest, SearchesAsTheHolderDebouncesAndTellsWhyTheListIsEmpty) {
  openSheet();
  ASSERT_TRUE(ready());
  // The catalogue was left empty and no query is set, so the list promises content. Once there is
  // a query the same label speaks about the search instead, as checked at the end.
  EXPECT_EQ(text("academyEmptyList"), "Pronto aparecerá aquí tu contenido premium.");
  shot(QStringLiteral("empty"));

  QLineEdit* field = sheet->lessonList()->searchField()->lineEdit();
  EXPECT_EQ(field->maxLength(), AcademyLessonList::kSearchMaxLength);
  // Opening the sheet has already asked for the catalogue. Counting from here shows that the two
  // key presses together cause a single request.
  const qsizetype before = catalogueRequests();
  QTest::keyClicks(field, QStringLiteral("zz"));
  // Two waits lie between a key press and the request. This one, on the environment's clock,
  // brings the text from the field into the holder; the debounce further down, on the holder's
  // clock, then sends it.
  env.clock.advance(1ms);
  ASSERT_TRUE(until([this] { return shown().query == "zz"; }));
  clock.advance(AcademyCubit::kSearchDebounce);
  ASSERT_TRUE(until([&] { return catalogueRequests() == before + 1 && !shown().searching; }));
  ASSERT_TRUE(until([this] { return text("academyEmptyList") == "No hay clases para esta búsqueda."; }));
}

TEST_F(AcademySheetTest, LoadsMoreAndNextOpensTheFirstLessonOfTheNextPage) {
  // With 20 lessons to a page, 45 make pages of 20, 20 and 5, so the list grows to 20, then 40,
  // then 45 items.
  fillCatalogue(45);
  openSheet();
  ASSERT_TRUE(ready());
  ASSERT_TRUE(until([this] { return visibleTiles().size() == 20; }));
  QvButton* more = named<QvButton>(QStringLiteral("academyLoadMore"));
  ASSERT_TRUE(more);
  EXPECT_TRUE(more->params().enabled);

  // The twentieth lesson has no next link; "Siguiente" still goes on, through the next page.
  pressTile(QStringLiteral("l-19"));
  ASSERT_TRUE(ready());
  // ready() may already have been true before the click took effect, so the wait also names the
  // lesson that has to be open.
  ASSERT_TRUE(until([this] { return shown().selected && shown().selected->uuid == "l-19" && named("academyNext"); }));
  EXPECT_FALSE(academyCubit->hasNext());
  QvButton* next = named<QvButton>(QStringLiteral("academyNext"));
  ASSERT_TRUE(until([&] { return next->params().enabled; }));
  press(next);
  // One press does two things: it appends the second page, from 20 to 40 items, and opens l-20,
  // the first lesson of that page.
  ASSERT_TRUE(until([this] { return shown().selected && shown().selected->uuid == "l-20" && shown().items.size() == 40; }));
  ASSERT_TRUE(ready());
  // The offset equals the number of lessons already loaded, so the next page starts right behind
  // them.
  EXPECT_TRUE(backend.requestsTo("GET", test::lessonsPath()).last().queryValues("offset") == QStringList{"20"});

  press(named<QvButton>(QStringLiteral("academyLoadMore")));
  ASSERT_TRUE(until([this] { return shown().items.size() == 45 && !shown().searching; }));
  ASSERT_TRUE(until([this] { return visibleTiles().size() == 45; }));
  // Once the list is complete the button disappears; it is not merely disabled.
  EXPECT_FALSE(named("academyLoadMore"));
}

TEST_F(AcademySheetTest, AnAudioLessonPlaysSeeksAndTakesRateAndVolume) {
  // The saved position of 65 s lets the test see that the panel shows it before playback and that
  // the player is sent there afterwards.
  fillCatalogue(2, {.uuid = {}, .audio = true, .durationMs = 3'600'000, .position = 65'000});
  catalogue[0].description = QStringLiteral("Cómo elegir palabras clave con volumen y poca competencia.");
  catalogue[0].attachments = {QStringLiteral("a-1")};
  catalogue[0].attachmentBytes = 1'572'864;
  serve(catalogue[0]);
  openSheet();
  ASSERT_TRUE(ready());
  pressTile(QStringLiteral("l-0"));
  ASSERT_TRUE(until([this] { return shown().selected && !shown().loadingLesson && named("academyAudioPanel"); }));
  AcademyAudioPanel* panel = sheet->audioPanel();
  // Nothing has been played yet, so these values come from the lesson itself. The slider counts in
  // milliseconds, which is why its maximum is the whole duration.
  EXPECT_EQ(panel->timeLabel()->text(), "1:05 / 60:00");
  EXPECT_EQ(panel->positionSlider()->maximum(), 3'600'000);
  EXPECT_EQ(panel->positionSlider()->value(), 65'000);
  EXPECT_EQ(panel->playButton()->params().tooltip, "Reproducir");
  EXPECT_EQ(text("academyAudioNote"), "El audio no se reproduce automáticamente.");
  QvButton* attachment = named<QvButton>(QStringLiteral("academyAttachment"));
  ASSERT_TRUE(attachment);
  EXPECT_EQ(attachment->params().label, "Guía · 1.5 MB");
  EXPECT_FALSE(named("academyBackToLesson"));
  EXPECT_FALSE(named("academyPending"));

  press(panel->playButton());
  // The scripted player does not exist until playback is asked for, hence the null check in front
  // of the commands.
  ASSERT_TRUE(until([this] { return audio->player() && audio->commands().endsWith("play"); }));
  // The player reports its start only when the test says so, and the button is expected to offer
  // the pause from then on.
  audio->player()->start();
  ASSERT_TRUE(until([&] { return panel->playButton()->params().tooltip == "Pausar"; }));
  EXPECT_TRUE(audio->commands().contains("seek 65000"));
  // One second of playback takes the position from 65'000 to 66'000 ms, shown as 1:06. This is new
  // progress that has not been synchronised, so the pending label appears.
  clock.advance(1s);
  audio->player()->reportPosition(66'000ms);
  ASSERT_TRUE(until([&] { return panel->timeLabel()->text() == "1:06 / 60:00"; }));
  EXPECT_TRUE(named("academyPending"));
  EXPECT_EQ(text("academyPending"), "Progreso pendiente de sincronizar");
  shot(QStringLiteral("audio"));

  // 15 s forward while playing: a fresh ticket and playback from there.
  audio->player()->reportPosition(66'000ms);
  press(panel->forwardButton());
  // The jump is 66'000 + 15'000 = 81'000 ms. It issues a second play command, and the new playback
  // has to be started by the test like the first.
  ASSERT_TRUE(until([&] { return audio->commands().count("play") == 2 && audio->commands().endsWith("play"); }));
  audio->player()->start();
  ASSERT_TRUE(until([&] { return audio->commands().contains("seek 81000"); }));
  ASSERT_TRUE(until([&] { return shown().progress.positionMs == 81'000 && !shown().loadingLesson; }));
  ASSERT_TRUE(until([&] { return panel->positionSlider()->value() == 81'000; }));

  // Rate and volume reach the player, and the rate menu shows the choice.
  panel->speedMenu()->params().onChanged(1.25);
  ASSERT_TRUE(until([&] { return shown().speed == 1.25; }));
  EXPECT_TRUE(audio->commands().contains("rate 1.25"));
  ASSERT_TRUE(until([&] { return panel->speedMenu()->params().value == 1.25; }));
  EXPECT_EQ(panel->speedMenu()->params().labelOf(1.25), "1.25x");
  // The slider works in whole steps. Half of them give exactly 0.5 only as long as kVolumeSteps is
  // even, and the checks below compare for equality.
  panel->volumeSlider()->setValue(AcademyAudioPanel::kVolumeSteps / 2);
  ASSERT_TRUE(until([&] { return shown().volume == 0.5; }));
  EXPECT_TRUE(audio->commands().contains("volume 0.5"));

  // Pause, then a released position slider seeks only then, and only to where it was let go.
  press(panel->playButton());
  ASSERT_TRUE(until([&] { return !shown().playing && panel->playButton()->params().tooltip == "Reproducir"; }));
  QSlider* slider = panel->positionSlider();
  // Holding the slider down and moving it stands for a drag. The lesson stays at 81'000 ms until
  // the slider is released, so a drag does not cause a seek for every place it passes.
  slider->setSliderDown(true);
  slider->setSliderPosition(120'000);
  EXPECT_EQ(shown().progress.positionMs, 81'000);
  slider->setSliderDown(false);
  ASSERT_TRUE(until([&] { return shown().progress.positionMs == 120'000; }));
  ASSERT_TRUE(until([&] { return panel->timeLabel()->text() == "2:00 / 60:00"; }));
  press(panel->rewindButton());
  // 120'000 - 15'000 = 105'000 ms; the button works while paused as well.
  ASSERT_TRUE(until([&] { return shown().progress.positionMs == 105'000; }));

  // The completion button turns the flag and back.
  press(named<QvButton>(QStringLiteral("academyComplete")));
  // When the lesson is completed the label states that, and otherwise it names the action, so the
  // text alone tells which way the next press goes.
  ASSERT_TRUE(until([&] { return named<QvButton>(QStringLiteral("academyComplete"))->params().label == "Completada"; }));
  EXPECT_TRUE(shown().progress.completed);
  press(named<QvButton>(QStringLiteral("academyComplete")));
  ASSERT_TRUE(until([&] {
    return named<QvButton>(QStringLiteral("academyComplete"))->params().label == "Marcar como completada";
  }));
}

TEST_F(AcademySheetTest, ThePlayButtonOnScreenShowsPauseWhilePlayingAndPlayOncePausedOrAtTheEnd) {
  fillCatalogue(1, {.uuid = {}, .audio = true, .durationMs = 600'000, .position = 0});
  serve(catalogue[0]);
  openSheet();
  ASSERT_TRUE(ready());
  pressTile(QStringLiteral("l-0"));
  ASSERT_TRUE(until([this] { return shown().selected && !shown().loadingLesson && named("academyAudioPanel"); }));
  QvIconButton* play = sheet->audioPanel()->playButton();
  // The pause sign's right bar stands where the play sign's upper slope leaves the glyph empty:
  // (15, 7) of the 24-unit glyph, drawn 17 px wide in the middle of the button.
  const auto paintedPauseSign = [play] {
    const QImage painted = test::paintedOnScreen(*play);
    const qreal unit = 17.0 / 24.0;
    // With 17 / 24 px to a unit, (15, 7) lies about 10.6 px from the glyph's left edge and 5 px
    // from its top. From the middle of the button that is some 2 px to the right and 3.5 px up.
    const QPoint bar(int(play->width() / 2.0 - 8.5 + 15 * unit), int(play->height() / 2.0 - 8.5 + 7 * unit));
    // The background colour is sampled 4 px from the button's left edge at half height, outside
    // the glyph, so the check does not depend on the colour the button has at that moment.
    return test::showsInk(painted, bar, tokens::white, painted.pixelColor(4, play->height() / 2));
  };
  ASSERT_FALSE(paintedPauseSign());

  // The steps build on each other and have to run in this order: each one turns playing to the
  // opposite of what it was, and the second play is recognised by the total of two play commands.
  const struct {
    const char* step;
    std::function<void()> act;
    bool playing;  // afterwards
  } steps[] = {
      {"play", [&] { press(play); ASSERT_TRUE(until([&] { return audio->player() && audio->commands().endsWith("play"); }));
                     audio->player()->start(); }, true},
      {"pause", [&] { press(play); }, false},
      {"play again", [&] { press(play); ASSERT_TRUE(until([&] { return audio->commands().count("play") == 2; }));
                           audio->player()->start(); }, true},
      {"lesson end", [&] { audio->player()->reachEnd(); }, false},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.step);
    // The picture is taken before the step so that a sign which changed in the button's parameters
    // but was not repainted is noticed.
    const QImage before = test::paintedOnScreen(*play);
    step.act();
    ASSERT_TRUE(until([&] { return shown().playing == step.playing; }));
    // The state changes before the button has been painted again, so the screen needs a few more
    // rounds of events.
    settle();
    EXPECT_EQ(play->params().icon, step.playing ? QvIcon::pause : QvIcon::play);
    EXPECT_GT(test::changedPixels(before, test::paintedOnScreen(*play)), 0) << "the new sign was never painted";
    EXPECT_EQ(paintedPauseSign(), step.playing);
  }
  test::paintedOnScreen(*window).save(
      test::shotPath(kAcademySheetShots, QStringLiteral("academy_audio_ended_on_screen.png")));
}

TEST_F(AcademySheetTest, APdfLessonOpensAtItsPageAndReportsPageChanges) {
  QStringList pages;
  for (int i = 1; i <= 6; ++i) pages << QStringLiteral("Clase en PDF, página %1").arg(i);
  const QByteArray document = test::textPdf(pages);
  // The lesson starts on page 3 of 6, so opening at the right page cannot be mistaken for opening
  // at the first or the last.
  fillCatalogue(2, {.uuid = {}, .page = 3, .attachments = {QStringLiteral("a-1")}});
  backend.on("GET", "/api/v1/desktop/academy/resources/l-0/file", FakeAnswer::text(document));
  backend.on("GET", "/api/v1/desktop/academy/resources/a-1/file", FakeAnswer::text(test::linkPdf()));
  openSheet();
  ASSERT_TRUE(ready());
  pressTile(QStringLiteral("l-0"));
  ASSERT_TRUE(until([this] { return shown().pdf && !shown().loadingLesson && sheet->pdfView(); }));
  // The sheet hands out its viewer as a plain widget; the cast is needed to reach its status and
  // page.
  auto* viewer = qobject_cast<AcademyPdfView*>(sheet->pdfView());
  ASSERT_TRUE(viewer);
  ASSERT_TRUE(until([&] { return viewer->status() == AcademyPdfStatus::ready && viewer->currentPage() == 3; }));
  EXPECT_EQ(named<QvButton>(QStringLiteral("academyAttachment"))->params().label, "Guía · 0.0 MB");
  EXPECT_TRUE(named("academyBackToLesson"));
  // The viewer is ready before its pages are drawn; without this wait the picture could show them
  // blank.
  ASSERT_TRUE(until([&] { return !viewer->pages()->isRendering(); }));
  shot(QStringLiteral("pdf"));

  // The viewer's page moves are the lesson's page.
  press(viewer->findChild<QWidget*>(QStringLiteral("pdf-next-page")));
  ASSERT_TRUE(until([this] { return shown().progress.page == 4 && shown().pending; }));

  // An attachment replaces the document with a new viewer; its pages are not the lesson's.
  const QPointer<QWidget> lessonViewer = viewer;
  press(named<QvButton>(QStringLiteral("academyAttachment")));
  ASSERT_TRUE(until([&] { return !shown().loadingLesson && sheet->pdfView() && sheet->pdfView() != lessonViewer; }));
  ASSERT_TRUE(until([&] { return !lessonViewer; }));
  auto* attachmentViewer = qobject_cast<AcademyPdfView*>(sheet->pdfView());
  ASSERT_TRUE(until([&] { return attachmentViewer->status() == AcademyPdfStatus::ready; }));
  // It opens at the lesson's page (the attachment has two, so the viewer keeps to its last).
  EXPECT_EQ(shown().progress.page, 4);

  // "Volver a la clase" opens the lesson again.
  press(named<QvButton>(QStringLiteral("academyBackToLesson")));
  // The bytes are compared because the attachment is a PDF too: having some document open would
  // not prove that it is the lesson's.
  ASSERT_TRUE(until([&] { return !shown().loadingLesson && shown().pdf && *shown().pdf == document && sheet->pdfView(); }));
}

TEST_F(AcademySheetTest, AFailedLoadOffersRetryAndNewErrorsAreToldOnce) {
  backend.on("GET", test::accessPath(), FakeAnswer::empty(503));
  openSheet();
  ASSERT_TRUE(until([this] { return sheet->currentPage()->objectName() != "academyLoading" && !told.isEmpty(); }));
  EXPECT_EQ(academyCubit->state().status, AcademyStatus::failure);
  EXPECT_EQ(text("academyFailure"), academyCubit->state().error->message());
  // One failure has led to exactly one report, and the page shows the same error, so the user gets
  // both the message and the way to retry.
  ASSERT_EQ(told.size(), 1);
  EXPECT_TRUE(told[0] == *academyCubit->state().error);
  shot(QStringLiteral("error"));

  // The same error object carried on by later states is not told again.
  detach(academyCubit->setVolume(0.4));
  // Waiting for the new volume makes sure a later state has reached the sheet; only then does an
  // unchanged count mean something.
  ASSERT_TRUE(until([this] { return academyCubit->state().volume == 0.4; }));
  EXPECT_EQ(told.size(), 1);

  // The working answer has to be in place before the retry is pressed, since that press sends the
  // request.
  backend.on("GET", test::accessPath(), FakeAnswer::json({{"enabled", true}, {"allowed", true}}));
  fillCatalogue(1);
  press(named<QvButton>(QStringLiteral("academyRetry")));
  ASSERT_TRUE(ready());
  EXPECT_EQ(sheet->currentPage()->objectName(), "academyPanes");
  EXPECT_EQ(visibleTiles(), QStringList{"l-0"});

  // A new failure with the same text is a new error: told again.
  backend.on("GET", test::lessonPath(QStringLiteral("l-0")), FakeAnswer::empty(503));
  pressTile(QStringLiteral("l-0"));
  ASSERT_TRUE(until([this] { return told.size() == 2; }));
  EXPECT_FALSE(told[1] == told[0]);
  // When just a lesson fails, its message goes into the placeholder of the lesson pane, not onto
  // the failure page that a failed first load brings up.
  ASSERT_TRUE(until([this] { return text("academyLessonPlaceholder") == told[1].message(); }));
}

TEST_F(AcademySheetTest, APermissionErrorShowsInTheLessonPaneWithItsSupportCodeAndIsNotTold) {
  fillCatalogue(1, {.uuid = {}, .audio = true, .durationMs = 60'000});
  openSheet();
  ASSERT_TRUE(ready());
  pressTile(QStringLiteral("l-0"));
  ASSERT_TRUE(until([this] { return shown().selected && !shown().loadingLesson; }));
  // The refusal is set up after the lesson has opened, so that opening succeeds and only asking
  // for playback fails.
  backend.on("POST", "/api/v1/desktop/academy/resources/l-0/ticket/",
             FakeAnswer::json(test::errorBody("permission"), 403));
  press(sheet->audioPanel()->playButton());
  ASSERT_TRUE(until([this] { return shown().error && !shown().loadingLesson; }));
  ASSERT_EQ(shown().error->code(), AppErrorCode::permission);
  ASSERT_TRUE(until([this] { return named("academyLessonError"); }));
  const QString line = text("academyLessonError");
  // The line has the form "message (code)", with the support code for the academy area in the
  // brackets.
  EXPECT_TRUE(line.startsWith(shown().error->message() + " (")) << line.toStdString();
  EXPECT_TRUE(line.contains(SupportErrorCodes::forError(*shown().error, QStringLiteral("academy"))));
  EXPECT_TRUE(line.endsWith(")"));
  EXPECT_TRUE(told.isEmpty());
}

TEST_F(AcademySheetTest, ShowsTheDisabledText) {
  // Access is allowed here, so the disabled page can come only from the enabled flag.
  backend.on("GET", test::accessPath(), FakeAnswer::json({{"enabled", false}, {"allowed", true}}));
  openSheet();
  ASSERT_TRUE(until([this] { return academyCubit->state().status == AcademyStatus::disabled; }));
  ASSERT_TRUE(until([this] { return text("academyDisabled") == "La academia estará disponible pronto."; }));
}

TEST_F(AcademySheetTest, CerrarClosesTheSheetAndItsHolderWritesTheProgressAndGivesTheFocusBack) {
  fillCatalogue(1, {.uuid = {}, .audio = true, .durationMs = 60'000});
  openSheet();
  ASSERT_TRUE(ready());
  EXPECT_TRUE(QApplication::focusWidget() != opener);  // the sheet took it
  pressTile(QStringLiteral("l-0"));
  ASSERT_TRUE(until([this] { return shown().selected && !shown().loadingLesson; }));
  press(sheet->audioPanel()->forwardButton());
  // Without any playback the forward button moves the position from 0 to 15'000 ms, which leaves
  // progress for the closing sheet to write.
  ASSERT_TRUE(until([this] { return shown().progress.positionMs == 15'000; }));
  QWidget* close = presenter->findChild<QWidget*>(QStringLiteral("academyClose"));
  press(close);
  // The holder is gone from here on, so the checks below look at the queue and no longer at
  // shown().
  ASSERT_TRUE(until([this] { return !academyCubit; }));
  // The presenter may already be deleted or merely closed; both are accepted.
  EXPECT_FALSE(presenter && !presenter->isClosed());
  EXPECT_TRUE(opener->hasFocus());
  EXPECT_TRUE(queueBecomes([](const QList<AcademyPendingProgress>& records) {
    return records.size() == 1 && records[0].progress.positionMs == 15'000;
  }));
  // Closing leaves the record waiting in the queue; no progress save is counted.
  EXPECT_EQ(progressSaves(), 0);
}

TEST_F(AcademySheetTest, EscapeAndAPressBesideTheSheetCloseIt) {
  openSheet();
  ASSERT_TRUE(ready());
  // The key goes to whichever widget holds the focus, as it would for a user, so it has to find
  // its way up to the sheet from there.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  ASSERT_TRUE(until([this] { return !academyCubit; }));

  openSheet();
  ASSERT_TRUE(ready());
  // The presenter covers more than the sheet; a point 5 px from its corner lies beside the sheet.
  QTest::mouseClick(presenter, Qt::LeftButton, {}, QPoint(5, 5));
  ASSERT_TRUE(until([this] { return !academyCubit; }));
}

TEST_F(AcademySheetTest, SigningOutClosesTheSheet) {
  openSheet();
  ASSERT_TRUE(ready());
  // Only the session changes; nothing here touches the sheet, so it has to close by watching the
  // session.
  test::await(global->logout());
  ASSERT_TRUE(until([this] { return !academyCubit; }));
  EXPECT_TRUE(!presenter || presenter->isClosed());
}

TEST_F(AcademySheetTest, LeavingTheForegroundWritesProgressAndReturningChecksAccess) {
  fillCatalogue(1, {.uuid = {}, .audio = true, .durationMs = 60'000});
  openSheet();
  ASSERT_TRUE(ready());
  pressTile(QStringLiteral("l-0"));
  ASSERT_TRUE(until([this] { return shown().selected && !shown().loadingLesson; }));
  academyCubit->page(2);  // nothing written yet
  detach(academyCubit->complete(false));
  ASSERT_TRUE(queueBecomes([](const QList<AcademyPendingProgress>& records) { return records.size() == 1; }));
  // The record just written is removed again, so that the one found after leaving the foreground
  // can come only from leaving it.
  test::await(queue->discard(test::kAcademyOwner, QStringLiteral("l-0"), QStringLiteral("v1")));

  // The signal is emitted by hand because a test cannot count on the window system to take the
  // application out of the foreground and back.
  Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
  EXPECT_TRUE(queueBecomes([](const QList<AcademyPendingProgress>& records) { return records.size() == 1; }));

  // Opening the sheet has already checked the access, so the count is taken just before the return
  // and has to grow by one.
  const qsizetype checks = backend.requestsTo("GET", test::accessPath()).size();
  Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
  ASSERT_TRUE(until([&] { return backend.requestsTo("GET", test::accessPath()).size() == checks + 1; }));
}

TEST_F(AcademySheetTest, TheBodyFollowsTheWindowAndStacksOrScrollsWhenSmall) {
  fillCatalogue(6, {.uuid = {}, .audio = true, .durationMs = 200'000});
  openSheet();
  ASSERT_TRUE(ready());
  pressTile(QStringLiteral("l-1"));
  ASSERT_TRUE(until([this] { return shown().selected && !shown().loadingLesson; }));
  ASSERT_TRUE(until([this] { return sheet->height() == 576; }));  // 72 % of 800
  EXPECT_EQ(sheet->lessonList()->width(), AcademySheet::kListWidth);
  shot(QStringLiteral("wide"));

  // Narrower than 750: the list above, 30 % of the height, the lesson below.
  window->resize(700, 800);
  ASSERT_TRUE(until([this] { return sheet->width() < AcademySheet::kWideLayout; }));
  settle();
  EXPECT_EQ(sheet->lessonList()->width(), sheet->lessonScroll()->parentWidget()->width());
  // The tolerance of one pixel covers rounding the 30 % to whole pixels.
  EXPECT_NEAR(sheet->lessonList()->height(), sheet->lessonScroll()->parentWidget()->height() * 0.3, 1);
  EXPECT_GT(sheet->lessonScroll()->y(), sheet->lessonList()->y());
  shot(QStringLiteral("narrow"));

  // Lower than 450: the lesson pane scrolls at 650.
  window->resize(1280, 560);
  // 72 % of 560 is 403.2, which gives 403. The window is wide again, so only its height can be the
  // cause of what follows.
  ASSERT_TRUE(until([this] { return sheet->height() == 403; }));
  settle();
  EXPECT_EQ(sheet->lessonPane()->height(), AcademySheet::kScrolledLessonHeight);
  // The lesson pane keeps its fixed height although the sheet is lower, so the scroll bar must
  // have somewhere to go.
  EXPECT_TRUE(sheet->lessonScroll()->verticalScrollBar()->maximum() > 0);
  shot(QStringLiteral("short"));
}

}  // namespace
}  // namespace qv
