// The start-up screen in each state, the retry button, and the start-up view handing the window
// to the root once ready (and back to the screen when a later failure comes).
#include "bootstrap/bootstrap_app.h"
#include "bootstrap/bootstrap_cubit.h"
#include "bootstrap/bootstrap_indicator.h"
#include "bootstrap/quorvanta_bootstrap.h"
#include "bootstrap/quorvanta.h"
#include "views/components/qv_button.h"
#include "views/components/qv_tokens.h"

#include "session_fixture.h"

#include "support/async_wait.h"
#include "support/component_environment.h"
#include "support/pixel_checks.h"
#include "support/qt_printers.h"
#include "support/screen_shots.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

// Takes the error from the cubit's own mapping, so the screen is tested with the error a real
// failed run would give it.
BootstrapState failed(BootstrapFailureStage stage) {
  return {.status = BootstrapStatus::failure, .error = BootstrapCubit::failureError(stage)};
}

// A missing label and a hidden one both give an empty text. A label only counts as visible once
// its window is shown, so call show() first.
QString textOf(const QWidget& root, const char* name) {
  const auto* label = root.findChild<QLabel*>(QString::fromLatin1(name));
  return label && label->isVisible() ? label->text() : QString();
}

// Follows the same rule as textOf(): a button that exists but is hidden does not count as shown.
bool retryShown(const QWidget& root) {
  const auto* button = root.findChild<QvButton*>(QStringLiteral("bootstrapRetry"));
  return button && button->isVisible();
}

// An empty code means that no code may be visible. The file name serves both as the trace label
// and as part of the screenshot's name.
struct ScreenCase {
  const char* file;
  BootstrapState state;
  const char* title;
  const char* code;
  const char* message;
  bool retry;
};

TEST(BootstrapApp, showsProgressOrTheFailureWithItsCodeAndRetryOnlyWhenRetryable) {
  test::ComponentEnvironment env;
  // The two failures differ in more than their text: only the local services one can be retried,
  // so only that case expects the button.
  const ScreenCase cases[] = {
      {"initializing", {}, "Preparando Quorvanta…", "", "Estamos preparando los servicios locales.", false},
      {"configuration_failure", failed(BootstrapFailureStage::configuration), "No hemos podido iniciar Quorvanta",
       "Código QV-FL-CFG-02",
       "Esta compilación de Quorvanta no contiene una configuración válida. Instala una versión oficial más "
       "reciente.",
       false},
      {"local_services_failure", failed(BootstrapFailureStage::localServices), "No hemos podido iniciar Quorvanta",
       "Código QV-FL-STA-09", "Quorvanta no ha podido preparar los servicios locales. Inténtalo de nuevo.", true},
  };
  for (const ScreenCase& c : cases) {
    SCOPED_TRACE(c.file);
    BootstrapApp screen({.state = c.state, .onRetry = [] {}});
    screen.resize(900, 600);
    screen.show();

    EXPECT_EQ(textOf(screen, "bootstrapTitle"), QString::fromUtf8(c.title));
    EXPECT_EQ(textOf(screen, "bootstrapCode"), QString::fromUtf8(c.code));
    EXPECT_EQ(textOf(screen, "bootstrapMessage"), QString::fromUtf8(c.message));
    EXPECT_EQ(retryShown(screen), c.retry);
    auto* indicator = screen.findChild<BootstrapIndicator*>(QStringLiteral("bootstrapIndicator"));
    ASSERT_TRUE(indicator);
    const bool failure = c.state.status == BootstrapStatus::failure;
    EXPECT_EQ(indicator->params().failed, failure);
    // The animation belongs to progress alone and must stand still once the failure sign is shown.
    EXPECT_EQ(indicator->isAnimating(), !failure);

    // The pixel near the top left corner stands for the bare page, away from the texts and the
    // indicator.
    const QImage image = test::snapshot(screen);
    EXPECT_TRUE(test::colourIs(image.pixelColor(5, 5), tokens::pageBackground));
    // The failure sign is drawn in the error colour; progress in the accent.
    EXPECT_TRUE(test::containsColour(test::snapshot(*indicator), failure ? tokens::danger : tokens::primary));
    image.save(test::shotPath({}, QStringLiteral("qv_bootstrap_%1.png").arg(QString::fromLatin1(c.file))));
  }
}

TEST(BootstrapApp, retryCallsTheGivenActionAndTheColumnStaysNarrow) {
  test::ComponentEnvironment env;
  int retries = 0;
  // The action counts its calls, so the click below must reach it exactly once.
  BootstrapApp screen({.state = failed(BootstrapFailureStage::localServices), .onRetry = [&] { ++retries; }});
  screen.resize(1200, 700);
  screen.show();
  // The click is sent only once the window is exposed, when the button has its final place.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));

  auto* retry = screen.findChild<QvButton*>(QStringLiteral("bootstrapRetry"));
  ASSERT_TRUE(retry);
  QTest::mouseClick(retry, Qt::LeftButton);
  EXPECT_EQ(retries, 1);
  // The window is 1200 wide, so a column that simply filled it would show here. The message's
  // parent is the widget measured.
  EXPECT_LE(screen.findChild<QLabel*>(QStringLiteral("bootstrapMessage"))->parentWidget()->width(),
            BootstrapApp::kColumnWidth);
}

