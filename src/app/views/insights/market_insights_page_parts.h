// Pieces the market insights tabs share: the table/chart switch and the competitors calculation
// panels.
#pragma once

#include "state/insights/market_insights_state.h"

#include "core/app_error.h"

#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace qv {

class MarketInsightsCubit;

// "Vista tabular" with a table icon, or "Ver gráfico" with a chart icon in table mode.
QWidget* tableSwitch(bool tableMode, QPointer<MarketInsightsCubit> cubit, QWidget* parent);

// The waiting, loading or error panel of the competitors calculation.
QWidget* buildCompetitorsPanel(const MarketInsightsState& state, QPointer<MarketInsightsCubit> cubit, QWidget* parent);

// A tab's failed load: its title, the error's message and "Reintentar", never the empty state.
QWidget* insightsLoadFailure(const QString& title, const AppError& error, std::function<void()> retry,
                             const QString& name, QWidget* parent);

}  // namespace qv
