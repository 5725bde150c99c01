// AsyncStatePanel, CalculationWaitPanel and ConnectionStatus: the panel for each error code, the
// wait texts and their estimate, spinner or glyph, the action button, the frames, and the five
// connection badges with their tap.
#include "views/components/async_state_panel.h"
#include "views/components/calculation_wait_panel.h"
#include "views/components/connection_status.h"
#include "views/components/qv_button.h"

#include "l10n/app_locale.h"
#include "l10n/app_localizations.h"
#include "views/components/qv_tokens.h"

#include "support/component_environment.h"
#include "support/pixel_checks.h"
#include "support/qt_printers.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::colourIs;

struct ErrorCase {
  const char* name;
  AppErrorCode code;
  QvAsyncState state;
  QString title;
  QString message;
};

class AsyncStatePanelForErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(AsyncStatePanelForErrorTest, givesStateAndTitleByCodeAndTheLocalisedTextNotTheErrorsOwn) {
  const ErrorCase& c = GetParam();
  QWidget scope;
  AppLocalizations::setScope(&scope, AppLocale(QStringLiteral("es")));
  QWidget child(&scope);
  const AsyncStatePanel::Params params =
      AsyncStatePanel::forError(&child, AppError(c.code, QStringLiteral("Texto propio del servidor")));
  EXPECT_EQ(params.state, c.state);
  EXPECT_EQ(params.title, c.title);
  EXPECT_EQ(params.message, c.message);
  EXPECT_EQ(params.variant, AsyncStatePanelVariant::inline_);
  EXPECT_FALSE(params.action.has_value());
  EXPECT_FALSE(bool(params.onAction));
}

INSTANTIATE_TEST_SUITE_P(
    Codes, AsyncStatePanelForErrorTest,
    ::testing::Values(
        ErrorCase{"offline", AppErrorCode::offline, QvAsyncState::offline, QStringLiteral("Sin conexión"),
                  QStringLiteral("No hemos podido conectar con Quorvanta. Inténtalo de nuevo.")},
        ErrorCase{"validation", AppErrorCode::validation, QvAsyncState::error, QStringLiteral("Revisa los datos"),
                  QStringLiteral("Revisa los datos introducidos.")},
        ErrorCase{"duplicate", AppErrorCode::duplicate, QvAsyncState::error, QStringLiteral("Ya existe"),
                  QStringLiteral("Ese registro ya existe.")},
        ErrorCase{"rateLimit", AppErrorCode::rateLimit, QvAsyncState::error, QStringLiteral("Demasiadas solicitudes"),
                  QStringLiteral("Has realizado demasiadas solicitudes. Inténtalo más tarde.")},
        ErrorCase{"permission", AppErrorCode::permission, QvAsyncState::permissionRequired,
                  QStringLiteral("Acceso restringido"), QStringLiteral("No tienes permiso para realizar esta acción.")},
        ErrorCase{"conflict", AppErrorCode::conflict, QvAsyncState::error,
                  QStringLiteral("No se ha podido completar"),
                  QStringLiteral("Los datos han cambiado. Actualiza antes de continuar.")},
        ErrorCase{"unknown", AppErrorCode::unknown, QvAsyncState::error, QStringLiteral("No se ha podido completar"),
                  QStringLiteral("No se ha podido completar la operación.")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AsyncStatePanel, forErrorOutsideALocalisationScopeIsAProgrammingError) {
  QWidget lost;
  EXPECT_THROW(AsyncStatePanel::forError(&lost, AppError(AppErrorCode::conflict, QString())), std::logic_error);
}

struct WaitCase {
  const char* name;
  std::optional<QString> otherAppName;
  std::optional<int> etaSeconds;
  QString message;
};

class CalculationWaitBusyTest : public ::testing::TestWithParam<WaitCase> {};

TEST_P(CalculationWaitBusyTest, namesTheOtherAppAndGivesTheEstimateInWholeMinutesRoundedUp) {
  const WaitCase& c = GetParam();
  int retried = 0;
  const AsyncStatePanel::Params p = CalculationWaitPanel::panelParams(
      {.busy = true, .otherAppName = c.otherAppName, .etaSeconds = c.etaSeconds, .onRetry = [&] { ++retried; }});
  EXPECT_EQ(p.state, QvAsyncState::loading);
  EXPECT_EQ(p.title, QStringLiteral("Hay otro cálculo en curso"));
  EXPECT_EQ(p.message, c.message);
  EXPECT_EQ(p.variant, AsyncStatePanelVariant::card);
  EXPECT_EQ(p.action, QvAction::retry());
  EXPECT_FALSE(bool(p.onAction)) << "Reintentar shows inactive while busy";
}

const QString kBusyText = QStringLiteral(". Espera a que termine para calcular los de la app seleccionada.");

INSTANTIATE_TEST_SUITE_P(
    Estimates, CalculationWaitBusyTest,
    ::testing::Values(
        WaitCase{"sixtyOneSecondsIsTwoMinutes", std::nullopt, 61,
                 QStringLiteral("Estamos calculando los datos de otra app") + kBusyText +
                     QStringLiteral("\nEspera aproximada: 2 min.")},
        WaitCase{"sixtySecondsIsOneMinute", QStringLiteral("Notas"), 60,
                 QStringLiteral("Estamos calculando los datos de Notas") + kBusyText +
                     QStringLiteral("\nEspera aproximada: 1 min.")},
        WaitCase{"zeroIsZero", QStringLiteral("Notas"), 0,
                 QStringLiteral("Estamos calculando los datos de Notas") + kBusyText +
                     QStringLiteral("\nEspera aproximada: 0 min.")},
        WaitCase{"noEstimateIsOneLine", QStringLiteral("Notas"), std::nullopt,
                 QStringLiteral("Estamos calculando los datos de Notas") + kBusyText}),
    [](const auto& info) { return std::string(info.param.name); });

class StatePanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(640, 480);
    layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    window.show();
    QApplication::setActiveWindow(&window);
  }

  template <typename Panel, typename P>
  Panel* add(P params) {
    auto* panel = new Panel(std::move(params), &window);
    layout->addWidget(panel);
    panel->show();
    layout->activate();
    return panel;
  }

  // The top 38 of the panel's column, where the spinner or the glyph stands.
  QImage emblem(AsyncStatePanel* panel) {
    const QImage image = test::snapshot(window);
    const int top = panel->titleLabel()->mapTo(&window, QPoint(0, 0)).y() - 12 - 38;
    const int centre = panel->mapTo(&window, panel->rect().center()).x();
    return image.copy(centre - 19, top, 38, 38);
  }

  test::ComponentEnvironment env;
  QWidget window;
  QVBoxLayout* layout = nullptr;
};