// The counter is raised as it is compared: the first call sees 0 and throws, the second sees 1 and
// builds a session. Both pointers must outlive the task.
Task<std::shared_ptr<GlobalCubit>> failOnce(int* runs, test::SessionFixture* session) {
  if ((*runs)++ == 0) throw std::runtime_error("database locked");
  co_return session->makeCubit();
}

TEST(QuorvantaBootstrap, followsTheStateHolderFromTheStartUpScreenToTheRootAndRetriesFromTheScreen) {
  test::ComponentEnvironment env;
  int runs = 0;
  test::SessionFixture session;
  // The counter and the session are declared before the cubit, and the view after it, so the view
  // goes first and nothing it follows is destroyed under it.
  BootstrapCubit cubit([&runs, &session] { return failOnce(&runs, &session); },
                       [](const QString&, std::exception_ptr, const StackTrace&) {});
  QuorvantaBootstrap view(&cubit);
  view.resize(900, 600);
  view.show();
  EXPECT_EQ(textOf(view, "bootstrapTitle"), QStringLiteral("Preparando Quorvanta…"));

  // The loader's exception does not come out of this await. It carries no stage, so it turns into
  // the local services failure whose code is checked next.
  test::await(cubit.initialize());
  ASSERT_TRUE(view.startupScreen());
  EXPECT_EQ(textOf(*view.startupScreen(), "bootstrapCode"), QStringLiteral("Código QV-FL-STA-09"));
  // The click starts the second run through the view itself. The test has no task to await for it,
  // so it pumps the event loop until the status changes.
  QTest::mouseClick(view.startupScreen()->findChild<QvButton*>(QStringLiteral("bootstrapRetry")), Qt::LeftButton);
  ASSERT_TRUE(test::pumpUntil([&] { return cubit.state().status == BootstrapStatus::ready; }));

  EXPECT_EQ(runs, 2);
  // The accessor is empty as soon as the root takes over, even if the old screen object has yet to
  // be deleted.
  EXPECT_FALSE(view.startupScreen());
  auto* root = qobject_cast<Quorvanta*>(view.content());
  ASSERT_TRUE(root);
  // The root must work on the very holder the cubit loaded, not on another one.
  EXPECT_EQ(root->globalCubit(), cubit.globalCubit());
  EXPECT_EQ(root->navigator()->currentRouteName(), QStringLiteral("/auth"));
  // The replaced screen may still be waiting for its deferred deletion. Delivering those events
  // now makes the next check about the object itself.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(view.findChild<BootstrapApp*>());
  test::snapshot(view).save(test::shotPath({}, QStringLiteral("qv_bootstrap_ready.png")));
}

// The holder is taken by value, so the coroutine keeps its own share of it while it runs.
Task<std::shared_ptr<GlobalCubit>> loadSession(std::shared_ptr<GlobalCubit> session) { co_return session; }

TEST(QuorvantaBootstrap, aRestoreThatThrowsAfterTheRootWasShownBringsBackTheRetryableFailure) {
  test::ComponentEnvironment env;
  test::SessionFixture session;
  session.auth->restoreAnswer = Success{std::optional<AuthSessionBo>(test::sessionFor(QStringLiteral("ana@example.com")))};
  // Held so that the root is really on screen before the restore can fail.
  session.auth->gate.hold(true);
  const auto holder = session.makeCubit(std::make_shared<test::ThrowingObservabilityService>());
  BootstrapCubit cubit([holder] { return loadSession(holder); },
                       [](const QString&, std::exception_ptr, const StackTrace&) {});
  QuorvantaBootstrap view(&cubit);
  view.show();

  detach(cubit.initialize());
  // Checked without turning the event loop: the view swaps its content as soon as the cubit
  // announces ready.
  EXPECT_EQ(view.content()->objectName(), QStringLiteral("rootView"));
  // The restored session now reaches the observability service that throws, which turns ready into
  // a failure.
  session.auth->gate.hold(false);
  ASSERT_TRUE(test::pumpUntil([&] { return cubit.state().status == BootstrapStatus::failure; }));

  ASSERT_TRUE(view.startupScreen());
  EXPECT_EQ(textOf(*view.startupScreen(), "bootstrapCode"), QStringLiteral("Código QV-FL-STA-09"));
  // This failure can be retried like one that comes from the loader, so the user is not left
  // without a way on.
  EXPECT_TRUE(retryShown(*view.startupScreen()));
}

}  // namespace
}  // namespace qv
