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

namespace qv::gallery {

namespace {

// A fixed room on the page background, so frames show how they use the room they get.
QWidget* room(QWidget* panel, QSize size) {
  auto* holder = new QWidget();
  holder->setAutoFillBackground(true);
  QPalette p = holder->palette();
  p.setColor(QPalette::Window, tokens::pageBackground);
  holder->setPalette(p);
  holder->setFixedSize(size);
  auto* layout = new QVBoxLayout(holder);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(panel);
  layout->addStretch(0);
  return holder;
}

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
  const std::pair<QvAsyncState, QString> states[] = {{QvAsyncState::loading, QStringLiteral("loading")},
                                                     {QvAsyncState::empty, QStringLiteral("empty")},
                                                     {QvAsyncState::error, QStringLiteral("error, action")},
                                                     {QvAsyncState::offline, QStringLiteral("offline")},
                                                     {QvAsyncState::permissionRequired,
                                                      QStringLiteral("permissionRequired")}};
  for (const auto& [state, name] : states) {
    const bool action = state == QvAsyncState::error;
    std::vector<QWidget*> cells;
    for (const auto variant : {AsyncStatePanelVariant::card, AsyncStatePanelVariant::fullPage,
                               AsyncStatePanelVariant::inline_, AsyncStatePanelVariant::tableBody}) {
      cells.push_back(room(new AsyncStatePanel(panel(state, variant, action)), QSize(340, 240)));
    }
    sheet.addRow(name, cells);
  }
  auto noCallback = panel(QvAsyncState::error, AsyncStatePanelVariant::card, true);
  noCallback.onAction = nullptr;
  sheet.addRow(QStringLiteral("action without callback"), {room(new AsyncStatePanel(noCallback), QSize(340, 240))});
  return sheet.save(folder, QStringLiteral("state_panels"));
}

bool errorsAndWaitPage(const QString& folder) {
  GallerySheet sheet(QStringLiteral("AsyncStatePanel.forError, CalculationWaitPanel, ConnectionStatus"),
                     {QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")});
  QWidget scope;
  AppLocalizations::setScope(&scope, AppLocale(QStringLiteral("es")));
  const auto forError = [&scope](AppErrorCode code) {
    return room(new AsyncStatePanel(AsyncStatePanel::forError(&scope, AppError(code, QStringLiteral("server text")))),
                QSize(300, 200));
  };
  sheet.addRow(QStringLiteral("offline · permission · conflict"),
               {forError(AppErrorCode::offline), forError(AppErrorCode::permission), forError(AppErrorCode::conflict)});
  sheet.addRow(QStringLiteral("validation · duplicate · rateLimit"),
               {forError(AppErrorCode::validation), forError(AppErrorCode::duplicate),
                forError(AppErrorCode::rateLimit)});

  const auto wait = [](CalculationWaitPanel::Params params) {
    return room(new CalculationWaitPanel(std::move(params)), QSize(300, 260));
  };
  sheet.addRow(QStringLiteral("busy 61 s unnamed · busy named · done"),
               {wait({.busy = true, .etaSeconds = 61, .onRetry = [] {}}),
                wait({.busy = true, .otherAppName = QStringLiteral("Notas rápidas"), .onRetry = [] {}}),
                wait({.busy = false, .onRetry = [] {}})});

  std::vector<QWidget*> chips;
  for (const auto state : {QvConnectionState::connected, QvConnectionState::offline, QvConnectionState::syncing,
                           QvConnectionState::paused, QvConnectionState::degraded}) {
    chips.push_back(new ConnectionStatus({.state = state, .onTap = [] {}}));
  }
  sheet.addRow(QStringLiteral("connected · offline · syncing"), {chips[0], chips[1], chips[2]});
  auto* hovered = new ConnectionStatus({.state = QvConnectionState::connected, .onTap = [] {}});
  simulateHover(hovered);
  sheet.addRow(QStringLiteral("paused · degraded · connected hovered"), {chips[3], chips[4], hovered});
  return sheet.save(folder, QStringLiteral("state_panels_errors"));
}

}  // namespace

bool renderStatePanelPages(const QString& folder) {
  bool ok = statesPage(folder);
  ok = errorsAndWaitPage(folder) && ok;
  return ok;
}

}  // namespace qv::gallery
