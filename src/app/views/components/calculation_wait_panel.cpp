// Texts of the calculation-wait panel.
#include "views/components/calculation_wait_panel.h"

namespace qv {

namespace {

// Whole minutes, rounded up.
int minutesUp(int seconds) {
  const int minutes = seconds / 60;
  // A started minute counts as a whole one: 120 seconds give 2, 121 give 3 and 0 gives 0.
  return seconds % 60 > 0 ? minutes + 1 : minutes;
}

}  // namespace

CalculationWaitPanel::CalculationWaitPanel(Params params, QWidget* parent)
    : AsyncStatePanel(panelParams(std::move(params)), parent) {}

// This hides the base method, which is not virtual. A call through an AsyncStatePanel reference
// would take ready-made panel parameters and skip the conversion.
void CalculationWaitPanel::setParams(Params params) { AsyncStatePanel::setParams(panelParams(std::move(params))); }

// A retry callback passed while busy is dropped, so the update that ends the wait must supply it
// again.
AsyncStatePanel::Params CalculationWaitPanel::panelParams(Params params) {
  if (!params.busy) {
    return {.state = QvAsyncState::empty,
            .title = QStringLiteral("Ya puedes calcular estos datos"),
            .message = QStringLiteral("El cálculo anterior ha terminado. Pulsa Reintentar para cargar los datos de la "
                                      "app seleccionada."),
            .action = QvAction::retry(),
            .variant = AsyncStatePanelVariant::card,
            .onAction = std::move(params.onRetry)};
  }
  QString message = QStringLiteral("Estamos calculando los datos de ") +
                    params.otherAppName.value_or(QStringLiteral("otra app")) +
                    QStringLiteral(". Espera a que termine para calcular los de la app seleccionada.");
  // Without an estimate the line is left out entirely. The line break also counts in the card's
  // natural width, where each line is measured separately.
  if (params.etaSeconds) {
    message += QStringLiteral("\nEspera aproximada: %1 min.").arg(minutesUp(*params.etaSeconds));
  }
  // No callback while the other calculation runs, so "Reintentar" shows inactive.
  return {.state = QvAsyncState::loading,
          .title = QStringLiteral("Hay otro cálculo en curso"),
          .message = message,
          .action = QvAction::retry(),
          .variant = AsyncStatePanelVariant::card,
          .onAction = {}};
}

}  // namespace qv
