// Gallery pages of the state panels: every state in every frame, the panels for application
// errors, the calculation-wait panel and the connection chip.
#include "gallery_pages.h"
#include "gallery_sheet.h"

#include "core/app_error.h"
#include "l10n/app_locale.h"
#include "l10n/app_localizations.h"
#include "views/components/async_state_panel.h"
#include "views/components/calculation_wait_panel.h"
#include "views/components/connection_status.h"
#include "views/components/qv_tokens.h"

#include <QVBoxLayout>

#include <functional>
#include <optional>

namespace qv::gallery {

namespace {

// A room on the page background holding `panel` at its top, so frames show how they use the
// room they get. `size` fixes the room; without one it is `width` wide and as high as the panel
// asks for at that width.
QWidget* room(QWidget* panel, std::optional<QSize> size, int width = 0) {
  // When a size is given, the width stays 0. value_or still computes the height for that width,
  // because its argument is evaluated either way, and the result is then dropped.
  auto* holder = new QWidget();
  // A plain child widget does not paint its Window colour unless this is set, and the palette
  // change below would have no visible effect.
  holder->setAutoFillBackground(true);
  QPalette p = holder->palette();
  p.setColor(QPalette::Window, tokens::pageBackground);
  holder->setPalette(p);
  auto* layout = new QVBoxLayout(holder);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(panel);
  // The spacer takes the height that a panel with no wish to expand leaves over, which keeps such
  // a panel at the top of a room taller than itself.
  layout->addStretch(0);
  // The sheet's grid sizes cells by their hints, which know nothing of the height for a width.
  holder->setFixedSize(size.value_or(QSize(width, layout->totalHeightForWidth(width))));
  return holder;
}

// Builds the parameters shared by the states page. Without an action the same loading texts serve
// whichever state is asked for, so pictures of different states differ by the state and not by the
// wording. With an action, the texts change to a failure and a retry with an empty callback is
// added.
AsyncStatePanel::Params panel(QvAsyncState state, AsyncStatePanelVariant variant, bool withAction) {
  AsyncStatePanel::Params params{.state = state,
                                 .title = QStringLiteral("Cargando keywords"),
                                 .message = QStringLiteral("Recuperando métricas del contexto seleccionado."),
                                 .variant = variant};
  if (withAction) {
    params.title = QStringLiteral("No se pudieron cargar las keywords");
    params.message = QStringLiteral("Inténtalo de nuevo.");
    params.action = QvAction::retry();
    params.onAction = [] {};
  }
  return params;
}

bool statesPage(const QString& folder) {
  GallerySheet sheet(QStringLiteral("AsyncStatePanel — states and frames"),
                     {QStringLiteral("card"), QStringLiteral("fullPage"), QStringLiteral("inline"),
                      QStringLiteral("tableBody")});
  // Five states against four frames give 20 panels, one row per state.
  const std::pair<QvAsyncState, QString> states[] = {{QvAsyncState::loading, QStringLiteral("loading")},
                                                     {QvAsyncState::empty, QStringLiteral("empty")},
                                                     {QvAsyncState::error, QStringLiteral("error, action")},
                                                     {QvAsyncState::offline, QStringLiteral("offline")},
                                                     {QvAsyncState::permissionRequired,
                                                      QStringLiteral("permissionRequired")}};
  for (const auto& [state, name] : states) {
    // The retry action goes with the error state alone, as the row caption says.
    const bool action = state == QvAsyncState::error;
    std::vector<QWidget*> cells;
    // The order of the variants must match the column captions above; nothing ties the two lists
    // together.
    for (const auto variant : {AsyncStatePanelVariant::card, AsyncStatePanelVariant::fullPage,
                               AsyncStatePanelVariant::inline_, AsyncStatePanelVariant::tableBody}) {
      // All cells get the same 340 × 240 room, so the frames can be compared by how much of it
      // they fill.
      cells.push_back(room(new AsyncStatePanel(panel(state, variant, action)), QSize(340, 240)));
    }
    sheet.addRow(name, cells);
  }
  // Starts from the error parameters with a retry and then clears the callback, leaving an action
  // that has nothing to call. This shows how the panel treats such a pair.
  auto noCallback = panel(QvAsyncState::error, AsyncStatePanelVariant::card, true);
  noCallback.onAction = nullptr;
  sheet.addRow(QStringLiteral("action without callback"), {room(new AsyncStatePanel(noCallback), QSize(340, 240))});
  return sheet.save(folder, QStringLiteral("state_panels"));
}

bool errorsAndWaitPage(const QString& folder) {
  GallerySheet sheet(QStringLiteral("AsyncStatePanel.forError, CalculationWaitPanel, ConnectionStatus"),
                     {QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")});
  // A widget that is never shown and serves as the context for the Spanish texts. The panels have
  // no parent yet when they are built, so forError is handed this one, and it must be given its
  // locale before the first call.
  QWidget scope;
  AppLocalizations::setScope(&scope, AppLocale(QStringLiteral("es")));
  // The same "server text" goes with each code, so wherever it appears in a picture, the wording
  // came from the error itself.
  const auto forError = [&scope](AppErrorCode code) {
    return room(new AsyncStatePanel(AsyncStatePanel::forError(&scope, AppError(code, QStringLiteral("server text")))),
                QSize(300, 200));
  };
  sheet.addRow(QStringLiteral("offline · permission · conflict"),
               {forError(AppErrorCode::offline), forError(AppErrorCode::permission), forError(AppErrorCode::conflict)});
  sheet.addRow(QStringLiteral("validation · duplicate · rateLimit"),
               {forError(AppErrorCode::validation), forError(AppErrorCode::duplicate),
                forError(AppErrorCode::rateLimit)});

  // Takes the parameters by value, so each call can pass a braced list, and moves them into the
  // panel.
  const auto wait = [](CalculationWaitPanel::Params params) {
    return room(new CalculationWaitPanel(std::move(params)), QSize(300, 260));
  };
  // 61 seconds is just over a minute, 1 min 1 s, which exercises the wording past a whole minute.
  // The second case names the other app and gives no estimate.
  sheet.addRow(QStringLiteral("busy 61 s unnamed · busy named · done"),
               {wait({.busy = true, .etaSeconds = 61, .onRetry = [] {}}),
                wait({.busy = true, .otherAppName = QStringLiteral("Notas rápidas"), .onRetry = [] {}}),
                wait({.busy = false, .onRetry = [] {}})});

  // The sheet has three columns, so the five chips are collected first and spread over two rows by
  // index. Reordering the states in the loop changes which chip lands under which caption: paused
  // must stay at 3 and degraded at 4.
  std::vector<QWidget*> chips;
  for (const auto state : {QvConnectionState::connected, QvConnectionState::offline, QvConnectionState::syncing,
                           QvConnectionState::paused, QvConnectionState::degraded}) {
    chips.push_back(new ConnectionStatus({.state = state, .onTap = [] {}}));
  }
  sheet.addRow(QStringLiteral("connected · offline · syncing"), {chips[0], chips[1], chips[2]});
  // Fills the sixth cell with a second connected chip, so the hovered look can be compared with
  // the plain one in the row above.
  auto* hovered = new ConnectionStatus({.state = QvConnectionState::connected, .onTap = [] {}});
  simulateHover(hovered);
  sheet.addRow(QStringLiteral("paused · degraded · connected hovered"), {chips[3], chips[4], hovered});
  return sheet.save(folder, QStringLiteral("state_panels_errors"));
}

// Long titles and messages, where wrapping decides how tall a panel must be.
bool longTextsPage(const QString& folder) {
  // The column captions and the page title repeat these numbers by hand and must be changed
  // together with them.
  const int widths[] = {340, 500, 900};
  GallerySheet sheet(QStringLiteral("AsyncStatePanel and CalculationWaitPanel — long texts in rooms of 340, 500, 900"),
                     {QStringLiteral("340"), QStringLiteral("500"), QStringLiteral("900")});
  // Takes a factory instead of a widget, because a widget can sit in just one parent and each
  // width needs its own copy. make() therefore runs three times per row.
  const auto row = [&](const QString& caption, const std::function<QWidget*()>& make) {
    std::vector<QWidget*> cells;
    // With no size given, the room becomes as tall as the panel asks for at this width, so the
    // wrapping of the text shows in the height of the cell.
    for (const int width : widths) cells.push_back(room(make(), std::nullopt, width));
    sheet.addRow(caption, cells);
  };
  // Keeps texts, state and action the same for the three variants, so differences in height come
  // from the frame.
  const auto longPanel = [](AsyncStatePanelVariant variant) {
    return new AsyncStatePanel(
        {.state = QvAsyncState::error,
         .title = QStringLiteral("No se pudieron cargar las keywords"),
         .message = QStringLiteral("El servidor no ha respondido a tiempo. Comprueba tu conexión y vuelve a "
                                   "intentarlo dentro de unos minutos; tus datos guardados siguen disponibles."),
         .action = QvAction::retry(),
         .variant = variant,
         .onAction = [] {}});
  };
  row(QStringLiteral("card"), [&] { return longPanel(AsyncStatePanelVariant::card); });
  row(QStringLiteral("fullPage"), [&] { return longPanel(AsyncStatePanelVariant::fullPage); });
  row(QStringLiteral("inline"), [&] { return longPanel(AsyncStatePanelVariant::inline_); });
  row(QStringLiteral("wait, busy 61 s"), [] {
    return new CalculationWaitPanel({.busy = true, .etaSeconds = 61, .onRetry = [] {}});
  });
  // The long name is combined with an estimate of 600 seconds, ten minutes, to make the text wrap
  // in the narrow room.
  row(QStringLiteral("wait, busy, long name"), [] {
    return new CalculationWaitPanel({.busy = true,
                                     .otherAppName = QStringLiteral("Planificador de comidas saludables y recetas"),
                                     .etaSeconds = 600,
                                     .onRetry = [] {}});
  });
  row(QStringLiteral("wait, done"), [] { return new CalculationWaitPanel({.busy = false, .onRetry = [] {}}); });
  return sheet.save(folder, QStringLiteral("state_panels_long_texts"));
}

}  // namespace

// The later pages are called before ok is tested, so a page that fails to save does not stop the
// ones after it, and the result is true only if all three succeeded.
bool renderStatePanelPages(const QString& folder) {
  bool ok = statesPage(folder);
  ok = errorsAndWaitPage(folder) && ok;
  ok = longTextsPage(folder) && ok;
  return ok;
}

}  // namespace qv::gallery