TEST_F(StatePanelTest, calculationDoneOffersRetryThatRunsTheCallback) {
  int retried = 0;
  auto* panel = add<CalculationWaitPanel>(CalculationWaitPanel::Params{.busy = false, .onRetry = [&] { ++retried; }});
  EXPECT_EQ(panel->params().state, QvAsyncState::empty);
  EXPECT_EQ(panel->titleLabel()->text(), QStringLiteral("Ya puedes calcular estos datos"));
  EXPECT_EQ(panel->messageLabel()->text(),
            QStringLiteral("El cálculo anterior ha terminado. Pulsa Reintentar para cargar los datos de la app "
                           "seleccionada."));
  QvButton* button = panel->actionButton();
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->params().label, QStringLiteral("Reintentar"));
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(retried, 1);

  // Busy again: the same button, shown inactive.
  panel->setParams({.busy = true, .onRetry = [&] { ++retried; }});
  EXPECT_FALSE(button->isActive());
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(retried, 1);
}

TEST_F(StatePanelTest, loadingShowsTheSpinnerAndNoGlyphAndOtherStatesTheirFaintGlyph) {
  auto* panel = add<AsyncStatePanel>(AsyncStatePanel::Params{.state = QvAsyncState::loading,
                                                            .title = QStringLiteral("Cargando keywords"),
                                                            .message = QStringLiteral("Recuperando métricas."),
                                                            .variant = AsyncStatePanelVariant::inline_});
  QImage top = emblem(panel);
  EXPECT_TRUE(test::containsColour(top, tokens::primary)) << "spinner";
  EXPECT_FALSE(test::containsColour(top, tokens::faintText));

  for (const auto state : {QvAsyncState::empty, QvAsyncState::error, QvAsyncState::offline,
                           QvAsyncState::permissionRequired}) {
    auto params = panel->params();
    params.state = state;
    panel->setParams(params);
    top = emblem(panel);
    EXPECT_TRUE(test::containsColour(top, tokens::faintText)) << int(state);
    EXPECT_FALSE(test::containsColour(top, tokens::primary)) << int(state);
  }
}

TEST_F(StatePanelTest, anActionIsAPrimaryMediumButtonInactiveWithoutCallbackAndNoActionNoButton) {
  int pressed = 0;
  AsyncStatePanel::Params params{.state = QvAsyncState::error,
                                 .title = QStringLiteral("No se pudieron cargar las keywords"),
                                 .message = QStringLiteral("Inténtalo de nuevo."),
                                 .variant = AsyncStatePanelVariant::card};
  auto* panel = add<AsyncStatePanel>(params);
  EXPECT_EQ(panel->actionButton(), nullptr);

  params.action = QvAction::retry();
  panel->setParams(params);
  QvButton* button = panel->actionButton();
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(button->isVisible());
  EXPECT_EQ(button->params().tone, QvButtonTone::primary);
  EXPECT_EQ(button->params().size, QvButtonSize::medium);
  EXPECT_FALSE(button->isActive());

  params.onAction = [&] { ++pressed; };
  panel->setParams(params);
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(pressed, 1);
  const int gap = button->mapTo(panel, QPoint(0, 0)).y() -
                  (panel->messageLabel()->mapTo(panel, QPoint(0, 0)).y() + panel->messageLabel()->height());
  EXPECT_EQ(gap, 16);
}

