// The research actions offered beside one app of a keyword's ranking list: its store page, the
// keywords it ranks for, the terms its listing shares with the keyword, and following it.
#pragma once

#include "entities/insights/market_insights_bo.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

namespace qv {

class MarketInsightsCubit;
class QvIconButton;

class RankingResearchActions final : public QWidget {
  Q_OBJECT

 public:
  // Reads the MarketInsightsCubit (and, when its actions run, PortfolioCubit, AppContextCubit,
  // KeywordDiscoveryCubit) provided above `parent`, so `parent` must already be in the tree.
  RankingResearchActions(RankingAppBo app, std::optional<QString> trackedKeywordUuid, QString storefront,
                         QWidget* parent);

  QvIconButton* openAppStoreButton() const { return m_openAppStore; }
  QvIconButton* rankedKeywordsButton() const { return m_rankedKeywords; }
  QvIconButton* extractButton() const { return m_extract; }
  QvIconButton* addCompetitorButton() const { return m_addCompetitor; }

 private:
  void render();
  void openAppStore();
  void showRankedKeywords();
  void extractMatches();
  void addCompetitor();

  RankingAppBo m_app;
  std::optional<QString> m_trackedKeywordUuid;
  QString m_storefront;
  QPointer<MarketInsightsCubit> m_cubit;
  QvIconButton* m_openAppStore;
  QvIconButton* m_rankedKeywords;
  QvIconButton* m_extract;
  QvIconButton* m_addCompetitor;
};

}  // namespace qv
