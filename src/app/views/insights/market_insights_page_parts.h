// Pieces the market insights tabs share: the table/chart switch and the competitors calculation
// panels.
#pragma once

#include "state/insights/market_insights_state.h"

#include <QPointer>
#include <QString>

class QWidget;

namespace qv {

class MarketInsightsCubit;

// "Vista tabular" with a table icon, or "Ver gráfico" with a chart icon in table mode.
QWidget* tableSwitch(bool tableMode, QPointer<MarketInsightsCubit> cubit, QWidget* parent);

// The waiting, loading or error panel of the competitors calculation.
QWidget* buildCompetitorsPanel(const MarketInsightsState& state, QPointer<MarketInsightsCubit> cubit, QWidget* parent);

}  // namespace qv