TEST_F(StatePanelTest, cardHugsItsContentAndFullPageSpansTheWidthInsideTheSameRoom) {
  const AsyncStatePanel::Params base{.state = QvAsyncState::empty,
                                     .title = QStringLiteral("Sin keywords"),
                                     .message = QStringLiteral("Añade keywords."),
                                     .variant = AsyncStatePanelVariant::card};
  auto* card = add<AsyncStatePanel>(base);
  auto full = base;
  full.variant = AsyncStatePanelVariant::fullPage;
  auto* page = add<AsyncStatePanel>(full);

  EXPECT_EQ(page->boxRect(), page->rect());
  EXPECT_EQ(page->width(), 640);
  EXPECT_LT(card->boxRect().width(), 640);
  EXPECT_EQ(card->boxRect().center().x(), card->rect().center().x()) << "the card stands in the middle";

  const QImage image = test::snapshot(window);
  const QPoint cardCorner = card->mapTo(&window, card->boxRect().topLeft());
  EXPECT_TRUE(colourIs(image.pixelColor(cardCorner + QPoint(card->boxRect().width() / 2, 0)), tokens::border));
  EXPECT_TRUE(colourIs(image.pixelColor(cardCorner + QPoint(card->boxRect().width() / 2, 1)), tokens::white));
  const QRect title(card->titleLabel()->mapTo(card, QPoint(0, 0)), card->titleLabel()->size());
  EXPECT_EQ(title.left() - card->boxRect().left(), 1 + 28);

  auto unboxed = base;
  unboxed.variant = AsyncStatePanelVariant::tableBody;
  page->setParams(unboxed);
  QCoreApplication::sendPostedEvents();
  EXPECT_TRUE(page->boxRect().isEmpty());
  EXPECT_EQ(page->titleLabel()->mapTo(page, QPoint(0, 0)).x(), 20);
}

struct BadgeCase {
  QvConnectionState state;
  QString label;
  QvIcon icon;
  QvBadgeTone tone;
};

TEST(ConnectionStatus, showsTheFiveBadgesOfTheConnectionStates) {
  test::ComponentEnvironment env;
  const BadgeCase cases[] = {
      {QvConnectionState::connected, QStringLiteral("Conectado"), QvIcon::checkCircleFilled, QvBadgeTone::success},
      {QvConnectionState::offline, QStringLiteral("Sin conexión"), QvIcon::circleFilled, QvBadgeTone::neutral},
      {QvConnectionState::syncing, QStringLiteral("Sincronizando"), QvIcon::sync, QvBadgeTone::info},
      {QvConnectionState::paused, QStringLiteral("Pausado"), QvIcon::pauseCircleFilled, QvBadgeTone::neutral},
      {QvConnectionState::degraded, QStringLiteral("Con incidencias"), QvIcon::warningFilled, QvBadgeTone::warning}};
  for (const auto& c : cases) {
    ConnectionStatus chip({.state = c.state});
    const QvBadge::Params& badge = chip.badge()->params();
    EXPECT_EQ(badge.label, c.label);
    EXPECT_EQ(badge.icon, c.icon) << c.label.toStdString();
    EXPECT_EQ(badge.tone, c.tone) << c.label.toStdString();
    EXPECT_EQ(badge.size, QvBadgeSize::small);
    EXPECT_EQ(badge.variant, QvBadgeVariant::soft);
    EXPECT_EQ(chip.sizeHint(), chip.badge()->sizeHint());
  }
}

TEST(ConnectionStatus, aTapRunsOnTapAndWithoutOneTheChipIsInert) {
  test::ComponentEnvironment env;
  int taps = 0;
  ConnectionStatus chip({.state = QvConnectionState::offline, .onTap = [&] { ++taps; }});
  chip.resize(chip.sizeHint());
  QTest::mouseClick(&chip, Qt::LeftButton, {}, chip.rect().center());
  EXPECT_EQ(taps, 1);
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&chip);
  EXPECT_EQ(a->role(), QAccessible::Button);
  EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Sin conexión"));
  a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(taps, 2);

  chip.setParams({.state = QvConnectionState::syncing});
  QTest::mouseClick(&chip, Qt::LeftButton, {}, chip.rect().center());
  EXPECT_EQ(taps, 2);
  EXPECT_EQ(chip.focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Sincronizando"));
}

}  // namespace
}  // namespace qv
