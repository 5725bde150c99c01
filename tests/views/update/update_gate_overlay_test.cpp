// The update overlay over the real update holder and a scripted update service: the blocking
// start-up check, optional, mandatory, downloading and failed dialogs with their texts and
// buttons, Enter and Escape, the page's pointer input and shortcuts held while blocked, and one
// dialog per window when the navigator keeps pages under the top one. Screenshots of each dialog
// go to h39 in the shots folder.
#include "views/update/update_gate_overlay.h"

#include "services/update/desktop_update_gate_service.h"
#include "state/update/update_cubit.h"
#include "views/components/qv_activity_indicator.h"
#include "views/components/qv_button.h"
#include "views/components/qv_modal_presenter.h"
#include "views/components/qv_progress_bar.h"
#include "views/navigation/view_scope.h"
#include "views/update/update_dialog.h"

#include "state/update/update_state_fakes.h"
#include "support/async_wait.h"
#include "support/component_environment.h"
#include "support/recording_observability_service.h"
#include "support/screen_shots.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::noRelease;
using test::releaseCheck;
using test::testManifest;

// A page with a button and a window-wide shortcut, the two ways into content under a dialog.
QWidget* contentPage(const QString& name) {
  auto* page = new QWidget();
  // The names grow from the page's name: "first" gives "firstButton" and "firstShortcut", which
  // the tests look up from the root.
  page->setObjectName(name);
  page->setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(page);
  auto* button = new QPushButton(QStringLiteral("Contenido"), page);
  button->setObjectName(name + QStringLiteral("Button"));
  button->setMinimumSize(200, 60);
  layout->addWidget(button, 0, Qt::AlignCenter);
  auto* shortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+K")), page);
  shortcut->setObjectName(name + QStringLiteral("Shortcut"));
  // Fires from anywhere in the window, whatever has the focus, so it would get past a dialog that
  // merely takes the focus.
  shortcut->setContext(Qt::WindowShortcut);
  return page;
}

// Drives a real cubit with a scripted service and looks at the result through the overlay. The
// root holds a stack, and the stack holds overlays that each wrap a page. Tests set up the
// service's answers and gates, trigger a check or download, settle, and then read the dialog's
// labels and buttons by object name.
class UpdateGateOverlayTest : public ::testing::Test {
 protected:
  UpdateGateOverlayTest() {
    root.resize(1000, 720);
    // The cubit is lent to the root as a plain pointer; the fixture's unique_ptr goes on owning
    // it.
    provideBorrowed<UpdateCubit>(&root, cubit.get());
    auto* layout = new QVBoxLayout(&root);
    layout->setContentsMargins(0, 0, 0, 0);
    stack = new QStackedWidget(&root);
    layout->addWidget(stack);
    overlay = new UpdateGateOverlay(contentPage(QStringLiteral("first")), stack);
    stack->addWidget(overlay);
  }
  // Runs before the members are destroyed, so the cubit is closed while the widgets that use it
  // still exist.
  ~UpdateGateOverlayTest() override { cubit->close(); }

