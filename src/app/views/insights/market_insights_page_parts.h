// Pieces the market insights tabs share: the table/chart switch, the competitors calculation
// panels and the research actions of one ranking app.
#pragma once

#include "entities/insights/market_insights_bo.h"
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

// The actions offered for one app of a ranking list.
QWidget* rankingResearchActions(const RankingAppBo& app, const QString& trackedKeywordUuid, const QString& storefront,
                                const MarketInsightsState& state, QPointer<MarketInsightsCubit> cubit, QWidget* parent);

}  // namespace qv