  // Separate from the constructor so that a test can add further pages before the window appears.
  void show() {
    root.show();
    settle();
  }
  void settle() {
    // Several passes, so that work queued while one pass runs gets its turn before the checks.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
  // Saves the root as update_<name>.png. The result of saving is not checked, so a missing picture
  // does not fail a test.
  void shoot(const char* name) {
    settle();
    root.grab().save(test::shotPath(QStringLiteral("h39"), QStringLiteral("update_%1.png").arg(QLatin1String(name))));
  }

  // Null when no dialog is up. text() and button() go straight through it, so tests that are not
  // sure of a dialog assert it first.
  UpdateDialog* dialog() const { return overlay->dialog(); }
  // A missing label and a hidden one both give an empty string, so expecting QString() means "not
  // shown". Visibility is judged relative to the dialog, independent of whether the window itself
  // is on screen.
  QString text(const char* name) const {
    auto* label = dialog()->findChild<QLabel*>(QLatin1String(name));
    return label && label->isVisibleTo(dialog()) ? label->text() : QString();
  }
  // Null for a hidden button as well as a missing one, so EXPECT_FALSE(button(...)) means the user
  // is not offered it. A disabled button is still returned.
  QvButton* button(const char* name) const {
    auto* found = dialog()->findChild<QvButton*>(QLatin1String(name));
    return found && found->isVisibleTo(dialog()) ? found : nullptr;
  }
  // Looks through the whole window, not just one overlay, and leaves out closed presenters that
  // are still in the widget tree.
  std::vector<QvModalPresenter*> presenters() const {
    std::vector<QvModalPresenter*> open;
    for (auto* presenter : root.findChildren<QvModalPresenter*>())
      if (!presenter->isClosed()) open.push_back(presenter);
    return open;
  }
  // Clicks the window at the button's position, so whatever covers the button gets the click
  // first.
  void clickContent(const QString& page) {
    auto* target = root.findChild<QPushButton*>(page + QStringLiteral("Button"));
    const QPoint at = target->mapTo(&root, target->rect().center());
    QTest::mouseClick(root.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    settle();
  }
  // Keys go to whichever widget has the focus, as they would from a keyboard, or to the root when
  // none has it.
  void key(Qt::Key key) {
    QWidget* focused = QApplication::focusWidget();
    QTest::keyClick(focused ? focused : &root, key);
    settle();
  }
  // Scripts the next check's answer, runs the check to its end and lets the overlay react. The
  // channel shows in the dialog: the beta default gives the title with "Beta", production gives
  // the one without.
  void showRelease(UpdateManifestBo manifest, UpdateChannelBo channel = UpdateChannelBo::beta) {
    service->checkAnswer = Success{releaseCheck(std::move(manifest))};
    test::await(cubit->check(channel));
    settle();
  }

  test::ComponentEnvironment env;
  VirtualClock clock;
  std::shared_ptr<test::ScriptedUpdateService> service = test::ScriptedUpdateService::create();
  std::shared_ptr<DesktopUpdateGateService> gate = std::make_shared<DesktopUpdateGateService>();
  // Built from the service, gate and clock above, so those have to be declared first.
  std::unique_ptr<UpdateCubit> cubit =
      std::make_unique<UpdateCubit>(service, gate, test::RecordingObservabilityService::create(), clock);
  // Declared after the cubit and so destroyed before it, as the root and its overlays merely
  // borrow it.
  QWidget root;
  QStackedWidget* stack = nullptr;
  UpdateGateOverlay* overlay = nullptr;
};

TEST(UpdateDialogModelTest, sizesAreKilobytesBelowOneMebibyteElseMegabytesWithOneDecimal) {
  // A kilobyte is 1024 bytes here: 512'000 / 1024 = 500.0. The unit is chosen before rounding, so
  // 1'048'575 stays in KB and rounds up to "1024.0 KB", while one byte more gives "1.0 MB".
  // 1'572'864 / 1'048'576 = 1.5.
  const std::vector<std::pair<std::int64_t, QString>> cases = {
      {0, "0.0 KB"},        {512'000, "500.0 KB"},   {1'048'575, "1024.0 KB"},
      {1'048'576, "1.0 MB"}, {1'572'864, "1.5 MB"}, {12'582'912, "12.0 MB"},
  };
  for (const auto& [bytes, expected] : cases) EXPECT_EQ(UpdateDialogModel::sizeText(bytes), expected) << bytes;
}

TEST_F(UpdateGateOverlayTest, theStartUpCheckCoversTheWindowWithoutButtonsAndHoldsTheContentsInput) {
  show();
  QSignalSpy contentClicks(root.findChild<QPushButton*>(QStringLiteral("firstButton")), &QPushButton::clicked);
  QSignalSpy shortcutRuns(root.findChild<QShortcut*>(QStringLiteral("firstShortcut")), &QShortcut::activated);
  // Holds the check in mid-air so the dialog can be examined. It is set before the check starts,
  // and the call below is detached because awaiting a held check would not return.
  service->checkGate.hold(true);
  detach(cubit->initialize(UpdateChannelBo::production, true));
  settle();
  ASSERT_TRUE(dialog());
  EXPECT_EQ(text("updateDialogTitle"), QStringLiteral("Comprobando actualizaciones"));
  EXPECT_EQ(text("updateDialogSubtitle"), QStringLiteral("Un momento, estamos validando esta versión."));
  EXPECT_EQ(text("updateDialogText"),
            QStringLiteral("Esta comprobación protege la compatibilidad y la seguridad de tus datos."));
  EXPECT_TRUE(dialog()->findChild<QvActivityIndicator*>()->isVisibleTo(dialog()));
  EXPECT_FALSE(button("updateDialogPrimary"));
  EXPECT_FALSE(button("updateDialogDismiss"));
  EXPECT_FALSE(button("updateDialogExit"));
  // Blocking shows on the page as well: mouse events are switched off for it, besides the dialog
  // lying on top.
  EXPECT_TRUE(overlay->child()->testAttribute(Qt::WA_TransparentForMouseEvents));
  shoot("checking");

  // Tries four ways around the dialog: a click on the page, its shortcut, Escape to close and
  // Return to confirm.
  clickContent(QStringLiteral("first"));
  QTest::keyClick(&root, Qt::Key_K, Qt::ControlModifier);
  key(Qt::Key_Escape);
  key(Qt::Key_Return);
  EXPECT_EQ(contentClicks.count(), 0);
  EXPECT_EQ(shortcutRuns.count(), 0);
  EXPECT_TRUE(dialog());

  // Nothing newer: the dialog goes and the page answers again.
  service->checkGate.hold(false);
  settle();
  EXPECT_FALSE(dialog());
  // Checked apart from the dialog, since a presenter left open would still cover the page.
  EXPECT_TRUE(presenters().empty());
  EXPECT_FALSE(overlay->child()->testAttribute(Qt::WA_TransparentForMouseEvents));
  clickContent(QStringLiteral("first"));
  QTest::keyClick(&root, Qt::Key_K, Qt::ControlModifier);
  // Exactly one each: the input held back during the check is lost and not replayed once the page
  // answers again.
  EXPECT_EQ(contentClicks.count(), 1);
  EXPECT_EQ(shortcutRuns.count(), 1);
}

// A failing version endpoint at start: no dialog, the window usable.
TEST_F(UpdateGateOverlayTest, aFailedStartUpCheckWithoutAKnownReleaseShowsNothing) {
  show();
  service->checkAnswer = Failure{AppError(AppErrorCode::offline, QStringLiteral("Sin conexión."), true)};
  test::await(cubit->initialize(UpdateChannelBo::production, true));
  settle();
  // The cubit has failed, yet no dialog shows. A demanded update also ends in `failed` and does
  // show one, so the status alone does not decide it.
  EXPECT_EQ(cubit->state().status, UpdateStatus::failed);
  EXPECT_FALSE(dialog());
  EXPECT_FALSE(overlay->child()->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(UpdateGateOverlayTest, anOptionalMacReleaseOffersTheDiskImageAndIsLeftForLaterWithEscape) {
  show();
  // The platform makes the difference: with "macos" the primary button offers a disk image to
  // fetch through the browser, where the default manifest offers to update in place.
  showRelease(testManifest(false, QStringLiteral("macos")));
  ASSERT_TRUE(dialog());
  EXPECT_EQ(text("updateDialogTitle"), QStringLiteral("Nueva versión Beta disponible"));
  EXPECT_EQ(text("updateDialogSubtitle"), QStringLiteral("Quorvanta 2.4.0 ya está disponible."));
  EXPECT_EQ(text("updateDialogText"), QStringLiteral("Puedes instalarla ahora o continuar trabajando."));
  EXPECT_EQ(text("updateDialogNotesHeading"), QStringLiteral("Novedades"));
  EXPECT_EQ(text("updateDialogNotes"), QStringLiteral("Búsquedas más rápidas.\nNuevo panel de métricas."));
  EXPECT_EQ(text("updateDialogSize"), QStringLiteral("Tamaño: 12.0 MB"));
  ASSERT_TRUE(button("updateDialogDismiss") && button("updateDialogPrimary"));
  EXPECT_EQ(button("updateDialogDismiss")->params().label, QStringLiteral("Ahora no"));
  EXPECT_EQ(button("updateDialogPrimary")->params().label, QStringLiteral("Descargar DMG"));
  EXPECT_FALSE(button("updateDialogExit"));
  // The page keeps its mouse input here, in contrast to the start-up check and a mandatory
  // release.
  EXPECT_FALSE(overlay->child()->testAttribute(Qt::WA_TransparentForMouseEvents));
  shoot("optional");

  // After the browser opened the link: the manual installation, still dismissable.
  key(Qt::Key_Return);
  // Return ran the primary button. The log shows that the link was opened and not that a download
  // began.
  EXPECT_EQ(service->calls.last(), QStringLiteral("open 2.4.0"));
  EXPECT_EQ(text("updateDialogText"),
            QStringLiteral("Cierra Quorvanta, abre el DMG descargado y arrastra Quorvanta a Aplicaciones. Después abre "
                           "la nueva versión."));
  EXPECT_EQ(button("updateDialogPrimary")->params().label, QStringLiteral("Volver a descargar"));
  shoot("manual_install");

  key(Qt::Key_Escape);
  // Putting an optional release off leaves the cubit in the same status as having nothing newer,
  // which is what takes the dialog down.
  EXPECT_EQ(cubit->state().status, UpdateStatus::upToDate);
  EXPECT_FALSE(dialog());
  EXPECT_TRUE(presenters().empty());
}

TEST_F(UpdateGateOverlayTest, anOptionalReleaseIsLeftForLaterWithAhoraNo) {
  show();
  showRelease(testManifest());
  ASSERT_TRUE(button("updateDialogDismiss"));
  EXPECT_EQ(button("updateDialogPrimary")->params().label, QStringLiteral("Actualizar ahora"));
  // The second way to put a release off; it must end in the same status as Escape does in the
  // previous test.
  QTest::mouseClick(button("updateDialogDismiss"), Qt::LeftButton);
  settle();
  EXPECT_EQ(cubit->state().status, UpdateStatus::upToDate);
  EXPECT_FALSE(dialog());
}

TEST_F(UpdateGateOverlayTest, aMandatoryReleaseCannotBeDismissedAndOffersOnlyUpdatingOrLeaving) {
  show();
  // The manifest's first argument makes the release mandatory, and that turns the status into
  // `required`.
  showRelease(testManifest(true), UpdateChannelBo::production);
  ASSERT_TRUE(dialog());
  EXPECT_EQ(text("updateDialogTitle"), QStringLiteral("Nueva versión de Quorvanta"));
  EXPECT_EQ(text("updateDialogText"),
            QStringLiteral("Para continuar utilizando Quorvanta necesitas instalar esta actualización."));
  EXPECT_FALSE(button("updateDialogDismiss"));
  ASSERT_TRUE(button("updateDialogExit"));
  EXPECT_EQ(button("updateDialogExit")->params().label, QStringLiteral("Salir de Quorvanta"));
  EXPECT_EQ(button("updateDialogPrimary")->params().label, QStringLiteral("Actualizar ahora"));
  EXPECT_TRUE(overlay->child()->testAttribute(Qt::WA_TransparentForMouseEvents));
  shoot("required");

  // Escape must leave both the status and the dialog as they are.
  key(Qt::Key_Escape);
  EXPECT_EQ(cubit->state().status, UpdateStatus::required);
  ASSERT_TRUE(dialog());

  QTest::mouseClick(button("updateDialogExit"), Qt::LeftButton);
  // The scripted service just records the request to leave, so the test carries on with the same
  // dialog.
  EXPECT_EQ(service->count(QStringLiteral("exit")), 1);

  // Held so that `preparing` can be seen; otherwise the download could be over before the check.
  service->downloadGate.hold(true);
  key(Qt::Key_Return);
  EXPECT_EQ(service->calls.last(), QStringLiteral("download 2.4.0"));
  EXPECT_EQ(cubit->state().status, UpdateStatus::preparing);
  service->downloadGate.hold(false);
  settle();
  // A finished download does not install by itself. It waits for a second confirmation, so the
  // same primary button first downloads and then installs.
  EXPECT_EQ(cubit->state().status, UpdateStatus::readyToInstall);
  EXPECT_EQ(button("updateDialogPrimary")->params().label, QStringLiteral("Instalar y reiniciar"));
  key(Qt::Key_Return);
  EXPECT_EQ(service->calls.last(), QStringLiteral("install 2.4.0"));
}

TEST_F(UpdateGateOverlayTest, whileDownloadingBothButtonsAreOffAndTheReceivedSizeShowsAgainstTheTotal) {
  show();
  showRelease(testManifest(true), UpdateChannelBo::production);
  // Fraction, received bytes and total: 1'572'864 / 12'582'912 = 0.125, shown as "1.5 MB de 12.0
  // MB". The gate is held next, so the dialog stays at this point.
  service->progress = {{0.125, 1'572'864, 12'582'912}};
  service->downloadGate.hold(true);
  detach(cubit->download());
  settle();
  EXPECT_EQ(text("updateDialogStatus"), QStringLiteral("Descargando actualización…"));
  EXPECT_EQ(text("updateDialogBytes"), QStringLiteral("1.5 MB de 12.0 MB"));
  auto* bar = dialog()->findChild<QvProgressBar*>();
  ASSERT_TRUE(bar && bar->isVisibleTo(dialog()));
  EXPECT_DOUBLE_EQ(*bar->params().value, 0.125);
  ASSERT_TRUE(button("updateDialogPrimary"));
  // The primary button stays in place while busy but is inactive, so button() finds it and
  // isActive() has to be asked.
  EXPECT_FALSE(button("updateDialogPrimary")->isActive());
  EXPECT_TRUE(button("updateDialogExit"));
  shoot("downloading");
  key(Qt::Key_Return);  // nothing while busy
  // Still one download: Return did not start a second beside the running one.
  EXPECT_EQ(service->count(QStringLiteral("download 2.4.0")), 1);
  // Lets the detached download run on instead of leaving it waiting at the gate.
  service->downloadGate.hold(false);
}

// An optional release being downloaded is no longer dismissable: "Ahora no" goes until the
// download ends or fails.
TEST_F(UpdateGateOverlayTest, anOptionalDownloadVerifiesWithoutAhoraNoAndOffersItAgainWhenItFails) {
  show();
  showRelease(testManifest());
  // With everything received the status text changes from downloading to verifying, although the
  // download call has not returned yet.
  service->progress = {{1.0, 12'582'912, 12'582'912}};
  // The failure is scripted now but takes effect when the gate opens, so the verifying stage can
  // be looked at first.
  service->downloadAnswer = Failure{AppError(AppErrorCode::validation, QStringLiteral("La descarga no coincide."))};
  service->downloadGate.hold(true);
  key(Qt::Key_Return);
  ASSERT_TRUE(dialog());
  EXPECT_EQ(text("updateDialogStatus"), QStringLiteral("Verificando actualización…"));
  EXPECT_EQ(text("updateDialogBytes"), QStringLiteral("12.0 MB de 12.0 MB"));
  EXPECT_FALSE(button("updateDialogDismiss"));
  EXPECT_FALSE(button("updateDialogPrimary")->isActive());
  EXPECT_FALSE(button("updateDialogExit"));

  service->downloadGate.hold(false);
  settle();
  EXPECT_EQ(text("updateDialogStatus"), QStringLiteral("No hemos podido completar la actualización."));
  // The line joins the error's own message and a support code that differs by kind of failure: 02
  // here, 08 for an update the server demands.
  EXPECT_EQ(text("updateDialogError"), QStringLiteral("La descarga no coincide. · Código QV-FL-UPD-02"));
  ASSERT_TRUE(button("updateDialogDismiss"));
  EXPECT_TRUE(button("updateDialogPrimary")->isActive());
  EXPECT_EQ(button("updateDialogPrimary")->params().label, QStringLiteral("Reintentar"));
  shoot("download_failed");
  // Drops the scripted failure, so the retry succeeds, as the install button at the end shows.
  service->downloadAnswer.reset();
  key(Qt::Key_Return);  // a new download of the known release
  // Counts both attempts: the failed one and the retry.
  EXPECT_EQ(service->count(QStringLiteral("download 2.4.0")), 2);
  EXPECT_EQ(button("updateDialogPrimary")->params().label, QStringLiteral("Instalar y reiniciar"));
}

// A 426 with nothing to offer: the conflict with its support code, a retry that asks again.
TEST_F(UpdateGateOverlayTest, aDemandedUpdateWithoutAReleaseShowsTheConflictRetryAndLeave) {
  show();
  test::await(cubit->initialize(UpdateChannelBo::production, false));
  // Empties the log after the start-up check, so the comparison at the end covers just what the
  // demand and the retry caused.
  service->calls.clear();
  gate->requireUpdate();
  // The demand reaches the cubit through asynchronous work, a check included, so the test pumps
  // events until the status arrives.
  ASSERT_TRUE(test::pumpUntil([&] { return cubit->state().status == UpdateStatus::failed; }));
  settle();
  ASSERT_TRUE(dialog());
  EXPECT_EQ(text("updateDialogTitle"), QStringLiteral("Nueva versión de Quorvanta"));
  EXPECT_EQ(text("updateDialogSubtitle"), QStringLiteral("Quorvanta necesita actualizarse."));
  EXPECT_EQ(text("updateDialogStatus"), QStringLiteral("No hemos podido completar la actualización."));
  EXPECT_EQ(text("updateDialogError"),
            QStringLiteral("El servidor requiere una actualización de Quorvanta. · Código QV-FL-UPD-08"));
  // No release is known, so there is no size to show and its label stays hidden.
  EXPECT_EQ(text("updateDialogSize"), QString());
  EXPECT_FALSE(button("updateDialogDismiss"));
  ASSERT_TRUE(button("updateDialogPrimary") && button("updateDialogExit"));
  EXPECT_EQ(button("updateDialogPrimary")->params().label, QStringLiteral("Reintentar"));
  shoot("failed");

  // From here a check finds a mandatory release, so the retry can lead out of the conflict.
  service->checkAnswer = Success{releaseCheck(testManifest(true))};
  QTest::mouseClick(button("updateDialogPrimary"), Qt::LeftButton);
  settle();
  // The first check was set off by the demand and the second by the retry button.
  EXPECT_EQ(service->calls, (QStringList{"check production", "check production"}));
  EXPECT_EQ(cubit->state().status, UpdateStatus::required);
  EXPECT_EQ(text("updateDialogSubtitle"), QStringLiteral("Quorvanta 2.4.0 ya está disponible."));
}

// Pages under the top one stay alive in their own overlays; only the one on screen shows its
// dialog, and the other takes over when it comes back on top.
TEST_F(UpdateGateOverlayTest, onlyThePageOnScreenShowsItsDialog) {
  auto* second = new UpdateGateOverlay(contentPage(QStringLiteral("second")), stack);
  stack->addWidget(second);
  // Chosen before the window is shown, so `second` is the page on screen when the release is
  // found.
  stack->setCurrentWidget(second);
  show();
  showRelease(testManifest(true), UpdateChannelBo::production);
  // Both overlays follow the same cubit, so without the on-screen rule there would be two dialogs
  // here.
  EXPECT_EQ(presenters().size(), 1u);
  EXPECT_TRUE(second->dialog());
  EXPECT_FALSE(overlay->dialog());

  // The cubit's state does not change here; coming on top is enough for an overlay to open its
  // dialog, and being covered is enough to close it.
  stack->setCurrentWidget(overlay);
  settle();
  EXPECT_EQ(presenters().size(), 1u);
  EXPECT_TRUE(overlay->dialog());
  EXPECT_FALSE(second->dialog());

  // A page that goes takes its dialog with it.
  delete overlay;
  // The helpers reach the dialog through this member, which would otherwise point at the deleted
  // overlay. With that page gone the stack shows the remaining one, whose dialog must come up.
  overlay = second;
  settle();
  EXPECT_EQ(presenters().size(), 1u);
  EXPECT_TRUE(second->dialog());
}

}  // namespace
}  // namespace qv
